#pragma once
// The GiroZ wire format: a stream of 16-bit little-endian words with heartbeat records (0x1111 and
// 4 more bytes) and pulse records (0x3333, 4 unused bytes, pulse time stamps, 0x4444), and the
// vote over pulse intervals that tells which of the tags 1 to 24 passed.
// Threads: whichever thread receives; no shared state.

#include "ByteBuffer.h"

#include <QList>
#include <QtGlobal>
#include <array>

class TGiroZ_RecordHandler {
public:
    virtual ~TGiroZ_RecordHandler() = default;
    virtual bool IsOnline() const = 0;
    // A heartbeat or a pulse record started: the device is alive.
    virtual void OnAlive() = 0;
    // A whole pulse record of d bytes, markers included.
    virtual void OnPulseRecord(const quint8* record, int d) = 0;
};

class TGiroZ_Protocol {
public:
    static constexpr quint16 kHeartbeat = 0x1111;
    static constexpr quint16 kRecordStart = 0x3333;
    static constexpr quint16 kRecordEnd = 0x4444;
    static constexpr int kHeartbeatBytes = 6;
    // The record buffer: a longer pulse record is not a record.
    static constexpr int kMaxRecord = 50;
    static constexpr int kMinWindow = 2338;
    static constexpr int kMaxWindow = 4087;
    static constexpr int kVotesForPassing = 6;
    static constexpr int kMaxTag = 24;

    // Takes every whole pulse record in buffer, the one that ends first first, and consumes it
    // with the bytes before it. A marker tells the device is alive; other bytes that start nothing
    // are dropped one at a time. Returns the number of pulse records handled.
    static int Parse(TByteBuffer& buffer, TGiroZ_RecordHandler& handler);
    // The votes V[1..24] of a pulse record (V[0] unused).
    static std::array<int, kMaxTag + 1> Votes(const quint8* record, int d);
    // The tags with enough votes for a passing, in rising order.
    static QList<int> Tags(const quint8* record, int d);
    // The tag a window of this sum votes for, or 0.
    static int TagOfWindow(int sum);
};
