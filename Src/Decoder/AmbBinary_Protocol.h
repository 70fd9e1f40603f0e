#pragma once
// Cuts AMB binary records from a receive stream: a record runs from a start byte 0x8E to the next
// end byte 0x8F (neither occurs escaped inside a record). Bytes before a start byte, a start byte
// followed by another start byte before its end, and records that do not parse are dropped; the
// search goes on from the next start byte. Threads: whichever thread receives; no shared state.

#include "ByteBuffer.h"
#include "DataRecord.h"

#include <QByteArray>

class TAmbBinary_RecordHandler {
public:
    virtual ~TAmbBinary_RecordHandler() = default;
    // A record that parsed; it lives only during the call.
    virtual void OnRecord(TDataRecord& record) = 0;
};

class TAmbBinary_Protocol {
public:
    // A record longer than this (on the wire) without its end byte is no record.
    static constexpr int kMaxRecord = 2048;
    static constexpr int kMaxBuffered = 64 * 1024;

    // The time request (record type 0x0024, one empty field of type 1), 13 bytes.
    static QByteArray TimeRequest();

    struct TResult {
        int Handled = 0;
        int Dropped = 0;
    };
    // Handles every complete record in the buffer and consumes it; an incomplete record at the end
    // stays for the next bytes.
    static TResult Parse(TByteBuffer& buffer, TAmbBinary_RecordHandler& handler);
};
