#include "RobiLap_Link.h"

#include "Base_Decoder.h"
#include "Core_TextIds.h"
#include "Platform_Clock.h"

#include <QElapsedTimer>

TRobiLap_Link::TRobiLap_Link(TBase_Decoder& decoder, int answerTimeoutMs, TSender send)
    : FDecoder(decoder), FAnswerTimeoutMs(answerTimeoutMs), FSend(std::move(send)) {}

void TRobiLap_Link::Receive(const QByteArray& bytes) {
    std::vector<TDecoderPassing> passings;
    int dropped = 0;
    {
        QMutexLocker lock(&FLock);
        // Stamped before counted: a count that shows the bytes shows their stamp taken.
        const qint64 now = TClock::Current().SteadyMs();
        if (FReceivedBytes > 0 && now - FLastReceived >= kRestartPauseMs) {
            FRestartPossible = true;
            FSilentFromMs = FLastReceived;
        }
        FLastReceived = now;
        FReceivedBytes += bytes.size();
        FRxBuffer.Append(bytes);
        FArrivals.emplace_back(FReceivedBytes.load(), FLastReceived.load());
        if (FArrivals.size() > kMaxArrivals)
            FArrivals.pop_front();
        dropped = ParseHeld(passings, false);
    }
    CountDrops(dropped);
    for (const TDecoderPassing& passing : passings)
        FDecoder.HandOverPassing(passing);
}

int TRobiLap_Link::ParseHeld(std::vector<TDecoderPassing>& passings, bool lineQuiet) {
    FPending = &passings;
    const TRobiLap_Protocol::TResult result = TRobiLap_Protocol::Cut(FRxBuffer, *this, FInStep, lineQuiet);
    FPending = nullptr;
    FFramesSeen += quint32(result.Handled);
    int dropped = result.Dropped;
    if (FRxBuffer.Count() > kMaxBuffered) {
        FInStep = false;
        dropped += FRxBuffer.Count() - kMaxBuffered;
        FRxBuffer.Cap(kMaxBuffered);
    }
    // Pieces whose bytes are all gone tell nothing more.
    const qint64 front = FReceivedBytes - FRxBuffer.Count();
    while (!FArrivals.empty() && FArrivals.front().first <= front)
        FArrivals.pop_front();
    return dropped;
}

qint64 TRobiLap_Link::FrontArrival(int frameLength) const {
    const qint64 last = FReceivedBytes - FRxBuffer.Count() + frameLength - 1;
    for (const auto& [end, steady] : FArrivals)
        if (end > last)
            return steady;
    return TClock::Current().SteadyMs();
}

void TRobiLap_Link::ClearBuffer() {
    std::vector<TDecoderPassing> passings;
    int dropped = 0;
    {
        QMutexLocker lock(&FLock);
        // Nothing more comes on this transport: a frame it left whole is taken.
        dropped = ParseHeld(passings, true);
        dropped += FRxBuffer.Count();
        FRxBuffer.Clear();
        FArrivals.clear();
        FInStep = false;
        // A lost transport may have been a restarted device with a new clock.
        FHaveClockReference = false;
    }
    CountDrops(dropped);
    for (const TDecoderPassing& passing : passings)
        FDecoder.HandOverPassing(passing);
}

int TRobiLap_Link::Buffered() const {
    QMutexLocker lock(&FLock);
    return FRxBuffer.Count();
}

bool TRobiLap_Link::Synchronise(const TWait& wait) {
    FDecoder.SetSynchronised(false);
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < kSyncLimitMs && !FDecoder.Terminated()) {
        const qint64 before = FReceivedBytes;
        wait(kQuietMs);
        std::vector<TDecoderPassing> passings;
        int dropped = 0;
        {
            QMutexLocker lock(&FLock);
            if (FReceivedBytes != before)
                continue;
            dropped = ParseHeld(passings, true);
            FDecoder.SetSynchronised(true);
        }
        CountDrops(dropped);
        for (const TDecoderPassing& passing : passings)
            FDecoder.HandOverPassing(passing);
        return true;
    }
    return false;
}

void TRobiLap_Link::CountDrops(int dropped) {
    if (dropped <= 0)
        return;
    const qint64 total = FDroppedBytes += dropped;
    // The first drop at once, then the totals at most once a period while drops go on; the rest
    // when the device is lost or stops (LogDrops).
    QMutexLocker lock(&FDropLogLock);
    const qint64 now = TClock::Current().SteadyMs();
    if (FLoggedDropped == 0 || now - FLastDropLogMs >= kDropLogPeriodMs) {
        FLastDropLogMs = now;
        FLoggedDropped = total;
        WriteDrops(total);
    }
}

