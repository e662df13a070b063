#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh
cd build
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300 "$@"
