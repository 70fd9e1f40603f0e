#!/usr/bin/env python3
"""Writes the shipped report data: column templates, footer fields and style classes
(Windows-1252 ini files with CR LF), and the report logo (a small GIF)."""
import os
import struct
import sys

DIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist")


def write_ini(rel, sections):
    path = os.path.join(DIST, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = []
    for name, keys in sections:
        lines.append("[%s]" % name)
        for k, v in keys:
            lines.append("%s=%s" % (k, v))
        lines.append("")
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("cp1252") + b"\r\n")


# name, caption text id, mode, width, align, enabled
HEAT = [
    ("Pos", 4830, 1, 36, 2, 1),
    ("Nr", 4831, 1, 36, 2, 1),
    ("Liz", 4833, 1, 70, 0, 0),
    ("LizAddOn", 4834, 1, 50, 0, 0),
    ("LizCountryCode", 4835, 1, 40, 1, 0),
    ("LizLicenser", 4836, 1, 60, 0, 0),
    ("Name", 4832, 0, 0, 0, 1),
    ("Rnd", 4837, 1, 44, 2, 1),
    ("Bestzeit [N]", 4840, 1, 80, 2, 1),
    ("Absolutzeit", 4838, 1, 96, 2, 1),
    ("Bestzeit", 4839, 1, 80, 2, 1),
    ("Mediumzeit", 4841, 1, 80, 2, 1),
    ("Korrektur", 4842, 1, 60, 1, 1),
]

RANKING = [
    ("Rank", 4830, 1, 40, 2, 1),
    ("Liz", 4833, 1, 70, 0, 0),
    ("LizAddOn", 4834, 1, 50, 0, 0),
    ("LizCountryCode", 4835, 1, 40, 1, 0),
    ("LizLicenser", 4836, 1, 60, 0, 0),
    ("Name", 4832, 0, 0, 0, 1),
    ("Club", 12298, 0, 0, 0, 1),
    ("Sponsor", 4846, 0, 0, 0, 0),
    ("Nat", 12295, 1, 36, 1, 1),
    ("Rnd", 4837, 1, 44, 2, 1),
    ("EndTime", 4838, 1, 96, 2, 1),
    ("BestTimeN", 4840, 1, 80, 2, 1),
    ("HeatInfo", 4844, 1, 60, 1, 1),
    ("HeatCondition", 4847, 1, 60, 1, 0),
]

POINTS = RANKING[:12] + [("Poits", 4843, 1, 50, 2, 1), ("PoitsInfo", 12334, 1, 80, 0, 1)] + RANKING[12:]


def template(rel, name, text_key, key, fields):
    sections = [("Template", [("Name", name), ("TextKey", text_key), ("FieldCount", len(fields)),
                              ("TemplateKey", key), ("SaveReport", 1)])]
    for i, (fname, caption, mode, width, align, enabled) in enumerate(fields, 1):
        sections.append(("Field%d" % i, [("Name", fname), ("TextKey", caption), ("Mode", mode), ("Width", width),
                                         ("Align", align), ("Pos", i), ("AddOn", 0), ("Enabled", enabled)]))
    write_ini(rel, sections)


STYLES = [
    # section, class, text id, color, weight, size, top, bottom, left, right, background, indent, line height
    ("Data", "tabledata", 4920, "#1A1A1A", 0, 9, 0, 0, 0, 0, "#FFFFFF", 0, 13),
    ("Row1", "tabledata1", 4924, "#1A1A1A", 0, 9, 0, 0, 0, 0, "#FFFFFF", 0, 13),
    ("Row2", "tabledata2", 4925, "#1A1A1A", 0, 9, 0, 0, 0, 0, "#EAF0F7", 0, 13),
    ("Row3", "tabledata3", 4923, "#1A1A1A", 0, 9, 0, 1, 0, 0, "#FFFFFF", 0, 13),
    ("Header", "tableheader", 4921, "#FFFFFF", 1, 9, 0, 1, 0, 0, "#1F3A5F", 0, 14),
    ("Border", "tableborder", 4922, "#1A1A1A", 0, 9, 1, 1, 1, 1, "#FFFFFF", 0, 13),
    ("PageHeader", "report_header", 4926, "#1F3A5F", 1, 12, 0, 1, 0, 0, "#FFFFFF", 0, 16),
    ("Footer", "footer", 4927, "#404040", 0, 8, 1, 0, 0, 0, "#FFFFFF", 0, 11),
]
FONT = "Arial, Helvetica, Geneva, Swiss, SunSans-Regular"


def rule(cls, color, weight, size, top, bottom, left, right, bg, indent, lh):
    w = {0: "  font-weight: normal;", 1: "  font-weight: bold;"}.get(weight, "")
    lines = [".%s {" % cls, "  color: %s;" % color, w, "  font-size: %dpt;" % size, "  font-family: %s;" % FONT,
             "  border-top: %dpt solid black;" % top, "  border-bottom: %dpt solid black;" % bottom,
             "  border-left: %dpt solid black;" % left, "  border-right: %dpt solid black;" % right,
             "\tbackground-color: %s;" % bg, "  text-indent: %dpt;" % indent, "  line-height: %dpt;" % lh, "}"]
    return "".join(l + "\r\n" for l in lines)


