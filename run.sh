#!/usr/bin/env bash
# Installs what is missing, builds the program into build/ (no test program)
# and starts it.
set -euo pipefail
cd "$(dirname "$0")"
# mtstack is the whole program: the stack, its components and the media
# bridge are linked in, and it starts no program of ours.
tools/build.sh mtstack
exec build/bin/mtstack "$@"
