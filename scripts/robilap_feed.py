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
import struct
import sys
import time
import tty


def crc8(frame):
    crc = 0
    for i, b in enumerate(frame):
        # the check byte itself counts as 0x14
        crc = TABLE[crc ^ (0x14 if i == 1 else b)]
    return crc


def make_table():
    table = []
    for i in range(256):
        crc = i
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
        table.append(crc)
    return table


TABLE = make_table()


def seal(frame):
    frame = bytearray(frame)
    frame[1] = crc8(frame)
    return bytes(frame)


def identification(decoder_id):
    return seal(bytes([11, 0, 0x03, 0, 0, 0, 0, decoder_id & 0xFF, decoder_id >> 8, 0, 0]))


def answer(code, flag=0):
    return seal(bytes([4, 0, code, flag]))


def passing(transponder, time_ms, hits=20, strength=90):
    return seal(bytes([13, 0, 0x10]) + struct.pack("<II", transponder, time_ms) + bytes([hits, strength]))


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
            while len(pending) >= 3:
                if pending[0] != 3:
                    pending = pending[1:]
                    continue
                frame, pending = pending[:3], pending[3:]
                if crc8(frame) != frame[1]:
                    continue
                if frame[2] == 0x01:
                    os.write(master, answer(0x81))
                elif frame[2] == 0x02:
                    os.write(master, answer(0x82))
                    clock_zero = time.monotonic()
                    # the first passing of each driver starts his run, a little apart
                    next_lap = {first + d: clock_zero + 1.0 + d * 0.15 for d in range(drivers)}
                    print("clock reset: heat started", flush=True)
            if now >= next_ident:
                os.write(master, identification(4711))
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
                        os.write(master, passing(tx, int((now - clock_zero) * 1000)))
                        next_lap[tx] = due + (lap_ms + (tx - first) * 37) / 1000.0
    except KeyboardInterrupt:
        pass
    finally:
        if os.path.islink(link):
            os.remove(link)


if __name__ == "__main__":
    main()
