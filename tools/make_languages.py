#!/usr/bin/env python3
"""Writes the four language files and Src/Core/Core_TextIds.h from tools/texts.tsv.

texts.tsv (UTF-8, tab separated): section, id, name, English, German, Italian, French.
The language files are Windows-1252 with CR LF line ends. Beside them it writes the language
update file of the current level (dist/Update/Language/Update_<VERSION>.ini): it holds every
text in every language, so that the start-up update brings a language file of any older level
(a Version below VERSION) to this one in one go. A constant that someone added to
Core_TextIds.h by hand and that the table does not know yet is taken into the table (with
its name as a provisional English text in every language) and reported, so that no constant
is ever dropped.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "tools", "texts.tsv")
HEADER = os.path.join(ROOT, "Src", "Core", "Core_TextIds.h")
LANGUAGES = os.path.join(ROOT, "dist", "Languages")
UPDATES = os.path.join(ROOT, "dist", "Update", "Language")
FILES = [("English", 3), ("German", 4), ("Italian", 5), ("French", 6)]
VERSION = "1"
DATE = "12.12.2026"
CONSTANT = re.compile(r"^\s*constexpr\s+int\s+k([A-Za-z0-9_]+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)\s*;")
SECTION_COMMENT = re.compile(r"^//\s*(\S.*)$")


def read_table():
    rows = []
    for number, line in enumerate(open(TABLE, encoding="utf-8"), 1):
        line = line.rstrip("\r\n")
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 7:
            sys.exit(f"texts.tsv:{number}: expected 7 fields, found {len(fields)}")
        fields[1] = int(fields[1], 0)
        rows.append(fields)
    return rows


def header_constants():
    """(section, name, id) of every constant in the current header."""
    found = []
    if not os.path.exists(HEADER):
        return found
    section = "Added"
    for line in open(HEADER, encoding="utf-8"):
        comment = SECTION_COMMENT.match(line.strip())
        if comment:
            section = comment.group(1).split()[0].strip(":")
        match = CONSTANT.match(line)
        if match:
            found.append((section, match.group(1), int(match.group(2), 0)))
    return found


def words(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", " ", name)


def check(rows):
    ids, names = {}, {}
    for row in rows:
        section, tid, name = row[0], row[1], row[2]
        if not 0 <= tid <= 65534:
            sys.exit(f"id {tid} out of range")
        if tid in ids:
            sys.exit(f"id {tid} twice: {ids[tid]} and {name}")
        if name in names:
            sys.exit(f"name {name} twice: {names[name]} and {tid}")
        if not re.fullmatch(r"[A-Za-z0-9_]+", name):
            sys.exit(f"bad name {name!r}")
        for text in row[3:]:
            text.encode("cp1252")
        ids[tid], names[name] = name, tid


def merge_header(rows):
    known_ids = {row[1]: row for row in rows}
    known_names = {row[2] for row in rows}
    added = []
    for section, name, tid in header_constants():
        if tid in known_ids:
            if known_ids[tid][2] != name and name not in known_names:
                print(f"note: {name} = {tid} is {known_ids[tid][2]} in the table; keeping both names")
                known_ids[tid].append(name)  # alias
            continue
        text = words(name)
        row = [section, tid, name, text, text, text, text]
        rows.append(row)
        known_ids[tid] = row
        added.append(row)
    if added:
        with open(TABLE, "a", encoding="utf-8") as table:
            for row in added:
                table.write("\t".join([row[0], str(row[1])] + row[2:7]) + "\n")
                print(f"taken from the header, please translate: {row[2]} = {row[1]}")
    return rows


def escape(text):
    return text.replace("\\", "\\\\").replace("\r\n", "\\n").replace("\n", "\\n")


def write_language(rows, language, column):
    lines = ["[Metadata]", "Version=" + VERSION, "Date=" + DATE, ""]
    sections = []
    for row in rows:
        if row[0] not in sections:
            sections.append(row[0])
    for section in sections:
        lines.append("[" + section + "]")
        for row in sorted((r for r in rows if r[0] == section), key=lambda r: r[1]):
            lines.append("0x%X|TXT_%s=%s" % (row[1], row[2], escape(row[column])))
        lines.append("")
    os.makedirs(LANGUAGES, exist_ok=True)
    with open(os.path.join(LANGUAGES, f"Language_{language}.lng"), "wb") as out:
        out.write("\r\n".join(lines).encode("cp1252") + b"\r\n")


def write_update(rows):
    lines = ["[Metadata]", "Update=" + VERSION, "Count=%d" % len(rows), ""]
    sections = []
    for row in rows:
        if row[0] not in sections:
            sections.append(row[0])
    number = 0
    for section in sections:
        for row in sorted((r for r in rows if r[0] == section), key=lambda r: r[1]):
            number += 1
            lines += ["[TextItem-%d]" % number, "Section=" + section, "Key=0x%X" % row[1],
                      "Component=TXT_" + row[2]]
            lines += [language + "=" + escape(row[column]) for language, column in FILES]
            lines.append("")
    os.makedirs(UPDATES, exist_ok=True)
    # The file of the current level replaces any earlier one: it holds every text.
    for name in os.listdir(UPDATES):
        if re.fullmatch(r"Update_\d+\.ini", name):
            os.remove(os.path.join(UPDATES, name))
    with open(os.path.join(UPDATES, "Update_%03d.ini" % int(VERSION)), "wb") as out:
        out.write("\r\n".join(lines).encode("cp1252") + b"\r\n")


def write_header(rows):
    out = [
        "#pragma once",
        "// Text ids of the language files, one named constant per id the program uses.",
        "// Generated from tools/texts.tsv by tools/make_languages.py together with the four language",
        "// files; a constant added here by hand is taken into the table at the next generation.",
        "",
        "namespace TextId {",
    ]
    sections = []
    for row in rows:
        if row[0] not in sections:
            sections.append(row[0])
    for section in sections:
        out.append("")
        out.append("// " + section)
        for row in sorted((r for r in rows if r[0] == section), key=lambda r: r[1]):
            for name in [row[2]] + row[7:]:
                out.append(f"constexpr int k{name} = {row[1]};")
    out += ["", "} // namespace TextId", ""]
    with open(HEADER, "w", encoding="utf-8", newline="\n") as header:
        header.write("\n".join(out))


def main():
    rows = read_table()
    check(rows)
    rows = merge_header(rows)
    check([r[:7] for r in rows])
    for language, column in FILES:
        write_language(rows, language, column)
    write_update(rows)
    write_header(rows)
    print(f"{len(rows)} texts written")


if __name__ == "__main__":
    main()
