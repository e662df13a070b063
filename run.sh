#!/usr/bin/env bash
# Installs what is missing, builds the desktop program into build/ (no test
# program) and starts it:
#
#   ./run.sh              orb; with no server configured, on the demo platform
#   ./run.sh --demo       orb on the demo platform (tools/demo/orb_demo.py)
#   ./run.sh --headless   the headless stack, build/bin/mtstack, as before
#
# orb needs an X display (xvfb-run -a ./run.sh gives one). On the demo
# platform orb runs in its demo profile (XDG homes under
# ~/.local/state/orb-demo/; the real profile stays untouched) and fills the
# login page with the demo account; the platform ends with orb.
set -euo pipefail
cd "$(dirname "$0")"

mode=auto
args=()
for arg in "$@"; do
  case "$arg" in
    --headless) mode=headless ;;
    --demo) mode=demo ;;
    *) args+=("$arg") ;;
  esac
done

if [ "$mode" = headless ]; then
  # mtstack is the program: the stack and its components are linked in; the
  # media bridge program it starts (build/bin/mtrtcmp) is built with it, as a
  # dependency of the mtstack target.
  tools/build.sh mtstack
  exec build/bin/mtstack "${args[@]}"
fi

# What is missing first, the X server's wrapper among it: the display check
# below then names a command that exists.
tools/install-deps.sh

if [ -z "${DISPLAY:-}" ]; then
  echo 'orb needs an X display: run `xvfb-run -a ./run.sh`, or `./run.sh --headless`' >&2
  exit 2
fi

# orb, the media bridge it starts, and the demo's second participant; the
# demo's echo (bob answering every text) is xmpp_peer, a program of the test
# build: built, in the same run, when the build has it.
tools/build.sh orb orb-launch mtrtcmp_bridge mtrtcmp_peer 'xmpp_peer?'

# orb starts through orb-launch: the installed upgrade when it is newer and
# verified, else build/bin/orb. The desktop entry (orb opens the meeting
# links) names it too.
tools/write_desktop_entry.sh "$(pwd)/build/bin/orb-launch" ||
  echo "run.sh: the desktop entry was not written (links will not open orb)" >&2

# A server is configured when the real profile's settings name one.
server_configured() {
  local settings="${XDG_DATA_HOME:-$HOME/.local/share}/orb/Config/System/SystemSetting.plist"
  [ -f "$settings" ] || return 1
  /usr/bin/python3 - "$settings" <<'EOF'
import plistlib, sys
try:
    with open(sys.argv[1], "rb") as f:
        settings = plistlib.load(f)
except Exception:
    sys.exit(1)
sys.exit(0 if str(settings.get("ServerAddress", "")).strip() else 1)
EOF
}

if [ "$mode" = auto ] && server_configured; then
  exec build/bin/orb-launch "${args[@]}"
fi

# The demo platform: it leads a process group of its own and ends with this
# script; orb runs in the demo profile, and the group ends with orb.
coproc DEMO { exec /usr/bin/python3 tools/demo/orb_demo.py; }
demo_pid=$DEMO_PID
end_demo() {
  kill -TERM -- "-$demo_pid" 2> /dev/null || kill -TERM "$demo_pid" 2> /dev/null || true
  wait "$demo_pid" 2> /dev/null || true
}
trap end_demo EXIT
line=""
if ! read -r -t 120 -u "${DEMO[0]}" line || [ "${line#READY }" = "$line" ]; then
  echo "run.sh: the demo platform did not start (its messages are above)" >&2
  exit 1
fi
profile=${line#READY }
echo "demo: log in as alice, join meeting 1239990001"
status=0
build/bin/orb-launch --demo "$profile" "${args[@]}" || status=$?
exit "$status"
