#pragma once
// Finds records that run from a start byte to an end mark (a byte or CR LF) in a receive stream,
// for the protocols whose start byte never occurs inside a record. Threads: the caller's.

#include "ByteBuffer.h"

#include <QByteArrayView>

class TRecordCutter {
public:
    // end must outlive the cutter (a literal).
    TRecordCutter(char start, QByteArrayView end, int maxRecord) : FStart(start), FEnd(end), FMaxRecord(maxRecord) {}

    // Brings the next whole record to the front of the buffer and returns its length, end mark
    // included; 0 when none is complete yet. Bytes before a start byte are dropped; so is a start
    // byte that another start byte follows before the end mark (its record was cut short) and one
    // that no end mark follows within maxRecord bytes. Dropped counts the records given up.
    int Next(TByteBuffer& buffer);
    int Dropped() const { return FDropped; }

private:
    static int IndexOf(const quint8* data, int count, char value, int from);
    int IndexOfEnd(const quint8* data, int count) const;

    char FStart;
    QByteArrayView FEnd;
    int FMaxRecord;
    int FDropped = 0;
};
