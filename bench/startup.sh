#!/usr/bin/env bash
# Start-up time and idle memory of the program, with and without a decoder.
#   bench/startup.sh [path/to/quendra] [runs]
# Each run copies the program folder to a temporary folder (so settings, lock and logs stay
# apart), starts the program on an X display (Xvfb when none is set), and takes the time from
# the process start until the main window "Quendra" is mapped, less the 18 splash pauses of
# 140 ms that the start-up holds on purpose. After 3 s idle it reads the resident size.
# Three cases in the same run: no active decoder; the RobiLap decoder on a silent serial line;
# the RobiLap decoder on a line that never falls quiet (both lines are pseudo-terminals).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
exe="${1:-$here/build/release/bin/quendra}"
runs="${2:-5}"
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$exe" "$runs"
fi
pauses_ms=$((18 * 140))
bin="$(dirname "$exe")"

# Decoder.ini with only the serial RobiLap section active, on the given device (or none active).
write_decoder_ini() {
    local file="$1" device="$2"
    mkdir -p "$(dirname "$file")"
    if [[ -z "$device" ]]; then
        printf '[RobiLap]\r\nActive=0\r\nDecoderType=2\r\n' >"$file"
    else
        printf '[RobiLap]\r\nActive=1\r\nDecoderType=2\r\nCOM-Interface=1\r\nComPort=%s\r\nBaudRate=38400\r\n' \
            "$device" >"$file"
    fi
}

line_pid=""
trap '[[ -n "$line_pid" ]] && kill "$line_pid" 2>/dev/null || true' EXIT

run_case() {
    local name="$1" mode="$2"
    local results=() link=""
    for ((i = 1; i <= runs; i++)); do
        work="$(mktemp -d)"
        cp -a "$bin/." "$work/"
        rm -f "$work/Quendra.lock"
        if [[ "$mode" == none ]]; then
            write_decoder_ini "$work/Config/Decoder/Decoder.ini" ""
        else
            link="$work/ttyDecoder"
            python3 "$here/bench/fake_line.py" "$link" "$mode" &
            line_pid=$!
            for ((t = 0; t < 200; t++)); do
                [[ -e "$link" ]] && break
                sleep 0.01
            done
            write_decoder_ini "$work/Config/Decoder/Decoder.ini" "$link"
        fi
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
            echo "$name run $i: main window not shown" >&2
            kill "$pid" 2>/dev/null || true
            [[ -n "$line_pid" ]] && kill "$line_pid" 2>/dev/null || true
            exit 1
        fi
        sleep 3
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        if [[ -n "$line_pid" ]]; then
            kill "$line_pid" 2>/dev/null || true
            wait "$line_pid" 2>/dev/null || true
            line_pid=""
        fi
        rm -rf "$work"
        ms=$(((shown - start) / 1000000 - pauses_ms))
        results+=("$ms")
        echo "$name run $i: start-up ${ms} ms (without splash pauses), idle resident ${rss} KB"
    done
    sorted=($(printf '%s\n' "${results[@]}" | sort -n))
    echo "$name: median start-up ${sorted[$((runs / 2))]} ms (without splash pauses)"
}

run_case "no decoder" none
run_case "silent line" silent
run_case "line never quiet" chatter
