#pragma once
// What both RobiLap decoders share over their different transports: the receive buffer and its
// synchronisation, the handling of each frame, the passing counter, the status requests every
// 6 s while no heat runs with their answer time-out, and the heartbeat that tells a silent
// decoder. Every byte is parsed as it arrives, whatever the link's state: a new transport, a lost
// one and line noise only put the stream out of step, where frames are found by their CRC; the
// synchronisation only tells that the line fell quiet. Bytes that belong to no frame are counted
// and logged.
// Threads: Receive on the receiving thread, Synchronise on the window thread or the decoder
// thread, Tick on the decoder thread; the buffer is guarded, and passings are handed over outside
// the guard.

#include "ByteBuffer.h"
#include "RobiLap_Protocol.h"

#include <QMutex>
#include <atomic>
#include <deque>
#include <functional>
#include <vector>

class TBase_Decoder;
struct TDecoderPassing;

class TRobiLap_Link : private TRobiLap_FrameHandler {
public:
    static constexpr int kStatusPeriodMs = 6000;
    static constexpr int kHeartbeatMs = 7500;
    static constexpr int kQuietMs = 250;
    static constexpr int kSyncLimitMs = 5000;
    static constexpr int kMaxBuffered = 64 * 1024;
    // A passing found amid line noise counts when its time lies within this margin between the
    // device's latest time and the latest its clock can show now (its last times, or a confirmed
    // clock reset, and the time passed since).
    static constexpr qint64 kClockFitMs = 10000;
    // A pause of the line this long may have been a power cut: the device's clock may have started
    // again meanwhile.
    static constexpr qint64 kRestartPauseMs = 1000;

    using TSender = std::function<bool(const QByteArray& frame)>;
    using TWait = std::function<void(int ms)>;

    TRobiLap_Link(TBase_Decoder& decoder, int answerTimeoutMs, TSender send);

    // Bytes from the transport, parsed at once; the moment they came is that of their frames.
    void Receive(const QByteArray& bytes);
    // The transport was lost or closed: what it left held is settled as on a quiet line and the
    // rest dropped; the stream starts out of step on the next bytes.
    void ClearBuffer();
    // Waits, for at most 5 s, for the line to fall quiet for 250 ms; then what is held is settled
    // as on a quiet line (see TRobiLap_Protocol::Cut): unless a good frame stays held for the bytes
    // that confirm it, the next byte starts a frame. False when it never fell quiet.
    bool Synchronise(const TWait& wait);
    // One turn of the decoder thread's loop at steady time now: the answer time-out, and every 6 s
    // the heartbeat check (a decoder that sent no identification for 7.5 s goes offline) or the
    // status request. True when a 6 s turn found the decoder offline.
    bool Tick(qint64 now);
    // Asks the device for its status and waits up to timeoutMs for any good frame, or a status
    // answer held for its confirmation, so that a quiet line with nothing on it does not pass for
    // a decoder.
    bool Probe(const TWait& wait, int timeoutMs);
    bool SendStatusRequest();
    bool SendResetTime();
    // The decoder went offline (a lost transport, or silence with the port open, which keeps the
    // device's clock): the next identification frame brings it back.
    void MarkOffline(bool portLost = true);
    // No status answer is awaited any more (the transport was closed).
    void CancelAnswer();
    void StartTicking(qint64 now);

    bool Identified() const { return FIdentified; }
    bool StatusAnswered() const { return FStatusAnswered; }
    quint32 PassingCounter() const { return FPassingCounter; }
    qint64 LastHeartbeat() const { return FLastHeartbeat; }
    // The steady time bytes last came from the transport; 0 before any.
    qint64 LastReceived() const { return FLastReceived; }
    // The steady time of the last turn that Tick finished.
    qint64 LastTick() const { return FLastTick; }
    // The steady time by which Tick has work again: the answer time-out or the next 6 s turn.
    // Decoder thread.
    qint64 NextTickDue() const;
    int Buffered() const;
    // Bytes taken from the transport, each stamped with its arrival. Any thread.
    qint64 ReceivedBytes() const { return FReceivedBytes; }
    // Received bytes dropped because they belong to no frame taken, and the frames taken.
    qint64 DroppedBytes() const { return FDroppedBytes; }
    quint32 FramesSeen() const { return FFramesSeen; }
    // Logs the drop totals when bytes were dropped since the last line; the device classes call it
    // when the device is lost or stopped. Any thread.
    void LogDrops();

    // Drops are logged at once, then at most this often while they go on, with the totals.
    static constexpr qint64 kDropLogPeriodMs = 60000;

private:
    void OnAnswer(quint8 code, quint8 flag) override;
    void OnIdentification(quint16 decoderId) override;
    void OnPassing(quint32 transponder, quint32 timeMs, quint8 hits, quint8 strength) override;
    TClockFit FitClock(quint32 timeMs) const override;
    // A confirmed clock reset (or the first time after a lost transport) sets the clock; the time of
    // a passing taken moves it on.
    void SetClockReference(qint64 deviceMs);
    void TakeClockTime(qint64 deviceMs);
    bool Turn(qint64 now); // Tick's work
    // Parses the held bytes and caps them; under FLock. Returns the bytes dropped.
    int ParseHeld(std::vector<TDecoderPassing>& passings, bool lineQuiet);
    // Adds bytes dropped and writes the log line when due; outside FLock.
    void CountDrops(int dropped);
    void WriteDrops(qint64 dropped);

    TBase_Decoder& FDecoder;
    const int FAnswerTimeoutMs;
    TSender FSend;
    mutable QMutex FLock;
    TByteBuffer FRxBuffer;
    bool FInStep = false; // under FLock; see TRobiLap_Protocol::Parse
    // The latest device time the clock can show at a steady time, and the latest device time taken;
    // under FLock; none before the first passing or reset.
    bool FHaveClockReference = false;
    qint64 FReferenceDeviceMs = 0;
    qint64 FReferenceSteadyMs = 0;
    qint64 FLatestDeviceMs = 0;
    // The line paused after SilentFrom (its last byte then) and no passing was taken since: the
    // device may be back from a power cut on a clock started again, which reads no more than the
    // time since. Under FLock.
    bool FRestartPossible = false;
    qint64 FSilentFromMs = 0;
    std::vector<TDecoderPassing>* FPending = nullptr; // while parsing, under FLock
    // When the held bytes came, under FLock: per piece received, the stream position after it and
    // the steady time. A frame held for its confirmation is timed by its last byte's arrival.
    std::deque<std::pair<qint64, qint64>> FArrivals;
    static constexpr size_t kMaxArrivals = 4096;
    qint64 FrontArrival(int frameLength) const; // under FLock: of the frame at the buffer's front
    std::atomic<bool> FIdentified{false};
    std::atomic<bool> FStatusAnswered{false};
    std::atomic<quint32> FPassingCounter{1};
    std::atomic<qint64> FLastHeartbeat{0};
    std::atomic<qint64> FLastReceived{0};
    std::atomic<qint64> FAnswerDeadline{0}; // 0: no answer awaited
    std::atomic<quint32> FFramesSeen{0};
    std::atomic<qint64> FReceivedBytes{0};
    std::atomic<qint64> FDroppedBytes{0};
    std::atomic<qint64> FLastTick{0};
    QMutex FDropLogLock;
    qint64 FLoggedDropped = 0; // under FDropLogLock
    qint64 FLastDropLogMs = 0; // under FDropLogLock
    qint64 FLastStatusTurn = 0;
};
