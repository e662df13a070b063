#!/usr/bin/env bash
# Configures build/ (once) and builds everything. Shared by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
fi
cmake --build build -j "${JOBS:-$(nproc)}"
