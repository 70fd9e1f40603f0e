#!/usr/bin/env python3
"""Draws the race window's pictures: the red clock digits 0-9 and the colon of the big clock,
and the pictures of the start and finish buttons. Writes PNG files under dist/Resources/."""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dist", "Resources")
SS = 4  # supersampling per axis


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(v for p in pixels[y * width:(y + 1) * width] for v in p) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def render(width, height, shapes, background):
    """shapes: list of (inside(x, y) -> bool, rgba); later shapes paint over earlier ones."""
    out = []
    for y in range(height):
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    px = x + (sx + 0.5) / SS
                    py = y + (sy + 0.5) / SS
                    colour = background
                    for inside, rgba in shapes:
                        if inside(px, py):
                            colour = rgba
                    for i in range(4):
                        acc[i] += colour[i]
            out.append(tuple(int(round(v / (SS * SS))) for v in acc))
    return out


def segment(x0, y0, x1, y1, horizontal):
    """A seven-segment bar with pointed ends inside the box."""
    def inside(px, py):
        if not (x0 <= px <= x1 and y0 <= py <= y1):
            return False
        if horizontal:
            half = (y1 - y0) / 2
            mid = (y0 + y1) / 2
            return abs(py - mid) <= min(half, px - x0, x1 - px)
        half = (x1 - x0) / 2
        mid = (x0 + x1) / 2
        return abs(px - mid) <= min(half, py - y0, y1 - py)
    return inside


def digit_segments(w, h):
    t = 3.6  # bar thickness
    m = 2.5  # margin
    g = 0.6  # gap between bars
    left, right = m, w - m
    top, bottom = m, h - m
    mid = h / 2
    return {
        "a": segment(left + g, top, right - g, top + t, True),
        "d": segment(left + g, bottom - t, right - g, bottom, True),
        "g": segment(left + g, mid - t / 2, right - g, mid + t / 2, True),
        "f": segment(left, top + g, left + t, mid - g, False),
        "b": segment(right - t, top + g, right, mid - g, False),
        "e": segment(left, mid + g, left + t, bottom - g, False),
        "c": segment(right - t, mid + g, right, bottom - g, False),
    }


LIT = {0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc", 7: "abc", 8: "abcdefg",
       9: "abcdfg"}
BLACK = (0, 0, 0, 255)
RED = (255, 36, 24, 255)
DIM = (52, 8, 6, 255)


def main():
    clock = os.path.join(ROOT, "Clock", "Red")
    os.makedirs(clock, exist_ok=True)
    w, h = 24, 37
    segs = digit_segments(w, h)
    for d in range(10):
        shapes = [(segs[s], RED if s in LIT[d] else DIM) for s in "abcdefg"]
        write_png(os.path.join(clock, "%d.png" % d), w, h, render(w, h, shapes, BLACK))
    dot = lambda cx, cy: (lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= 2.2 ** 2)
    write_png(os.path.join(clock, "delimiter.png"), 8, 37,
              render(8, 37, [(dot(4, 12.5), RED), (dot(4, 24.5), RED)], BLACK))

    buttons = os.path.join(ROOT, "Buttons")
    os.makedirs(buttons, exist_ok=True)
    clear = (0, 0, 0, 0)
    green = (30, 160, 60, 255)
    play = lambda px, py: 8 <= px and abs(py - 16) <= (px - 8) * 0.62 and px <= 27
    circle = lambda px, py: (px - 16) ** 2 + (py - 16) ** 2 <= 15 ** 2
    hole = lambda px, py: (px - 16) ** 2 + (py - 16) ** 2 <= 12.5 ** 2
    white = (255, 255, 255, 255)
    write_png(os.path.join(buttons, "StartRace.png"), 32, 32,
              render(32, 32, [(circle, green), (hole, white), (lambda px, py: play(px + 1.5, py), green)], clear))
    dark = (20, 20, 20, 255)
    pole = lambda px, py: 4 <= px <= 6.5 and 3 <= py <= 30
    cloth = lambda px, py: 7 <= px <= 29 and 4 <= py <= 20
    checks = lambda px, py: cloth(px, py) and (int((px - 7) // 5.5) + int((py - 4) // 4)) % 2 == 0
    write_png(os.path.join(buttons, "RaceDone.png"), 32, 32,
              render(32, 32, [(pole, dark), (cloth, white), (checks, dark)], clear))


if __name__ == "__main__":
    main()
