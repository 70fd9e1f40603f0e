#!/usr/bin/env python3
"""A RobiLap decoder on a pseudo-terminal for trying the program by hand: it answers status
requests and clock resets, sends an identification frame every 2 s, and once the program has
reset its clock (the heat started) sends the passings of DRIVERS transponders, each lapping in
LAP_MS plus a little per driver, until it is stopped. With NOISE_MB it also sends that many
megabytes of random bytes during the heat (a faulty line), in pieces between the frames.

usage: robilap_feed.py LINK [DRIVERS] [LAP_MS] [FIRST_TRANSPONDER] [NOISE_MB]
LINK becomes a symbolic link to the device; point the RobiLap section of Config/Decoder/Decoder.ini
at it (ComPort=LINK, Active=1)."""
import os
import random
import select
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from device_frames import robi_answer, robi_crc8, robi_host_frames, robi_ident, robi_passing  # noqa: E402


def main():
    link = sys.argv[1]
    drivers = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    lap_ms = int(sys.argv[3]) if len(sys.argv) > 3 else 9000
    first = int(sys.argv[4]) if len(sys.argv) > 4 else 1001
    noise_left = int(float(sys.argv[5]) * 1024 * 1024) if len(sys.argv) > 5 else 0
    noise = random.Random(20261213)
    master, slave = os.openpty()
    tty.setraw(slave)
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.ttyname(slave), link)
    print("device at", link, flush=True)
    clock_zero = None  # monotonic time of the last clock reset
    next_ident = 0.0
    next_lap = {}
    pending = b""
    try:
        while True:
            now = time.monotonic()
            ready, _, _ = select.select([master], [], [], 0.02)
            if ready:
                pending += os.read(master, 256)
            frames, pending = robi_host_frames(pending)
            for frame in frames:
                if robi_crc8(frame) != frame[1]:
                    continue
                if frame[2] == 0x01:
                    os.write(master, robi_answer(0x81))
                elif frame[2] == 0x02:
                    os.write(master, robi_answer(0x82))
                    clock_zero = time.monotonic()
                    # the first passing of each driver starts his run, a little apart
                    next_lap = {first + d: clock_zero + 1.0 + d * 0.15 for d in range(drivers)}
                    print("clock reset: heat started", flush=True)
            if now >= next_ident:
                os.write(master, robi_ident(4711))
                next_ident = now + 2.0
            if clock_zero is not None and noise_left > 0:
                piece = min(noise_left, 8192)
                os.write(master, noise.randbytes(piece))
                noise_left -= piece
                if noise_left == 0:
                    print("noise sent", flush=True)
            if clock_zero is not None:
                for tx, due in sorted(next_lap.items(), key=lambda item: item[1]):
                    if due <= now:
                        os.write(master, robi_passing(tx, int((now - clock_zero) * 1000)))
                        next_lap[tx] = due + (lap_ms + (tx - first) * 37) / 1000.0
    except KeyboardInterrupt:
        pass
    finally:
        if os.path.islink(link):
            os.remove(link)


if __name__ == "__main__":
    main()
