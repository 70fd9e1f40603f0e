#pragma once
// The AMB 20 text protocol: passing records "@" TT HHMMSSCC NN CR LF (transponder, time of day in
// hundredths, hits; positions counted from "@" = 1). Parse cuts every complete record from a
// receive stream; a record runs from "@" to the next CR LF, and one that a new "@" cuts short is
// dropped. Threads: whichever thread receives; no shared state.

#include "ByteBuffer.h"

#include <QByteArray>
#include <QString>

struct TAmb20_Passing {
    QString TxNr;
    qint64 TimeMs = 0;
    qint32 Hits = 0;
};

class TAmb20_RecordHandler {
public:
    virtual ~TAmb20_RecordHandler() = default;
    // A record from "@" up to its CR LF (not included).
    virtual void OnRecord(const QByteArray& record) = 0;
};

class TAmb20_Protocol {
public:
    static constexpr char kStart = '@';
    static constexpr int kRecordLength = 13;
    static constexpr int kMaxRecord = 256;
    static constexpr int kMaxBuffered = 64 * 1024;

    // False when the record is too short or its time code is not eight digits.
    static bool ParsePassing(const QByteArray& record, TAmb20_Passing& passing);
    // Handles every complete record in the buffer; returns how many.
    static int Parse(TByteBuffer& buffer, TAmb20_RecordHandler& handler);
};
