#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<Target>/) from the wire and file
layouts: small valid inputs, a few cut or mixed ones. Shipped settings files are copied as they are.
Run it again after a layout change; files of the corpus that it does not write stay."""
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


def decoder_ini():
    copy("DecoderIni", "shipped", "Config/Decoder/Decoder.ini")
    put("DecoderIni", "one-robilap", "[RobiLap]\r\nActive=1\r\nDecoderType=4\r\nComPort=/dev/pts/7\r\nBaudRate=38400\r\n"
        "Parity=0\r\nDataBits=8\r\nStopBits=1\r\n")
    put("DecoderIni", "out-of-range", "[X]\r\nActive=1\r\nDecoderType=99\r\nPort=70000\r\nParity=9\r\nDataBits=3\r\n"
        "[x]\r\nActive=1\r\n")


def footer():
    copy("Footer", "shipped", "Config/Report/Footer.ini")
    put("Footer", "formats", "[100]\r\nFieldPos=0\r\nFieldName=Page %s of %d\r\nFieldValue=x\r\nFieldWidth=50\r\n"
        "AlignMode=2\r\n[200]\r\nFieldName=[DATETIME]\r\nFieldWidth=70000\r\nAlignMode=-1\r\n")


def style_sheet():
    copy("StyleSheet", "shipped", "Config/StyleSheets/StyleSheet.ini")
    put("StyleSheet", "one-class", "[Header]\r\nClassName=header\r\nTextKey=4800\r\nColor=#FF0000\r\nFontWeight=1\r\n"
        "FontSize=12\r\nFontFamiliy=DejaVu Sans\r\nBorderTop=1\r\nBackgroundColor=#FFFFFF\r\nTextIdent=2\r\n"
        "LineHeight=14\r\n")


if __name__ == "__main__":
    robilap()
    ini_files()
    language_files()
    decoder_ini()
    footer()
    style_sheet()
