#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into fuzz/corpus/TARGET/ with
# our own writers (built in the fuzz build folder, default build-fuzz).
# Only the "seed-*" files are replaced; the kept findings stay.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
cmake --build "$build" --target emaki-fuzz-seeds >/dev/null
find fuzz/corpus -name 'seed-*' -delete 2>/dev/null || true
"$build/fuzz/emaki-fuzz-seeds" fuzz/corpus
du -sh fuzz/corpus
