#!/usr/bin/env python3
"""Draws the 16 x 16 pictures of the program's image list into dist/Images and writes
dist/Images/images.ini. The list's index n is section Image<n+1>; the trees and windows refer to
the pictures by index. Standard library only: each picture is drawn on an RGBA grid from a few
shapes and written as a PNG with an alpha channel."""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGES = os.path.join(ROOT, "dist", "Images")
SIZE = 16


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4)) + (255,)


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill, line=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                self.dot(x, y, line if (line and edge) else fill)

    def circle(self, cx, cy, r, fill, line=None):
        for y in range(SIZE):
            for x in range(SIZE):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if d <= r:
                    self.dot(x, y, line if (line and d > r - 1.1) else fill)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def png(self):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(
            b"IEND", b"")


INK = rgb("303030")
WHITE = rgb("FFFFFF")
PAPER = rgb("F4F4F0")
BLUE = rgb("2F6FC0")
LIGHTBLUE = rgb("9CC3EE")
GREEN = rgb("2E9E3E")
LIGHTGREEN = rgb("9BE0A0")
RED = rgb("D03030")
YELLOW = rgb("F0C020")
ORANGE = rgb("E8842A")
GREY = rgb("8A8A8A")
LIGHTGREY = rgb("CFCFCF")
BROWN = rgb("B07A30")
TAN = rgb("F2D27A")
SKIN = rgb("F1C27D")


