#!/usr/bin/env bash
# Installs what is missing, builds the program into build/ (no test program)
# and starts it.
set -euo pipefail
cd "$(dirname "$0")"
# mtstack is the program: the stack and its components are linked in; the
# media bridge program it starts (build/bin/mtrtcmp) is built with it, as a
# dependency of the mtstack target.
tools/build.sh mtstack
exec build/bin/mtstack "$@"
