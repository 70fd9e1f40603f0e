#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer, UndefinedBehaviorSanitizer)
# in build/fuzz and runs each for the given time, or for a given number of inputs.
#   scripts/fuzz.sh [seconds-per-target | -runs=N] [target...]
# Each target starts from its seed corpus fuzz/corpus/<Target>/ and keeps what it finds in
# build/fuzz/corpus/<Target>/; a finding is written as build/fuzz/findings/<Target>/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
# libFuzzer comes with clang's runtime.
if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q "ok installed"; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi
limit="${1:-60}"
shift || true
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENDRA_SANITIZE=ON \
    -DQUENDRA_LIBFUZZER=ON -DQUENDRA_TESTS=OFF -DQUENDRA_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build/fuzz --target fuzz_all --parallel "$(nproc)"
targets=("$@")
if ((${#targets[@]} == 0)); then
    for f in fuzz/*Fuzz.cpp; do
        name=$(basename "$f" Fuzz.cpp)
        targets+=("$name")
    done
fi
if [[ "$limit" == -runs=* ]]; then budget=("$limit"); else budget=("-max_total_time=$limit"); fi
# Longest input per target. A file target loads, saves and reloads its file, and a style sheet is
# saved once per class, so the time per input grows with the size (and the square of it there); a
# few whole sections show every case of those line-based formats.
max_len() {
    case "$1" in
    StyleSheet) echo 256 ;;
    DecoderIni | ColumnTemplate | Footer) echo 512 ;;
    IniFile | LanguageFile | LanguageTranslation) echo 1024 ;;
    *) echo 4096 ;;
    esac
}
# Two frames per allocation stack: Qt is built without frame pointers, so deeper frames are stack
# garbage, every input would add new "unique" stacks and the file targets ran out of memory (2 GB)
# after a few hundred thousand inputs. Rerun a finding through the ctest build for whole stacks.
# A freed block waits in a quarantine of 16 MB (hundreds of inputs' worth) instead of 256 MB: the
# blocks handed out again are still in the cache, and the file targets run twice as fast.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:malloc_context_size=2:quarantine_size_mb=16"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
printf '%-14s %12s %10s %8s\n' target inputs exec/s result
for t in "${targets[@]}"; do
    work="build/fuzz/corpus/$t"
    findings="build/fuzz/findings/$t"
    mkdir -p "$work" "$findings"
    log="build/fuzz/$t.log"
    result=ok
    build/fuzz/fuzz/fuzz_"$t" "${budget[@]}" -print_final_stats=1 -max_len="$(max_len "$t")" -timeout=10 \
        -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || result=FINDING
    runs=$(grep -oP 'stat::number_of_executed_units:\s*\K[0-9]+' "$log" | tail -1 || true)
    secs=$(grep -oP 'Done [0-9]+ runs in \K[0-9]+' "$log" | tail -1 || true)
    secs=${secs:-0}
    rate=$(( ${runs:-0} / (secs > 0 ? secs : 1) ))
    printf '%-14s %12s %10s %8s\n' "$t" "${runs:-?}" "$rate" "$result"
done