void TRobiLap_Link::LogDrops() {
    QMutexLocker lock(&FDropLogLock);
    const qint64 total = FDroppedBytes;
    if (total <= FLoggedDropped)
        return;
    FLastDropLogMs = TClock::Current().SteadyMs();
    FLoggedDropped = total;
    WriteDrops(total);
}

void TRobiLap_Link::WriteDrops(qint64 dropped) {
    FDecoder.Host().LogError(QStringLiteral("%1: %2 received bytes dropped that belong to no frame with a good CRC "
                                            "(%3 frames taken)")
                                 .arg(FDecoder.GetDecoderName())
                                 .arg(dropped)
                                 .arg(FFramesSeen.load()));
}

void TRobiLap_Link::OnAnswer(quint8 code, quint8 flag) {
    FDecoder.MarkHeard(FrontArrival(TRobiLap_Protocol::kLenAnswer));
    if (code == TRobiLap_Protocol::kAnswerStatus) {
        FStatusAnswered = true;
        FAnswerDeadline = 0;
        if (flag != 0)
            FDecoder.Notify(TDecoderHost::nkWarning, TBase_Decoder::kTitle, QStringLiteral("Status Flag <> 0 !"), 0);
    } else if (code == TRobiLap_Protocol::kAnswerResetTime) {
        if (flag != 0) {
            // The device keeps its clock: the heat's times are taken from it, none is dropped.
            FDecoder.KeepClockAtReset();
            FDecoder.Notify(TDecoderHost::nkWarning, TBase_Decoder::kTitle,
                            QStringLiteral("Could not Reset Time of Decoder for Groupstart !"), 0);
        } else {
            // Only now does the device count from zero: a passing sent before this answer still
            // carries a time of the old clock and was taken on the old base.
            FDecoder.DropTimeBase();
            SetClockReference(0);
        }
    }
}

void TRobiLap_Link::SetClockReference(qint64 deviceMs) {
    FHaveClockReference = true;
    FReferenceDeviceMs = deviceMs;
    FReferenceSteadyMs = TClock::Current().SteadyMs();
    FLatestDeviceMs = deviceMs;
}

void TRobiLap_Link::TakeClockTime(qint64 deviceMs) {
    FRestartPossible = false;
    if (!FHaveClockReference) {
        SetClockReference(deviceMs);
        return;
    }
    const qint64 now = TClock::Current().SteadyMs();
    const qint64 latestPossible = FReferenceDeviceMs + (now - FReferenceSteadyMs);
    if (deviceMs < FLatestDeviceMs - kClockFitMs || deviceMs > latestPossible + kClockFitMs) {
        // A frame the stream confirmed with a time off the clock: the device runs on another one.
        SetClockReference(deviceMs);
        return;
    }
    // A time that arrives late tells nothing of the device's clock now: the estimate only moves on.
    FReferenceDeviceMs = qMax(latestPossible, deviceMs);
    FReferenceSteadyMs = now;
    FLatestDeviceMs = qMax(FLatestDeviceMs, deviceMs);
}

TRobiLap_FrameHandler::TClockFit TRobiLap_Link::FitClock(quint32 timeMs) const {
    if (!FHaveClockReference)
        return TClockFit::Unknown;
    // No later than the device's clock can be now, no earlier than its latest time: data held back
    // on the way arrives with times between the two.
    const qint64 now = TClock::Current().SteadyMs();
    const qint64 latestPossible = FReferenceDeviceMs + (now - FReferenceSteadyMs);
    const qint64 t = qint64(timeMs);
    if (t >= FLatestDeviceMs - kClockFitMs && t <= latestPossible + kClockFitMs)
        return TClockFit::Fits;
    // The first passing after a pause may be on a clock that started again in it.
    if (FRestartPossible && t <= now - FSilentFromMs + kClockFitMs)
        return TClockFit::Fits;
    return TClockFit::Off;
}

