/*
 * Builds the binary time request and cuts binary records out of a buffer. Each record that parses
 * goes to the handler, and the rest are counted as dropped.
 */
#include "AmbBinary_Protocol.h"

#include "RecordCutter.h"

QByteArray TAmbBinary_Protocol::TimeRequest() {
    QByteArray r(13, '\0');
    r[0] = char(TDataRecord::kStart);
    // The record type goes into bytes 8 and 9, low byte first.
    r[8] = char(TDataRecord::kTime & 0xFF);
    r[9] = char(TDataRecord::kTime >> 8);
    r[10] = 0x01;
    r[12] = char(TDataRecord::kEnd);
    TDataRecord::Seal(r, false); // the length goes out as 0
    return r;
}

TAmbBinary_Protocol::TResult TAmbBinary_Protocol::Parse(TByteBuffer& buffer, TAmbBinary_RecordHandler& handler) {
    TResult result;
    static const char kEndMark[] = {char(TDataRecord::kEnd)};
    TRecordCutter cutter(char(TDataRecord::kStart), QByteArrayView(kEndMark, 1), kMaxRecord);
    for (int n = cutter.Next(buffer); n > 0; n = cutter.Next(buffer)) {
        TDataRecord record;
        if (record.Parse(buffer.Data(), n)) {
            handler.OnRecord(record);
            ++result.Handled;
        } else {
            ++result.Dropped;
        }
        // The handler may not touch the buffer; its bytes stay valid until here.
        buffer.Consume(n);
    }
    // Adds the drops the cutter counted while it searched for records, so the result covers those
    // as well.
    result.Dropped += cutter.Dropped();
    buffer.Cap(kMaxBuffered);
    return result;
}
