#!/usr/bin/env bash
# Start-up time and idle memory of the program, with and without a decoder.
#   bench/startup.sh [path/to/quendra] [runs]
# The program folder is first copied once and started once untimed, so that the updaters of
# settings, database and language files have done their work (and held their splash pauses)
# whether or not the folder given was started before. Each run then copies that folder to a
# temporary folder (so settings, lock and logs stay apart), starts the program on an X display
# (Xvfb when none is set), and takes the time from the process start until the main window
# "Quendra" is mapped, less the 18 splash pauses of 140 ms that every start holds on purpose.
# After 3 s idle it reads the resident size.
# Three cases in the same run: no decoder (the active section names a type without a device
# class, so nothing is started); the RobiLap decoder on a silent serial line; the RobiLap
# decoder on a line that never falls quiet (both lines are pseudo-terminals).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
exe="${1:-$here/build/release/bin/quendra}"
runs="${2:-5}"
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$exe" "$runs"
fi
pauses_ms=$((18 * 140))
bin="$(dirname "$exe")"

# Decoder.ini with only the serial RobiLap section active, on the given device; without one, an
# active section of a type that is no decoder (with no section active the program would make
# the RobiLap type active and start it on COM1).
write_decoder_ini() {
    local file="$1" device="$2"
    mkdir -p "$(dirname "$file")"
    if [[ -z "$device" ]]; then
        printf '[None]\r\nActive=1\r\nDecoderType=99\r\n' >"$file"
    else
        printf '[RobiLap]\r\nActive=1\r\nDecoderType=2\r\nCOM-Interface=1\r\nComPort=%s\r\nBaudRate=38400\r\n' \
            "$device" >"$file"
    fi
}

line_pid=""
warm="$(mktemp -d)"
trap '[[ -n "$line_pid" ]] && kill "$line_pid" 2>/dev/null || true; rm -rf "$warm"' EXIT

# Waits until the main window is mapped; prints the time (ns) then, nothing when it never was.
wait_shown() {
    for ((t = 0; t < 6000; t++)); do
        if xwininfo -name Quendra 2>/dev/null | grep -q "IsViewable"; then
            date +%s%N
            return
        fi
        sleep 0.005
    done
}

# The folder every run copies: started once, without a decoder, and ended.
cp -a "$bin/." "$warm/"
rm -f "$warm/Quendra.lock"
write_decoder_ini "$warm/Config/Decoder/Decoder.ini" ""
"$warm/$(basename "$exe")" >/dev/null 2>&1 &
pid=$!
if [[ -z "$(wait_shown)" ]]; then
    echo "warm-up start: main window not shown" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
fi
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
rm -f "$warm/Quendra.lock"

run_case() {
    local name="$1" mode="$2"
    local results=() link=""
    for ((i = 1; i <= runs; i++)); do
        work="$(mktemp -d)"
        cp -a "$warm/." "$work/"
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
        shown="$(wait_shown)"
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