def program(c):  # a chequered flag on a pole
    c.line(3, 1, 3, 14, INK)
    for y in range(2, 9):
        for x in range(4, 13):
            c.dot(x, y, INK if ((x - 4) // 2 + (y - 2) // 2) % 2 == 0 else WHITE)


def folder(c, open_=False):
    c.rect(1, 3, 6, 5, TAN, BROWN)
    c.rect(1, 5, 14, 13, TAN, BROWN)
    if open_:
        for y in range(8, 14):
            c.line(3 + (13 - y) // 2, y, 14, y, YELLOW)
        c.line(2, 13, 14, 13, BROWN)
        c.line(3, 8, 15, 8, BROWN)


def person(c, dx=0, body=BLUE):
    c.circle(8 + dx, 5, 3, SKIN, BROWN)
    c.circle(8 + dx, 15, 6, body, INK)


def club(c):
    person(c, -3, GREEN)
    person(c, 3, BLUE)


def car(c):
    c.rect(2, 7, 13, 11, RED, INK)
    c.rect(5, 4, 10, 7, RED, INK)
    c.rect(6, 5, 9, 6, LIGHTBLUE)
    c.circle(4.5, 12, 2, INK)
    c.circle(11.5, 12, 2, INK)


def transponder(c):
    c.rect(3, 4, 12, 12, INK)
    c.rect(5, 6, 10, 10, YELLOW)
    c.line(6, 1, 6, 3, GREY)
    c.line(9, 1, 9, 3, GREY)
    c.line(6, 13, 6, 15, GREY)
    c.line(9, 13, 9, 15, GREY)


def trophy(c):
    c.rect(4, 1, 11, 7, YELLOW, BROWN)
    c.circle(8, 7, 3.6, YELLOW)
    c.line(2, 2, 2, 5, BROWN)
    c.line(13, 2, 13, 5, BROWN)
    c.rect(7, 10, 8, 12, BROWN)
    c.rect(4, 13, 11, 14, BROWN)


def clock(c):
    c.circle(8, 8, 7, WHITE, INK)
    c.line(8, 8, 8, 3, INK)
    c.line(8, 8, 11, 10, RED)


def gear(c):
    for x, y in ((7, 0), (7, 13), (0, 7), (13, 7), (2, 2), (11, 2), (2, 11), (11, 11)):
        c.rect(x, y, x + 2, y + 2, GREY)
    c.circle(8, 8, 5.5, GREY, INK)
    c.circle(8, 8, 2, WHITE, INK)


def palette(c):
    c.circle(8, 8, 7, TAN, BROWN)
    c.circle(5, 5, 1.6, RED)
    c.circle(9, 4, 1.6, BLUE)
    c.circle(12, 7, 1.6, GREEN)
    c.circle(5, 10, 1.6, YELLOW)
    c.circle(10, 11, 1.8, WHITE)


def printer(c):
    c.rect(4, 1, 11, 6, WHITE, INK)
    c.rect(1, 6, 14, 11, LIGHTGREY, INK)
    c.dot(12, 8, GREEN)
    c.rect(4, 10, 11, 14, WHITE, INK)
    c.line(5, 12, 10, 12, GREY)


def fonts(c):
    c.line(2, 14, 7, 1, INK)
    c.line(3, 14, 8, 1, INK)
    c.line(8, 1, 13, 14, INK)
    c.line(9, 1, 14, 14, INK)
    c.line(5, 9, 11, 9, INK)
    c.line(5, 10, 11, 10, INK)


def table(c):
    c.rect(1, 2, 14, 13, WHITE, INK)
    c.rect(1, 2, 14, 4, LIGHTBLUE, INK)
    for y in (7, 10):
        c.line(1, y, 14, y, GREY)
    for x in (5, 10):
        c.line(x, 2, x, 13, GREY)


def document(c, lines=True):
    c.rect(3, 1, 12, 14, WHITE, INK)
    c.line(10, 1, 12, 3, INK)
    if lines:
        for y in (4, 6, 8, 10, 12):
            c.line(5, y, 10, y, GREY)


def globe(c):
    c.circle(8, 8, 7, LIGHTBLUE, BLUE)
    c.line(8, 1, 8, 15, BLUE)
    c.line(1, 8, 15, 8, BLUE)
    c.line(3, 4, 13, 4, BLUE)
    c.line(3, 12, 13, 12, BLUE)


def speaker(c):
    c.rect(1, 6, 4, 10, GREY, INK)
    for y in range(3, 14):
        half = abs(y - 8)
        c.line(5, y, 9 - (half * 4) // 5 if half > 2 else 9, y, INK)
    c.line(11, 5, 12, 8, BLUE)
    c.line(12, 8, 11, 11, BLUE)
    c.line(13, 3, 15, 8, BLUE)
    c.line(15, 8, 13, 13, BLUE)


def board(c):
    c.rect(0, 2, 15, 11, INK)
    for x, y in ((2, 4), (4, 4), (6, 4), (9, 4), (11, 4), (13, 4), (2, 7), (5, 7), (8, 7), (12, 7)):
        c.rect(x, y, x, y + 1, YELLOW)
    c.line(7, 12, 7, 14, GREY)
    c.line(4, 14, 11, 14, GREY)


def signal(c):
    c.rect(5, 0, 10, 15, INK)
    c.circle(8, 3, 1.8, RED)
    c.circle(8, 8, 1.8, YELLOW)
    c.circle(8, 13, 1.8, GREEN)


def database(c):
    c.rect(2, 4, 13, 12, LIGHTGREY)
    c.line(2, 4, 2, 12, INK)
    c.line(13, 4, 13, 12, INK)
    for y in (4, 8, 12):
        c.line(3, y + 1, 12, y + 1, INK)
    c.rect(3, 2, 12, 4, WHITE, INK)


def race_flag(c):
    c.line(2, 1, 2, 15, BROWN)
    for y in range(1, 10):
        for x in range(3, 15):
            c.dot(x, y, INK if ((x - 3) // 3 + (y - 1) // 3) % 2 == 0 else WHITE)


def lap_list(c):
    document(c, lines=False)
    for y in (4, 7, 10):
        c.rect(5, y, 6, y + 1, BLUE)
        c.line(8, y, 10, y, INK)
        c.line(8, y + 1, 10, y + 1, GREY)


def heat(c):
    c.circle(8, 8, 7, LIGHTGREY, INK)
    c.circle(8, 8, 4, WHITE, INK)
    c.rect(7, 1, 8, 4, INK)
    c.dot(7, 2, WHITE)
    c.circle(12.5, 9, 1.5, RED)


def report_settings(c):
    document(c)
    c.circle(11.5, 11.5, 3.5, GREY, INK)
    c.circle(11.5, 11.5, 1.2, WHITE)


def page_layout(c):
    c.rect(2, 1, 13, 14, WHITE, INK)
    c.rect(4, 3, 11, 12, LIGHTBLUE)
    c.rect(5, 4, 7, 5, BLUE)
    c.line(5, 7, 10, 7, BLUE)
    c.line(5, 9, 10, 9, BLUE)


def decoder(c, active):
    # The active decoder is green with a lit lamp, an inactive one grey with a red lamp.
    c.rect(1, 5, 14, 14, LIGHTGREEN if active else LIGHTGREY, INK)
    c.line(12, 0, 12, 5, INK)
    c.circle(6, 10, 3.6, GREEN if active else RED, INK)
    c.dot(5, 9, WHITE)
    c.line(10, 8, 12, 8, INK)
    c.line(10, 11, 12, 11, INK)


def publisher(c):
    c.line(8, 6, 4, 15, INK)
    c.line(8, 6, 12, 15, INK)
    c.line(5, 12, 11, 12, INK)
    c.circle(8, 5, 1.6, RED)
    c.line(4, 2, 3, 5, BLUE)
    c.line(3, 5, 4, 8, BLUE)
    c.line(12, 2, 13, 5, BLUE)
    c.line(13, 5, 12, 8, BLUE)


# Index order of the image list.
PICTURES = [
    ("Program", "Program.png", program),
    ("FolderClosed", "FolderClosed.png", folder),
    ("FolderOpen", "FolderOpen.png", lambda c: folder(c, True)),
    ("Person", "Person.png", person),
    ("Club", "Club.png", club),
    ("Car", "Car.png", car),
    ("Transponder", "Transponder.png", transponder),
    ("Trophy", "Trophy.png", trophy),
    ("Clock", "Clock.png", clock),
    ("Settings", "Settings.png", gear),
    ("Colours", "Colours.png", palette),
    ("Printer", "Printer.png", printer),
    ("Fonts", "Fonts.png", fonts),
    ("Table", "Table.png", table),
    ("Report", "Report.png", document),
    ("Language", "Language.png", globe),
    ("Voice", "Voice.png", speaker),
    ("Board", "Board.png", board),
    ("Signal", "Signal.png", signal),
    ("Database", "Database.png", database),
    ("Finish", "Finish.png", race_flag),
    ("LapList", "LapList.png", lap_list),
    ("Heat", "Heat.png", heat),
    ("ReportSettings", "ReportSettings.png", report_settings),
    ("PageLayout", "PageLayout.png", page_layout),
    ("DecoderOnline", "DecoderOnline.png", lambda c: decoder(c, True)),
    ("DecoderOffline", "DecoderOffline.png", lambda c: decoder(c, False)),
    ("Publisher", "Publisher.png", publisher),
]


def main():
    ini = []
    for n, (name, file_name, draw) in enumerate(PICTURES, 1):
        canvas = Canvas()
        draw(canvas)
        with open(os.path.join(IMAGES, file_name), "wb") as out:
            out.write(canvas.png())
        ini += [f"[Image{n}]", f"Name={name}", f"Filename={file_name}", f"Width={SIZE}", f"Height={SIZE}", ""]
    with open(os.path.join(IMAGES, "images.ini"), "wb") as out:
        out.write("\r\n".join(ini).encode("cp1252"))
    print(f"{len(PICTURES)} images written")


if __name__ == "__main__":
    main()
