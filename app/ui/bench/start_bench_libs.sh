#!/bin/sh
# The shared libraries a program needs at load, in its order, as linker
# arguments (one a line): start_bench_libs.sh PROGRAM OUT
set -eu
readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/-l:\1/p' | grep -v '^-l:ld-linux' > "$2.tmp"
mv "$2.tmp" "$2"