void TRobiLap_Link::OnIdentification(quint16 decoderId) {
    FLastHeartbeat = TClock::Current().SteadyMs();
    FDecoder.MarkHeard(FrontArrival(TRobiLap_Protocol::kLenIdentification));
    // A reconnect resets the decoder (offline, id 0) behind the link's back: identified alone is
    // not enough to stay quiet.
    if (FIdentified.exchange(true) && FDecoder.Online())
        return;
    FDecoder.SetDecoderId(decoderId);
    FDecoder.SetOnline(true);
    FDecoder.DoStatusChange();
}

void TRobiLap_Link::OnPassing(quint32 transponder, quint32 timeMs, quint8 hits, quint8 strength) {
    TakeClockTime(timeMs);
    TDecoderPassing passing;
    passing.Source = 2;
    passing.SeqNr = FPassingCounter.fetch_add(1);
    passing.TxNr = QString::number(transponder);
    passing.Time = FDecoder.RelativeTime(qint64(timeMs), FrontArrival(TRobiLap_Protocol::kLenPassing));
    passing.Hits = hits;
    passing.Strength = strength;
    if (FPending)
        FPending->push_back(passing);
}

bool TRobiLap_Link::SendStatusRequest() {
    FStatusAnswered = false;
    // The answer time runs from the moment of the request: taken before the request can reach
    // the device (and its answer come back).
    FAnswerDeadline = TClock::Current().SteadyMs() + FAnswerTimeoutMs;
    const bool sent = FSend(TRobiLap_Protocol::Command(TRobiLap_Protocol::kCmdStatus));
    return sent;
}

bool TRobiLap_Link::SendResetTime() {
    return FSend(TRobiLap_Protocol::Command(TRobiLap_Protocol::kCmdResetTime));
}

void TRobiLap_Link::MarkOffline(bool portLost) {
    FIdentified = false;
    FAnswerDeadline = 0;
    if (FDecoder.Online()) {
        if (portLost)
            FDecoder.SetOnline(false);
        else
            FDecoder.MarkSilent();
        FDecoder.DoStatusChange();
    }
}

void TRobiLap_Link::CancelAnswer() {
    FAnswerDeadline = 0;
}

void TRobiLap_Link::StartTicking(qint64 now) {
    FLastStatusTurn = now;
}

bool TRobiLap_Link::Tick(qint64 now) {
    const bool offline = Turn(now);
    FLastTick = now;
    return offline;
}

qint64 TRobiLap_Link::NextTickDue() const {
    const qint64 statusTurn = FLastStatusTurn + kStatusPeriodMs + 1;
    const qint64 deadline = FAnswerDeadline;
    return deadline != 0 && !FStatusAnswered ? qMin(deadline, statusTurn) : statusTurn;
}

bool TRobiLap_Link::Turn(qint64 now) {
    const qint64 deadline = FAnswerDeadline;
    if (deadline != 0 && now >= deadline && !FStatusAnswered) {
        FAnswerDeadline = 0;
        FDecoder.Notify(TDecoderHost::nkError, TBase_Decoder::kTitle,
                        FDecoder.Host().Text(TextId::kDecoderStatusTimeout), 5000);
    }
    if (now - FLastStatusTurn <= kStatusPeriodMs)
        return false;
    FLastStatusTurn = now;
    if (!FDecoder.Online())
        return true;
    if (now - FLastHeartbeat > kHeartbeatMs) {
        // The frames that came meanwhile may still wait in a buffer (the program itself may not
        // have run).
        FDecoder.TakeBuffered();
        if (now - FLastHeartbeat > kHeartbeatMs) {
            MarkOffline(false);
            return false;
        }
    }
    const quint8 state = FDecoder.Host().HeatState();
    if (state == 3 || state == 5)
        SendStatusRequest();
    return false;
}

bool TRobiLap_Link::Probe(const TWait& wait, int timeoutMs) {
    const quint32 before = FFramesSeen;
    if (!FSend(TRobiLap_Protocol::Command(TRobiLap_Protocol::kCmdStatus)))
        return false;
    QElapsedTimer limit;
    limit.start();
    // An answer found after stray bytes shows the device as well as one taken: the frames that
    // confirm it may come only with the next heartbeat.
    const auto answered = [this] {
        QMutexLocker lock(&FLock);
        return TRobiLap_Protocol::HoldsAnswer(FRxBuffer, TRobiLap_Protocol::kAnswerStatus);
    };
    while (FFramesSeen == before && !answered()) {
        if (limit.elapsed() >= timeoutMs || FDecoder.Terminated())
            return false;
        wait(20);
    }
    return true;
}
