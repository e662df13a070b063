#!/usr/bin/env bash
# Configures build/ (once) and builds the targets given, or everything when
# none is given. Shared by run.sh (the program only) and test.sh (all).
#
# The first configure sets the build both scripts share: RelWithDebInfo with
# MT_TEST_BUILD (libraries and programs at -O1 -g1, tests at -O0 -g1) and no
# benchmarks. Either script may run first; the other then builds in the same
# configuration. BUILD_TYPE, MT_TEST_BUILD and BUILD_BENCHMARKS change that
# first configure (BUILD_BENCHMARKS=ON ./test.sh builds the benchmarks too).
# A target named with a trailing "?" (xmpp_peer?) is built when the build
# defines it and left out otherwise, in the same build run as the others.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DMT_TEST_BUILD="${MT_TEST_BUILD:-ON}" -DBUILD_BENCHMARKS="${BUILD_BENCHMARKS:-OFF}"
fi
targets=()
for target in "$@"; do
  if [ "${target%\?}" != "$target" ]; then
    target=${target%\?}
    grep -q "^build $target:" build/build.ninja || continue
  fi
  targets+=(--target "$target")
done
# Targets were named but the build defines none of them: nothing to build.
if [ "$#" -gt 0 ] && [ "${#targets[@]}" -eq 0 ]; then
  exit 0
fi
cmake --build build -j "${JOBS:-$(nproc)}" "${targets[@]}"
