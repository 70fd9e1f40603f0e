#!/usr/bin/env bash
# Installs what is missing, builds once with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test with ctest (windows on Qt's offscreen platform).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENDRA_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build/test --parallel "$jobs"
export QT_QPA_PLATFORM=offscreen
cd build/test
ctest --output-on-failure --parallel "$jobs" --timeout 1200 "$@"
