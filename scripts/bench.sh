#!/bin/sh
# Runs every benchmark program and prints its table.
set -eu
BUILD="${1:-build-bench}"
for b in "$BUILD"/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
