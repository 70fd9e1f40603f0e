#!/usr/bin/env bash
# Start-up time and idle memory of the program.
#   bench/startup.sh [path/to/quendra] [runs]
# Each run copies the program folder to a temporary folder (so settings, lock and logs stay
# apart), starts the program on an X display (Xvfb when none is set), and takes the time from
# the process start until the main window "Quendra" is mapped, less the 18 splash pauses of
# 140 ms that the start-up holds on purpose. After 3 s idle it reads the resident size.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
exe="${1:-$here/build/release/bin/quendra}"
runs="${2:-5}"
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$exe" "$runs"
fi
pauses_ms=$((18 * 140))
bin="$(dirname "$exe")"
results=()
for ((i = 1; i <= runs; i++)); do
    work="$(mktemp -d)"
    cp -a "$bin/." "$work/"
    rm -f "$work/Quendra.lock"
    start=$(date +%s%N)
    "$work/$(basename "$exe")" >/dev/null 2>&1 &
    pid=$!
    shown=""
    for ((t = 0; t < 6000; t++)); do
        if xwininfo -name Quendra 2>/dev/null | grep -q "IsViewable"; then
            shown=$(date +%s%N)
            break
        fi
        sleep 0.005
    done
    if [[ -z "$shown" ]]; then
        echo "run $i: main window not shown" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep 3
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$work"
    ms=$(((shown - start) / 1000000 - pauses_ms))
    results+=("$ms")
    echo "run $i: start-up ${ms} ms (without splash pauses), idle resident ${rss} KB"
done
sorted=($(printf '%s\n' "${results[@]}" | sort -n))
echo "median start-up: ${sorted[$((runs / 2))]} ms (without splash pauses)"
