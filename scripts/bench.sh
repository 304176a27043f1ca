#!/bin/sh
# Runs every benchmark program and prints its table.
set -eu
BUILD="${1:-build-bench}"
# Windows are measured without a screen unless one is asked for.
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QT_QPA_PLATFORM
for b in "$BUILD"/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
