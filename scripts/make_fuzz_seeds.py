#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<Target>/) from the wire and file
layouts: small valid inputs, a few cut or mixed ones. Shipped settings files are copied as they are.
Run it again after a layout change; files of the corpus that it does not write stay."""
import math
import os
import shutil
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("cp1252")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def copy(target, name, relative):
    put(target, name, open(os.path.join(ROOT, "dist", relative), "rb").read())


# RobiLap: CRC-8, polynomial 0x07, start 0, byte 1 counted as 0x14.
def crc8(frame):
    crc = 0
    for i, b in enumerate(frame):
        crc ^= 0x14 if i == 1 else b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def seal(frame):
    frame = bytearray(frame)
    frame[1] = crc8(frame)
    return bytes(frame)


def robilap_passing(tx, ms, hits, strength):
    return seal(bytes([13, 0, 0x10]) + struct.pack("<II", tx, ms) + bytes([hits, strength]))


def robilap_identification(decoder_id):
    return seal(bytes([11, 0, 0x03, 0, 0, 0, 0]) + struct.pack("<H", decoder_id) + bytes(2))


def robilap_answer(code, flag):
    return seal(bytes([4, 0, code, flag]))


def robilap():
    stream = robilap_identification(4711) + robilap_answer(0x81, 0)
    stream += b"".join(robilap_passing(1000 + i, 12000 + 3100 * i, 20 + i, 90) for i in range(4))
    put("RobiLap", "stream", b"\x07" + stream)
    put("RobiLap", "one-byte-chunks", b"\x00" + robilap_passing(4242, 65000, 30, 120))
    put("RobiLap", "noise-between", b"\x0c" + b"\x55\x0d\x00" + robilap_passing(7, 1, 1, 1) + b"\x04\x04"
        + robilap_answer(0x82, 0) + robilap_passing(8, 2, 2, 2)[:7])
    bad = bytearray(robilap_passing(99, 5000, 10, 10))
    bad[5] ^= 0x01
    put("RobiLap", "bad-crc", b"\x03" + bytes(bad) + robilap_passing(100, 6000, 10, 10))
    put("RobiLap", "long-record", b"\x05" + seal(bytes([35, 0, 0x20]) + b"\x55" * 32))
    # Random bytes between real frames: each frame found after them waits for the stream to confirm it.
    noisy = b""
    for i in range(6):
        noisy += bytes((i * 37 + k * 101) & 0xFF for k in range(3 + 7 * i)) + robilap_passing(300 + i, 900 * i, i, 80)
    put("RobiLap", "noise-between-every-frame", b"\x09" + noisy + robilap_identification(12))
    put("RobiLap", "last-after-noise", b"\x1d" + b"\x0d\x44\x23" + robilap_passing(55, 555, 5, 5))


# CRC-16 of the decoders: table of polynomial 0x1021, start 0xFFFF, the byte added after the shift.
CRC16_TABLE = []
for i in range(256):
    crc = i << 8
    for _ in range(8):
        crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    CRC16_TABLE.append(crc)


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc = CRC16_TABLE[crc >> 8] ^ ((crc & 0xFF) << 8) ^ b
    return crc


def amb20_passing(tx, ms, hits):
    cs = ms // 10
    return b"@%02d%02d%02d%02d%02d%02d\r\n" % (tx % 100, cs // 360000, cs // 6000 % 60, cs // 100 % 60, cs % 100, hits)


def ambrc_record(kind, fields):
    body = kind + b"".join(b"\t" + f for f in fields) + b"\tx"
    return b"\x01" + body + b"%04X\r\n" % crc16(body[:-1])


def ambrc_passing(seq, tx, seconds, hits, strength):
    return ambrc_record(b"@", [b"0", b"%d" % seq, tx, seconds, b"%d" % hits, b"%d" % strength, b"0"])


def amb_text():
    stream = b"".join(amb20_passing(10 + i, 3600000 + 12345 * i, 5 + i) for i in range(3))
    stream += ambrc_record(b"$", [b"4711", b"1.0"]) + ambrc_record(b"#", [b"0", b"0", b"117"])
    stream += b"".join(ambrc_passing(i, b"%d" % (2000 + i), b"%d.%03d" % (12 + i, 7 * i), 20, 110) for i in range(3))
    put("AmbText", "mixed", b"\x09" + stream)
    put("AmbText", "cut-short", b"\x02" + amb20_passing(7, 1000, 3)[:8] + amb20_passing(8, 2000, 3)
        + ambrc_passing(9, b"3003", b"1.001", 9, 90)[:20] + ambrc_passing(10, b"3004", b"2.5", 9, 90))
    bad = bytearray(ambrc_passing(11, b"3005", b"3.250", 9, 90))
    bad[-4] = ord("0") if bad[-4] != ord("0") else ord("1")
    put("AmbText", "wrong-crc", b"\x11" + bytes(bad) + b"noise\r\n@xx\r\n")
    bad_status = bytearray(ambrc_record(b"#", [b"0", b"0", b"9"]))
    bad_status[-4] = ord("0") if bad_status[-4] != ord("0") else ord("1")
    put("AmbText", "status-and-passings", b"\x05" + ambrc_record(b"#", [b"0", b"0", b"65535"]) + bytes(bad_status)
        + ambrc_passing(12, b"3006", b"4.5", 1, 2) + bytes(bad) + ambrc_passing(-1, b"1", b"1.0", 1, 1)
        + ambrc_passing(13, b"3007", b"1e3", 1, 1) + ambrc_record(b"@", [b"short"]))


def amb_binary_record(record_type, fields, flags=0):
    body = bytearray([0x8E, 0x02, 0, 0, 0, 0, flags & 0xFF, flags >> 8, record_type & 0xFF, record_type >> 8])
    for ftype, value in fields:
        body += bytes([ftype, len(value)]) + value
    body.append(0x8F)
    struct.pack_into("<H", body, 2, len(body))
    struct.pack_into("<H", body, 4, crc16(body))  # CRC field still 0 here
    out = bytearray([body[0]])
    for b in body[1:-1]:
        out += bytes([0x8D, b + 0x20]) if b in (0x8D, 0x8E, 0x8F) else bytes([b])
    out.append(0x8F)
    return bytes(out)


def amb_binary():
    passing = lambda seq, tx, us: amb_binary_record(0x0001, [
        (0x01, struct.pack("<I", seq)), (0x03, struct.pack("<I", tx)), (0x04, struct.pack("<Q", us)),
        (0x05, struct.pack("<H", 120)), (0x06, struct.pack("<H", 33)), (0x08, struct.pack("<H", 0))])
    status = amb_binary_record(0x0002, [(0x01, struct.pack("<H", 25)), (0x07, struct.pack("<h", -12))])
    time = amb_binary_record(0x0024, [(0x01, struct.pack("<Q", 1234567890))])
    put("AmbBinary", "stream", b"\x05" + status + passing(1, 0x8E8D8F, 5000000) + time + passing(2, 4242, 9000000))
    put("AmbBinary", "escapes", b"\x00" + passing(0x8D8E8F8D, 0x8F8F8F8F, 0x8E8E8E8E8E))
    put("AmbBinary", "error-record", b"\x03" + amb_binary_record(0xFFFF, [(0x01, struct.pack("<H", 7)), (0x02, b"overflow")]))
    cut = passing(3, 77, 1000)
    put("AmbBinary", "cut-and-noise", b"\x07" + b"\x12\x8f" + cut[:9] + cut + b"\x8e\x8e" + cut)


def peer_frame(command, payload=b""):
    return struct.pack("<HhI", 0xA2A0, command, len(payload)) + payload


def peer_frames():
    login = peer_frame(1, struct.pack("<hh", 1, 0))
    text = peer_frame(49, b"@MessageId=17|MSG=LAPDATA|TX=4711|LAP=3|TIME=00:31.250|NAME=M\xfcller/p/e|\r\n")
    keep = peer_frame(65)
    put("PeerFrame", "session", b"\x05" + login + text + keep + peer_frame(4) + peer_frame(5, struct.pack("<h", 1)))
    put("PeerFrame", "bad-magic", b"\x01" + keep + b"\xa1\xa2\x31\x00\x04\x00\x00\x00abcd" + keep)
    put("PeerFrame", "huge-length", b"\x10" + struct.pack("<HhI", 0xA2A0, 49, 0x7FFFFFFF) + b"x" * 20)
    put("PeerFrame", "short-login", b"\x02" + peer_frame(1, b"\x01") + text)


def giroz_record(stamps):
    return struct.pack("<H", 0x3333) + bytes(4) + b"".join(struct.pack("<H", t) for t in stamps) + struct.pack("<H", 0x4444)


def giroz_tag(tag, count=7):
    interval = round(math.exp((346.0 - tag) / 41.5))
    return giroz_record([(1000 + i * interval) & 0xFFFF for i in range(count)])


def giroz():
    heartbeat = struct.pack("<H", 0x1111) + bytes(4)
    put("GiroZ", "stream", b"\x06" + heartbeat + giroz_tag(1) + heartbeat + giroz_tag(12) + giroz_tag(24))
    put("GiroZ", "six-stamps", b"\x03" + giroz_tag(5, 6) + giroz_tag(5, 7))
    put("GiroZ", "lost-byte", b"\x01" + giroz_tag(9)[1:] + b"\x33" + giroz_tag(10) + b"\x33\x33" + bytes(60))


def kyosho_record(tag, length=8):
    return bytes([0xA3, length]) + struct.pack("<I", tag) + bytes(length - 6)


def kyosho():
    put("KyoshoIcTag", "stream", b"\x04" + b"\x5f" + kyosho_record(0x0012ABCD) + b"\x5f\x5f"
        + kyosho_record(0xDEADBEEF, 11) + kyosho_record(7, 6))
    put("KyoshoIcTag", "before-alive", b"\x02" + kyosho_record(1) + b"\x5f" + kyosho_record(2))
    put("KyoshoIcTag", "bad-lengths", b"\x07\x5f" + b"\xa3\x00\xa3\x01\xa3\x05\xa3\x0c\xa3\xff" + kyosho_record(3))
    # A record cut short runs into a whole one; a tag number that holds a record start.
    put("KyoshoIcTag", "cut-short", b"\x05\x5f" + bytes.fromhex("a308010203") + kyosho_record(2222) + b"\x5f"
        + kyosho_record(0x0006A312) + b"\x5f")


def ini_files():
    put("IniFile", "plain", "[General]\r\nName=Quendra\r\nCount=3\r\nFlag=1\r\n\r\n[Other]\r\nKey=Value with spaces\r\n")
    put("IniFile", "comments-and-order", "; comment\r\n[B]\r\nz=1\r\na=2\r\n[a]\r\nKEY=x\r\nkey=y\r\nbroken line\r\n")
    put("IniFile", "lf-and-latin", "[Fahrer]\nName=M\xfcller \u20ac Stra\xdfe\nLeer=\n")
    put("IniFile", "utf8-bom", b"\xef\xbb\xbf[S]\r\nK=\xc3\xa4\r\n")
    copy("IniFile", "parameter.ini", "Config/parameter.ini")
    copy("IniFile", "config.ini", "Config/config.ini")
    copy("IniFile", "RaceConfig.ini", "Config/Race/RaceConfig.ini")


def language_files():
    put("LanguageFile", "entries", "[Language]\r\nName=English\r\n1=Classification\r\n0x10=Hex id\r\n$20=Dollar id\r\n"
        "2=Line\\nbreak and \\\\ backslash\r\n1=Duplicate wins\r\n65534=Last\r\n65535=Out of range\r\n-1=Negative\r\n")
    put("LanguageFile", "no-equals", "just text\r\n=empty id\r\n12=\r\n")
    english = os.path.join(ROOT, "dist", "Languages", "Language_English.lng")
    put("LanguageFile", "english-head", open(english, "rb").read()[:3000])


def language_translation():
    copy("LanguageTranslation", "english", "Languages/Language_English.lng")
    put("LanguageTranslation", "sections", "[Metadata]\r\nVersion=3\r\nAuthor=x\r\nDate=01.02.2026\r\n\r\n"
        "[Zeta]\r\n0x2a|TXT_Caption=A=B\r\na comment\r\n42|TXT_Again=decimal\r\n\r\n"
        "[Alpha]\r\n0x10|TXT_Escapes=Tab\\there\\nnext \\\\ end\\\r\nOrphan=no id\r\n0x10000|TXT_Big=x\r\n")
    put("LanguageTranslation", "line-ends", "0x5|TXT_Early=before any section\n[A]\r0x1|TXT_One=one\n"
        "[Metadata]\r\nVersion=2|x\r\n[B]\r\n$20|TXT_Dollar=\xe4\xf6\xfc \u20ac\r\n=empty name\r\n[\r\n")


def decoder_ini():
    copy("DecoderIni", "shipped", "Config/Decoder/Decoder.ini")
    put("DecoderIni", "one-robilap", "[RobiLap]\r\nActive=1\r\nDecoderType=4\r\nComPort=/dev/pts/7\r\nBaudRate=38400\r\n"
        "Parity=0\r\nDataBits=8\r\nStopBits=1\r\n")
    put("DecoderIni", "out-of-range", "[X]\r\nActive=1\r\nDecoderType=99\r\nPort=70000\r\nParity=9\r\nDataBits=3\r\n"
        "[x]\r\nActive=1\r\n")


def column_templates():
    folder = os.path.join(ROOT, "dist", "Config", "Template")
    for root, _, files in os.walk(folder):
        for name in sorted(files)[:2]:
            if name.endswith(".ini"):
                put("ColumnTemplate", name, open(os.path.join(root, name), "rb").read())
    put("ColumnTemplate", "gaps-and-counts", "[Template]\r\nName=Gaps\r\nTextKey=4830\r\nFieldCount=2000000\r\n"
        "SaveReport=1\r\n[Field1]\r\nName=Pos\r\nWidth=40\r\nMode=1\r\nEnabled=1\r\n[Field3]\r\nName=Name\r\n"
        "Align=2\r\nPos=300\r\n")


def footer():
    copy("Footer", "shipped", "Config/Report/Footer.ini")
    put("Footer", "formats", "[100]\r\nFieldPos=0\r\nFieldName=Page %s of %d\r\nFieldValue=x\r\nFieldWidth=50\r\n"
        "AlignMode=2\r\n[200]\r\nFieldName=[DATETIME]\r\nFieldWidth=70000\r\nAlignMode=-1\r\n")


def style_sheet():
    copy("StyleSheet", "shipped", "Config/StyleSheets/StyleSheet.ini")
    put("StyleSheet", "one-class", "[Header]\r\nClassName=header\r\nTextKey=4800\r\nColor=#FF0000\r\nFontWeight=1\r\n"
        "FontSize=12\r\nFontFamiliy=DejaVu Sans\r\nBorderTop=1\r\nBackgroundColor=#FFFFFF\r\nTextIdent=2\r\n"
        "LineHeight=14\r\n")


def help_topics():
    copy("HelpTopics", "shipped", "Config/Help/help.ini")

    def topics(entries):
        text = ""
        for n, (item, parent) in enumerate(entries, 1):
            text += f"[T{n}]\r\nHelpIndex={n}\r\nFileName=p{n}.htm\r\nItemIndex={item}\r\nParentItem={parent}\r\nDescription={n}\r\n"
        return text

    put("HelpTopics", "cycles", topics([(1, 0), (2, 1), (1, 2), (3, 4), (4, 3), (5, 5), (0, 7), (7, 0)]))
    put("HelpTopics", "missing-parents", topics([(1, 0), (2, 99), (3, 2), (4, -1)]))
    put("HelpTopics", "shared-numbers", topics([(level, level - 1) for level in range(1, 16) for _ in range(2)]))
    put("HelpTopics", "extremes", "[A]\r\nDescription=2147483647\r\nItemIndex=-2147483648\r\nParentItem=0\r\n"
        "[a]\r\nHelpIndex=x\r\nFileName=../../x.htm\r\n[B]\r\nParentItem=-2147483648\r\nItemIndex=0\r\n")


if __name__ == "__main__":
    robilap()
    amb_text()
    amb_binary()
    peer_frames()
    giroz()
    kyosho()
    ini_files()
    language_files()
    language_translation()
    decoder_ini()
    column_templates()
    footer()
    style_sheet()
    help_topics()
