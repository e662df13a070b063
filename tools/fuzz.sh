#!/usr/bin/env bash
# Fuzzing runs of the parsers of peers' bytes, in their own build directory
# (build-fuzz/: clang-14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer).
#
#   tools/fuzz.sh                       every target, 60 s each
#   tools/fuzz.sh all 600               every target, 10 minutes each
#   tools/fuzz.sh zur_node_frame 120    one target (names: build-fuzz/fuzzers.txt)
#   tools/fuzz.sh list                  the targets
#
# Each target starts from its committed seed corpus and grows a working
# corpus of its own (build-fuzz/corpus/<target>/, kept between runs; the
# committed one is never written). A finding (crash, leak, timeout over 10 s,
# more than 2 GB) is written to build-fuzz/findings/<target>/, the log of
# each run to build-fuzz/logs/<target>.log. The script prints one line per
# target (executions, executions per second, findings) and exits non-zero
# when anything was found. A finding goes into the seed corpus, named after
# the fault, once its parser is mended.
#
# Environment: JOBS (targets at once, default half the cores), BUILD_JOBS
# (default all cores), FUZZ_BUILD_DIR (default build-fuzz).
set -uo pipefail
cd "$(dirname "$0")/.."

which="${1:-all}"
seconds="${2:-60}"
dir="${FUZZ_BUILD_DIR:-build-fuzz}"
cores=$(nproc)
jobs="${JOBS:-$(( cores > 1 ? cores / 2 : 1 ))}"

tools/install-deps.sh fuzz || exit 1
# Several runs of the script may share the build directory: one configures
# and builds at a time (two builds at once would relink the same libraries).
mkdir -p "$dir"
exec 9>"$dir/.fuzz-build.lock"
flock 9
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DMT_FUZZ=ON -DBUILD_BENCHMARKS=OFF >/dev/null || exit 1

declare -A corpus_of
targets=()
while read -r name corpus; do
  [ -n "$name" ] || continue
  corpus_of[$name]="$corpus"
  targets+=("$name")
done <"$dir/fuzzers.txt"

if [ "$which" = list ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
if [ "$which" != all ]; then
  if [ -z "${corpus_of[$which]:-}" ]; then
    echo "fuzz.sh: no target '$which' (tools/fuzz.sh list)" >&2
    exit 2
  fi
  targets=("$which")
fi

build=()
for t in "${targets[@]}"; do build+=(--target "${t}_fuzz"); done
cmake --build "$dir" -j "${BUILD_JOBS:-$cores}" "${build[@]}" || exit 1
flock -u 9

run_one() {  # target
  local t="$1"
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t" "$dir/logs"
  # New inputs go to the first folder (the working corpus); the committed
  # seeds are read only.
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$dir/fuzz/${t}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$t/" "$dir/corpus/$t" "${corpus_of[$t]}" >"$dir/logs/$t.log" 2>&1
}

echo "fuzzing ${#targets[@]} target(s), ${seconds} s each, $jobs at once"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for t in "${targets[@]}"; do
  log="$dir/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$dir/findings/$t" -type f | wc -l)
  printf '%-40s %12s execs %9s exec/s %3d finding(s)\n' "$t" "${execs:-?}" "${rate:-?}" "$found"
  if [ "$found" -gt 0 ] || [ -z "$execs" ]; then
    status=1
    find "$dir/findings/$t" -type f | sed 's/^/    /'
    [ -z "$execs" ] && echo "    no final stats: see $log"
  fi
done
exit $status
