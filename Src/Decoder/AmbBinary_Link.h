#pragma once
// What the AMB binary-record decoders (AMBrc3, AMBrc4; TCP and serial) share: cutting the
// records from the receive stream and handling them: passings to the race logic, status and time
// records as signs of life (the time record also gives the time base), the device's error record
// as a notice. Every record that parsed marks the decoder alive. Records that fail the length
// or CRC check are dropped, counted and logged; the director is told once when most are dropped.
// The time request goes out at the start, at each heat start and as soon as a lost transport is
// back: the answer relates the device's clock, which may be a new one, before a passing that
// waited on its way can.
// Threads: the receiving thread (decoder thread on TCP, port thread on serial); passings are
// handed over after parsing, outside any guard.

#include "AmbBinary_Protocol.h"
#include "ByteBuffer.h"

#include <QMutex>
#include <atomic>
#include <functional>
#include <vector>

class TBase_Decoder;
struct TDecoderPassing;

class TAmbBinary_Link : private TAmbBinary_RecordHandler {
public:
    using TSender = std::function<bool(const QByteArray& bytes)>;

    TAmbBinary_Link(TBase_Decoder& decoder, TSender send);

    // Asks the device for its time.
    bool RequestTime();

    // Parses a buffer the transport keeps (TCP).
    void Process(TByteBuffer& buffer);
    // Appends to the link's own buffer and parses it (serial).
    void Receive(const QByteArray& bytes);
    void ClearBuffer();
    int Dropped() const { return FDropped; }
    int Handled() const { return FHandled; }
    // Logs the totals when records were dropped since the last line; the device classes call it
    // when the device stops. Any thread.
    void LogDrops();

    // Records seen before the share of dropped ones is judged.
    static constexpr int kJudgeAfter = 20;
    // Dropped records are logged at most this often while they go on, with the totals so far.
    static constexpr qint64 kLogPeriodMs = 60000;

private:
    void OnRecord(TDataRecord& record) override;
    void HandOver(std::vector<TDecoderPassing>& passings);
    // Adds the result of one parse; logs new drops and tells the director once when most
    // records of the device are dropped. Outside the buffer guard.
    void Count(const TAmbBinary_Protocol::TResult& result);
    void WriteDrops(int dropped, int handled);

    TBase_Decoder& FDecoder;
    TSender FSend;
    QMutex FLock;
    TByteBuffer FRxBuffer;
    std::vector<TDecoderPassing>* FPending = nullptr; // while parsing
    qint64 FArrivalMs = 0;                            // when the bytes being parsed came in
    std::atomic<int> FDropped{0};
    std::atomic<int> FHandled{0};
    QMutex FLogLock;
    int FLoggedDropped = 0; // under FLogLock
    qint64 FLastLogMs = 0;  // under FLogLock
    std::atomic<bool> FToldDirector{false};
};
