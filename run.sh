#!/usr/bin/env bash
# Installs what is missing, builds the program (Release), lays out the program folder
# build/release/bin (the executable quendra with the shipped files beside it) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENDRA_TESTS=OFF -DQUENDRA_BENCH=OFF >/dev/null
cmake --build build/release --parallel
exec build/release/bin/quendra "$@"
