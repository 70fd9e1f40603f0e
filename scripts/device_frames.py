"""The byte layouts the device simulators send: the CRC tables and every family's records and frames,
one function per kind. Times are the device's milliseconds unless a name says otherwise."""
import math
import struct


def crc8_table():
    table = []
    for i in range(256):
        crc = i
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
        table.append(crc)
    return table


def crc16_table():
    table = []
    for i in range(256):
        crc = i << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
        table.append(crc)
    return table


T8, T16 = crc8_table(), crc16_table()


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc = (T16[crc >> 8] ^ ((crc & 0xFF) << 8) ^ b) & 0xFFFF
    return crc


# RobiLap: [length, CRC-8, code, data]
def robi_crc8(frame):
    crc = 0
    for i, b in enumerate(frame):
        # the check byte itself counts as 0x14
        crc = T8[crc ^ (0x14 if i == 1 else b)]
    return crc


def robi_seal(frame):
    frame = bytearray(frame)
    frame[1] = robi_crc8(frame)
    return bytes(frame)


def robi_host_frames(pending):
    """The host's frames [3, CRC-8, code] cut off the front of pending, stray bytes before them
    skipped: (frames, what is left)."""
    frames = []
    while len(pending) >= 3:
        if pending[0] != 3:
            pending = pending[1:]
            continue
        frames.append(pending[:3])
        pending = pending[3:]
    return frames, pending


def robi_ident(decoder_id=4711):
    return robi_seal(bytes([11, 0, 0x03, 0, 0, 0, 0, decoder_id & 0xFF, decoder_id >> 8, 0, 0]))


def robi_answer(code, flag=0):
    return robi_seal(bytes([4, 0, code, flag]))


def robi_passing(tx, ms, hits=20, strength=90):
    return robi_seal(bytes([13, 0, 0x10]) + struct.pack("<II", tx, ms & 0xFFFFFFFF) + bytes([hits, strength]))


# AMB 20: "@" transponder (two characters), time of day HHMMSSCC, hits, CR LF
def amb20_passing(tx, ms, hits=20):
    cs = ms // 10
    return b"@%02d%02d%02d%02d%02d%02d\r\n" % (tx % 100, cs // 360000 % 24, cs // 6000 % 60, cs // 100 % 60, cs % 100,
                                            hits)


# AMBrc: SOH, kind, tab-separated fields, "\tx", CRC-16 in hexadecimal over what lies between
def ambrc_record(kind, fields):
    r = b"\x01" + kind + b"".join(b"\t" + f for f in fields) + b"\tx"
    return r + b"%04X\r\n" % crc16(r[1:-1])


def ambrc_passing(seq, tx, ms):
    return ambrc_record(b"@", [b"20070201", b"%d" % seq, b"%d" % tx, b"%d.%03d" % (ms // 1000, ms % 1000), b"20",
                               b"90", b"0"])


def ambrc_status(value):
    return ambrc_record(b"#", [b"0", b"0", b"%d" % value])


def ambrc_ident(decoder_id=4711):
    return ambrc_record(b"$", [b"%d" % decoder_id, b"1.0"])


# AMB binary: 0x8E, version, length, CRC-16 (over the record with its own bytes 0), flags, type,
# fields (type, length, value), 0x8F; 0x8D escapes the next byte (+0x20)
def ambbin_record(rtype, fields, good=True):
    body = b"".join(bytes([ft, len(v)]) + v for ft, v in fields)
    r = bytearray(b"\x8e\x02\x00\x00\x00\x00\x00\x00" + struct.pack("<H", rtype) + body + b"\x8f")
    r[2:4] = struct.pack("<H", len(r))
    r[4:6] = struct.pack("<H", crc16(bytes(r)) ^ (0 if good else 0x5A5A))
    out = bytearray([r[0]])
    for b in r[1:-1]:
        out += bytes([0x8D, b + 0x20]) if b in (0x8D, 0x8E, 0x8F) else bytes([b])
    return bytes(out + bytes([r[-1]]))


def ambbin_unescape(raw):
    """The record's bytes without its escapes (raw from 0x8E, its 0x8F left off or not)."""
    plain, escaped = bytearray(), False
    for b in raw:
        if escaped:
            plain.append((b - 0x20) & 0xFF)
            escaped = False
        elif b == 0x8D:
            escaped = True
        else:
            plain.append(b)
    return bytes(plain)


def ambbin_type(plain):
    """The record type of an unescaped record, None when it is too short to carry one."""
    return struct.unpack_from("<H", plain, 8)[0] if len(plain) >= 10 else None


def le(value, n):
    return (value & ((1 << (8 * n)) - 1)).to_bytes(n, "little")


def ambbin_passing(seq, tx, ms):
    return ambbin_record(1, [(1, le(seq, 4)), (3, le(tx, 4)), (4, le(ms * 1000, 8)), (5, le(90, 2)), (6, le(20, 2)),
                             (8, le(0, 2))])


def ambbin_status(value, good=True):
    return ambbin_record(2, [(1, le(value, 2)), (7, le(-12, 2))], good)


def ambbin_time(ms):
    return ambbin_record(0x24, [(1, le(ms * 1000, 8))])


# Kyosho IC-Tag: 0xA3, length, tag (4 bytes), 2 bytes; the device acknowledges with 0x5F
KYOSHO_ACK = b"\x5f"
KYOSHO_START = b"\x31\x04\x01\x34"
KYOSHO_STOP = b"\x32\x03\x31"


def kyosho_record(tag):
    return bytes([0xA3, 8]) + struct.pack("<I", tag) + b"\x00\x00"


# GiroZ: 0x3333, 4 bytes, seven 16-bit stamps spaced by the tag's interval, 0x4444; 0x1111 + 4 bytes alive
def giroz_record(tag):
    interval = int(round(math.exp((346.0 - tag) / 41.5)))
    stamps = b"".join(struct.pack("<H", (1000 + i * interval) & 0xFFFF) for i in range(7))
    return struct.pack("<H", 0x3333) + b"\x00" * 4 + stamps + struct.pack("<H", 0x4444)


def giroz_alive():
    return struct.pack("<H", 0x1111) + b"\x00" * 4
