#pragma once
// The Kyosho IC-Tag wire format: the alive byte 0x5F and tag records [0xA3, length, tag number
// (32-bit little-endian), ...] of 6 to 11 bytes, and the start and stop commands.
// Threads: whichever thread receives; no shared state.

#include "ByteBuffer.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TKyoshoIcTag_RecordHandler {
public:
    virtual ~TKyoshoIcTag_RecordHandler() = default;
    virtual bool IsOnline() const = 0;
    // The alive byte came.
    virtual void OnAlive() = 0;
    virtual void OnTag(quint32 tag) = 0;
};

class TKyoshoIcTag_Protocol {
public:
    static constexpr quint8 kAlive = 0x5F;
    static constexpr quint8 kRecordStart = 0xA3;
    // A record holds at least its start, its length and the tag number; the record buffer holds 11.
    static constexpr int kMinRecord = 6;
    static constexpr int kMaxRecord = 11;

    static QByteArray StartCommand() { return QByteArray::fromHex("31040134"); }
    static QByteArray StopCommand() { return QByteArray::fromHex("320331"); }
    // The tag as 8 upper-case hexadecimal digits.
    static QString TagText(quint32 tag);

    // Handles every complete record and alive byte at the front of buffer and consumes them;
    // returns the number of tag records handled. Before the first alive byte everything is
    // dropped. inStep tells that the front follows a unit taken (an alive byte or a record); the
    // caller keeps it from one call to the next. In step, a record is taken at once unless a
    // record start inside it reaches past its end: then it stands when a unit starts right behind
    // it, and otherwise it was cut short and the whole record overrunning it is taken instead;
    // until those bytes have come it waits. A byte that starts no unit, or a record start with a
    // length no record can have, is dropped alone and puts the stream out of step; out of step,
    // an alive byte counts when a second one follows it directly, and a record when two units
    // follow it directly, and until those bytes have come it waits. Records carry no check:
    // without this every 0xA3 in line noise made a tag.
    static int Parse(TByteBuffer& buffer, TKyoshoIcTag_RecordHandler& handler, bool& inStep);
};
