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

    // Takes the units at the front of buffer one after another and consumes them; returns the
    // number of tag records handled. A record start with a length a record can have begins a
    // record, taken as soon as its last byte is there, whatever stands before or behind it; its
    // bytes are its own, so a record start inside its tag starts nothing. Any other byte, and a
    // record start with a length no record can have, is dropped alone, so that a unit right behind
    // it is found.
    static int Parse(TByteBuffer& buffer, TKyoshoIcTag_RecordHandler& handler);
};