def styles():
    sections = []
    css = ""
    for (sec, cls, tid, color, weight, size, top, bottom, left, right, bg, indent, lh) in STYLES:
        sections.append((sec, [("ClassName", cls), ("TextKey", tid), ("Color", color), ("FontWeight", weight),
                               ("FontSize", size), ("FontFamiliy", FONT), ("BorderTop", top),
                               ("BorderButtom", bottom), ("BorderLeft", left), ("BorderRight", right),
                               ("BackgroundColor", bg), ("TextIdent", indent), ("LineHeight", lh)]))
        css += rule(cls, color, weight, size, top, bottom, left, right, bg, indent, lh) + "\r\n"
    write_ini("Config/StyleSheets/StyleSheet.ini", sections)
    path = os.path.join(DIST, "Template/Layout/CSS/kvx.css")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(css.encode("cp1252"))


def footer():
    write_ini("Config/Report/Footer.ini", [
        ("1000", [("FieldPos", 1), ("FieldName", "Quendra race timing"), ("FieldValue", ""), ("FieldWidth", 40),
                  ("AlignMode", 0)]),
        ("1001", [("FieldPos", 2), ("FieldName", "Printed [DATETIME]"), ("FieldValue", ""), ("FieldWidth", 40),
                  ("AlignMode", 1)]),
    ])


# --- logo ---------------------------------------------------------------------------------------
GLYPHS = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    " ": ["00000"] * 7,
}
W, H = 129, 49
PALETTE = [(255, 255, 255), (31, 58, 95), (26, 26, 26), (214, 40, 40)]  # white, navy, black, red


def logo_pixels():
    px = [[0] * W for _ in range(H)]

    def put(x, y, c):
        if 0 <= x < W and 0 <= y < H:
            px[y][x] = c

    # chequered flag, 4 x 5 squares of 6 px
    for r in range(5):
        for c in range(4):
            col = 2 if (r + c) % 2 == 0 else 0
            for y in range(6):
                for x in range(6):
                    put(6 + c * 6 + x, 9 + r * 6 + y, col)
    for y in range(9, 44):  # pole
        put(4, y, 1)
        put(5, y, 1)
    for x in range(6, 30):  # flag frame
        put(x, 8, 2)
        put(x, 39, 2)
    for y in range(8, 40):
        put(30, y, 2)

    def text(s, x0, y0, scale, col):
        x = x0
        for ch in s:
            g = GLYPHS[ch]
            for gy, row in enumerate(g):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        for sy in range(scale):
                            for sx in range(scale):
                                put(x + gx * scale + sx, y0 + gy * scale + sy, col)
            x += (len(g[0]) + 1) * scale
        return x

    text("QUENDRA", 36, 9, 2, 1)
    for x in range(36, 118):  # red speed line
        put(x, 27, 3)
        put(x, 28, 3)
    text("RACE TIMING", 36, 33, 1, 2)
    return px


def lzw_gif_data(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bit_buf, bit_len = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bit_buf, bit_len
        bit_buf |= code << bit_len
        bit_len += size
        while bit_len >= 8:
            out.append(bit_buf & 0xFF)
            bit_buf >>= 8
            bit_len -= 8

    table = {(i,): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    emit(clear, size)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w], size)
        if next_code < 4096:
            table[wk] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {(i,): i for i in range(clear)}
            next_code, size = end + 1, min_code_size + 1
        w = (k,)
    if w:
        emit(table[w], size)
    emit(end, size)
    if bit_len:
        out.append(bit_buf & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    return bytes(blocks) + b"\x00"


def logo():
    px = logo_pixels()
    indices = [c for row in px for c in row]
    pal = PALETTE + [(0, 0, 0)] * (4 - len(PALETTE))
    gif = b"GIF89a" + struct.pack("<HHBBB", W, H, 0x80 | 0x01, 0, 0)  # 4-colour global table
    gif += b"".join(struct.pack("BBB", *c) for c in pal)
    gif += b"," + struct.pack("<HHHHB", 0, 0, W, H, 0) + bytes([2]) + lzw_gif_data(indices, 2) + b";"
    path = os.path.join(DIST, "Template/Layout/Images/logo.gif")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    template("Config/Template/Reports/01_HeatResult.ini", "Heat result", 4850, 1, HEAT)
    template("Config/Template/Reports/02_FinalPoints.ini", "Final with points", 4851, 2, POINTS)
    template("Config/Template/Reports/03_Ranking.ini", "Ranking", 4852, 3, RANKING)
    template("Config/Template/Reports/04_RankingBestN.ini", "Ranking best n", 4853, 4, RANKING)
    styles()
    footer()
    logo()
