#!/usr/bin/env bash
# Sanitizer runs, each in its own build directory:
#   address  AddressSanitizer + UndefinedBehaviorSanitizer with leak checks:
#            every test (build-asan/);
#   thread   ThreadSanitizer: the platform, bus, access, data-store client, client API,
#            configuration service, terminal service, video-conference package,
#            WebSocket wrapper, RTC adapter, web-API client, HTTP stack, REST
#            service, XMPP client and adapter (app/ctrl), meeting models, object store,
#            chat models, the meeting window's presenters, the media network library, the national-cipher
#            TLS layer and the delay-load resolver tests (build-tsan/), with the
#            suppressions of tools/tsan.supp (races inside third-party code).
#
#   tools/sanitize.sh              both runs
#   tools/sanitize.sh address      one of them (address | thread)
#   tools/sanitize.sh thread -R Gateway   extra arguments go to ctest
#
# Environment: JOBS (build and ctest parallelism, default 3), BUILD_TYPE
# (default RelWithDebInfo), MT_TEST_BUILD (ON: the test build's -O1 -g1 for
# the libraries and -O0 -g1 for the tests, a third of the disk of -O2 -g;
# default OFF), ASAN_BUILD_DIR / TSAN_BUILD_DIR (default build-asan /
# build-tsan).
#
# Every report, also from child processes the tests start, is written to
# <build dir>/sanitizer-reports/; the script prints them and exits non-zero
# when ctest fails or any report was written.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs="${JOBS:-3}"
build_type="${BUILD_TYPE:-RelWithDebInfo}"
kinds=(address thread)
if [ $# -gt 0 ] && { [ "$1" = address ] || [ "$1" = thread ]; }; then
  kinds=("$1")
  shift
fi
ctest_args=("$@")
tsan_supp="$PWD/tools/tsan.supp"

# The platform, bus, access, data-store client, configuration service,
# terminal service, WebSocket wrapper, RTC adapter, web-API, HTTP stack, data
# switch, port pool and media RPC,
# REST, APS client, RTC service, XMPP client, IM service, client API,
# video-conference package, adapter (app/ctrl), meeting model, object store,
# chat models, contact models, frame ring, the meeting window's presenters, the media network library,
# the national-cipher TLS layer (its handshakes run a thread per side) and the delay-loaded libraries'
# resolver tests (ctest labels, one per test prefix).
tsan_prefixes=(zur mtdispatch mtaccess mtdsc mtconfigservice mtservice websocketwrapper rtcadapter webapi httpstack dataswitch
  mtport mtrpcserver mtrest mtaps mtrtcservice xmppengine xmpp mtim mtapi mtvideoconfapi ctrl
  orbmeeting orbstore orbchat orbcontacts mtrtcmp_framering meetingpresenters medianet gmtls lazylib)
tsan_alternatives=$(IFS='|'; echo "${tsan_prefixes[*]}")
tsan_labels="^($tsan_alternatives)\$"

tools/install-deps.sh || exit 1

configure() {  # dir kind
  # Every run, not only the first: the thread run picks its build targets
  # from build.ninja, which must know the tree as it is now.
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DMT_TEST_BUILD="${MT_TEST_BUILD:-OFF}" \
    -DMT_SANITIZE="$2" || return 1
}

# Build targets of the thread run: the test programs of its labels.
tsan_targets() {  # dir
  ninja -C "$1" -t targets all 2>/dev/null |
    sed -En "s/^(($tsan_alternatives)_[a-z0-9_]*): phony\$/\1/p" | grep -v '_bench$' | sort -u
}

status=0
for kind in "${kinds[@]}"; do
  if [ "$kind" = address ]; then
    dir="${ASAN_BUILD_DIR:-build-asan}"
  else
    dir="${TSAN_BUILD_DIR:-build-tsan}"
  fi
  reports="$PWD/$dir/sanitizer-reports"
  echo "== $kind sanitizer in $dir"
  if ! configure "$dir" "$kind"; then
    status=1
    continue
  fi
  if [ "$kind" = address ]; then
    cmake --build "$dir" -j "$jobs" || { status=1; continue; }
    labels=()
  else
    mapfile -t targets < <(tsan_targets "$dir")
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}" || { status=1; continue; }
    labels=(-L "$tsan_labels")
  fi

  rm -rf "$reports"
  mkdir -p "$reports"
  common="log_path=$reports/report:print_stacktrace=1"
  (
    cd "$dir" &&
      ASAN_OPTIONS="$common:detect_leaks=1:halt_on_error=1:strict_init_order=1:detect_stack_use_after_return=0" \
      LSAN_OPTIONS="$common" \
      UBSAN_OPTIONS="$common:halt_on_error=1" \
      TSAN_OPTIONS="$common:halt_on_error=0:second_deadlock_stack=1:history_size=4:suppressions=$tsan_supp" \
      ctest --output-on-failure -j "$jobs" "${labels[@]}" "${ctest_args[@]}"
  )
  rc=$?
  found=$(find "$reports" -type f | sort)
  if [ -n "$found" ]; then
    echo "== $kind sanitizer: findings"
    for f in $found; do
      echo "---- $f"
      cat "$f"
    done
    status=1
  fi
  if [ $rc -ne 0 ]; then
    echo "== $kind sanitizer: ctest failed ($rc)"
    status=1
  fi
  if [ $rc -eq 0 ] && [ -z "$found" ]; then
    echo "== $kind sanitizer: clean"
  fi
done
exit $status
