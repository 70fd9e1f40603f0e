#include "Base_Decoder.h"

#include "Conversions.h"
#include "Core_TextIds.h"
#include "Decoder.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

namespace {
struct TCrc16Table {
    quint16 T[256];
    constexpr TCrc16Table() : T{} {
        for (int i = 0; i < 256; ++i) {
            quint16 crc = quint16(i << 8);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
            T[i] = crc;
        }
    }
};
constexpr TCrc16Table kCrc16;
constexpr quint32 kMaxRelative = 0xFFFFFFFFu;

QString HeldBeforeResetLine(qint64 time) {
    return QStringLiteral("held device time %1 lies before the clock reset of the heat start: stays uncounted")
        .arg(time);
}

} // namespace

const QString TBase_Decoder::kTitle = QStringLiteral("Decoder Manager");

TBase_Decoder::TBase_Decoder(TDecoderHost& host) : FHost(host) {}

TBase_Decoder::~TBase_Decoder() {
    // The owner stops the thread before; this only guards against a thread left running.
    Stop();
}

void TBase_Decoder::run() {
    try {
        Execute();
    } catch (...) {
        // A fault inside a device loop ends the loop, never the program.
    }
}

void TBase_Decoder::Stop() {
    requestInterruption();
    WakeRest();
    FHandOver.Cancel();
    if (isRunning())
        wait();
}

void TBase_Decoder::Abort() {
    FAborted = true;
    requestInterruption();
    WakeRest();
    FHandOver.Cancel();
}

void TBase_Decoder::WakeRest() {
    // Taking the lock orders this after a Rest that has checked Terminated and waits.
    { std::lock_guard lock(FRestLock); }
    FRestWake.notify_all();
}

void TBase_Decoder::Rest(int ms) {
    {
        std::unique_lock lock(FRestLock);
        FRestWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FNudged || Terminated(); });
        FNudged = false;
    }
    MarkRan();
}

void TBase_Decoder::Nudge() {
    {
        std::lock_guard lock(FRestLock);
        FNudged = true;
    }
    FRestWake.notify_all();
}

void TBase_Decoder::MarkRan() {
    QMutexLocker lock(&FTimeLock);
    FClock.MarkRan(TClock::Current().SteadyMs());
}

bool TBase_Decoder::OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void TBase_Decoder::SetOnline(bool online) {
    if (!online) {
        QMutexLocker lock(&FTimeLock);
        FClockSuspect = FClockSuspect || FOnline;
    }
    FOnline = online;
}

void TBase_Decoder::SetConnected(bool connected) {
    // The moment of the opening is taken before the connection shows: what a thread sends once it
    // sees the port open arrives after it, however late this thread gets on.
    const qint64 now = TClock::Current().SteadyMs();
    QMutexLocker lock(&FTimeLock);
    const bool was = FConnected.exchange(connected);
    if (!connected) {
        FPortLost = FPortLost || was;
        FOpeningRead = false;
        return;
    }
    if (was)
        return;
    FPortLost = false;
    FClockSuspect = false;
    // The port thread read what came with the opening before it was told here: that batch was
    // taken from its arrival already.
    if (std::exchange(FOpeningRead, false))
        return;
    FClock.MarkSuspect(now);
}

QString TBase_Decoder::CommLogFolder() const {
    return QStringLiteral("Logfile\\") + MakeFileName(GetDecoderName()) + QStringLiteral("\\");
}

void TBase_Decoder::ResetState() {
    FDecoderID = 0;
    {
        QMutexLocker lock(&FTimeLock);
        FTimeBase = 0;
        FBaseFixed = false;
        FTimeBaseTaken = TClock::Current().Now();
        ForgetDeviceTimes();
        FVerdicts.clear();
    }
    FLastHeard = TClock::Current().SteadyMs();
    FConnected = false;
    FSynchronised = false;
    FReportOffline = true;
    FOnline = false;
    DoStatusChange();
    FCommLog = FHost.CreateCommLog(CommLogFolder());
}

bool TBase_Decoder::Reconnect() {
    try {
        if (!SettingsChanged())
            return true;
        ResetState();
        // A failure is told once: the silence after it makes no offline notice of its own.
        const auto fail = [this](int textId) {
            SkipOfflineNotice();
            Notify(TDecoderHost::nkError, kTitle, FHost.Text(textId), 10000);
            return true;
        };
        if (!Disconnect())
            return fail(TextId::kDecoderDisconnectFailed);
        if (!Connect())
            return fail(TextId::kDecoderSerialOpenFailed);
        if (!InitDecoder())
            return fail(TextId::kDecoderNoActive);
        return true;
    } catch (...) {
        return false;
    }
}

qint64 TBase_Decoder::PassingTime(qint64 t) const {
    return t - FTimeBase;
}

TBase_Decoder::TRelation TBase_Decoder::Relate(qint64 t, quint8 state, qint64 now) {
    TRelation r;
    const qint64 baseBefore = FTimeBase;
    if (HasDeviceClock()) {
        if (FPortLost && !FOpeningRead) {
            // Read on a port opened again before its opening was told: what came with the opening,
            // which opened at the latest as it arrived.
            FOpeningRead = true;
            FClockSuspect = false;
            FClock.MarkSuspect(now);
        } else if (FClockSuspect && FOnline) {
            // The device was away and has announced itself again.
            FClockSuspect = false;
            FClock.MarkSuspect();
        }
        r.Clock = FClock.Offer(t, now);
    }
    const TDecoder_Clock::TResult& c = r.Clock;
    if (c.Changed) {
        FTimeBase += c.Shift;
        FBaseFixed = true;
        FTimeBaseTaken = TClock::Current().Now();
    }
    if (c.SetBase) {
        // The device time of the heat's zero: 0 as well, when the clock started right there.
        FTimeBase = c.Base;
        FBaseFixed = true;
        FTimeBaseTaken = TClock::Current().Now();
    }
    const quint32 generation = FClockGeneration->load();
    for (const TDecoder_Clock::TDecision& d : c.Decided) {
        const qint64 relative = d.Time - ((d.NewClock || !c.Changed) ? FTimeBase : baseBefore);
        if (d.Counts && relative > 0 && relative <= qint64(kMaxRelative))
            FRecounts.push_back({d.HoldId, quint32(relative), generation});
        else
            FHeldPassings.erase(d.HoldId);
    }
    if (c.BeforeReset || c.Doubtful) {
        r.Stale = true;
        r.HoldId = c.HoldId;
        return r;
    }
    if (!FBaseFixed && FTimeBase < 0) {
        r.Negative = true;
    } else {
        const qint64 relative = PassingTime(t);
        if (relative > 0)
            r.Result = relative <= qint64(kMaxRelative) ? quint32(relative) : 0;
        else
            r.NotAfter = true;
    }
    if (state == 3 || state == 5)
        TakeBaseIfNone(t);
    return r;
}

quint32 TBase_Decoder::RelativeTime(qint64 t, std::optional<qint64> arrivalMs) {
    const quint8 state = FHost.HeatState();
    const qint64 now = TClock::Current().SteadyMs();
    TRelation r;
    {
        QMutexLocker lock(&FTimeLock);
        r = Relate(t, state, arrivalMs ? std::min(*arrivalMs, now) : now);
        FVerdicts.push_back({r.Result, r.Stale, r.HoldId, FClockGeneration->load()});
        while (FVerdicts.size() > kMaxVerdicts)
            FVerdicts.pop_front();
    }
    Report(t, r);
    if (r.Negative)
        Notify(TDecoderHost::nkWarning, kTitle, FHost.Text(TextId::kDecoderNegativeTimeBase), 10000);
    if (r.NotAfter && state == 0) {
        // Posted for every such passing; one open notice is enough.
        NotifyOnce(TDecoderHost::nkWarning, FHost.Text(TextId::kDecoderTimeNotAfterBase));
    }
    return r.Stale ? 0 : r.Result;
}

void TBase_Decoder::NoteDeviceTime(qint64 t, std::optional<qint64> arrivalMs) {
    const quint8 state = FHost.HeatState();
    const qint64 now = TClock::Current().SteadyMs();
    TRelation r;
    {
        QMutexLocker lock(&FTimeLock);
        r = Relate(t, state, arrivalMs ? std::min(*arrivalMs, now) : now);
    }
    Report(t, r);
}

void TBase_Decoder::Report(qint64 t, const TRelation& r) {
    const TDecoder_Clock::TResult& c = r.Clock;
    const QString time = QString::number(t);
    if (c.BeforeReset)
        LogLine(
            QStringLiteral("device time %1 lies before the clock reset of the heat start: stored uncounted").arg(time));
    if (c.EitherClock)
        LogLine(QStringLiteral("device time %1 fits both the clock that the heat start reset and the one before it: "
                               "stored uncounted until its next times tell")
                    .arg(time));
    else if (c.Doubtful)
        LogLine(QStringLiteral("device time %1 does not fit the device's clock: stored uncounted until its next times "
                               "tell")
                    .arg(time));
    bool badTime = false;
    for (const TDecoder_Clock::TDecision& d : c.Decided) {
        if (d.AtReset) {
            LogLine(d.Counts
                        ? QStringLiteral("held device time %1 counts: it is of the clock that the heat start reset")
                              .arg(d.Time)
                        : HeldBeforeResetLine(d.Time));
        } else if (d.Counts) {
            LogLine(QStringLiteral("held device time %1 counts: %2")
                        .arg(d.Time)
                        .arg(d.NewClock ? QStringLiteral("the first on the device's new clock")
                                        : QStringLiteral("it arrived late on the device's clock")));
        } else {
            badTime = true;
            LogLine(QStringLiteral("held device time %1 fits no clock of the device (a bad frame): stays uncounted")
                        .arg(d.Time));
        }
    }
    if (c.ResetTook)
        LogLine(QStringLiteral("device time %1 is the first on the clock that the heat start reset").arg(time));
    if (c.Changed) {
        LogLine(QStringLiteral("device time %1 goes on from a new clock of the device: the heat's times go on through "
                               "the PC's clock")
                    .arg(time));
        ReportClockWentBack();
    }
    if (c.ResetIgnored) {
        LogLine(QStringLiteral("the device kept its clock through the reset of the heat start: the heat's times are "
                               "taken from its clock"));
        Notify(TDecoderHost::nkWarning, kTitle,
               SafeFormat(FHost.Text(TextId::kDecoderClockNotReset), {GetDecoderName()}), 0);
    }
    if (badTime)
        NotifyOnce(TDecoderHost::nkWarning, SafeFormat(FHost.Text(TextId::kDecoderBadTimeIgnored), {GetDecoderName()}));
}

void TBase_Decoder::LogLine(const QString& text) {
    FHost.Log(GetDecoderName() + QStringLiteral(": ") + text);
    LogData(text.toUtf8(), 0, TDecoderHost::lkInfo);
}

void TBase_Decoder::MarkHeatStart() {
    QMutexLocker lock(&FTimeLock);
    const qint64 now = TClock::Current().SteadyMs();
    FClockGeneration->fetch_add(1);
    if (ResetsDeviceClock()) {
        FClock.MarkHeatStart(now);
        return;
    }
    // No reset follows: the heat's zero is the device's time now, read from its clock's relation
    // to the PC's, or from its first time when it was not heard yet.
    qint64 base = now;
    bool known = true;
    if (HasDeviceClock()) {
        FClock.MarkHeatStart(now);
        // Without a reset pending nothing is held between two clocks; should it be, it stays uncounted.
        std::vector<TDecoder_Clock::TDecision> before;
        known = FClock.ResetRefused(base, before);
        for (const TDecoder_Clock::TDecision& d : before)
            FHeldPassings.erase(d.HoldId);
    }
    FTimeBase = known ? base : 0;
    FBaseFixed = known;
    FTimeBaseTaken = TClock::Current().Now();
}

void TBase_Decoder::BeginClockReset() {
    if (!ResetsDeviceClock())
        return;
    QMutexLocker lock(&FTimeLock);
    if (FClock.BeginReset(TClock::Current().SteadyMs()))
        FClockGeneration->fetch_add(1);
}

bool TBase_Decoder::ClockResetPending() const {
    QMutexLocker lock(&FTimeLock);
    return FClock.ResetPending();
}

void TBase_Decoder::ReportClockWentBack() {
    Notify(TDecoderHost::nkWarning, kTitle, SafeFormat(FHost.Text(TextId::kDecoderClockWentBack), {GetDecoderName()}),
           0);
}

void TBase_Decoder::ForgetDeviceTimes() {
    FClock.Forget();
    FClockSuspect = false;
    FPortLost = false;
    FOpeningRead = false;
    FRecounts.clear();
    FHeldPassings.clear();
}

void TBase_Decoder::TakeBaseIfNone(qint64 t) {
    if (!FBaseFixed && FTimeBase == 0) {
        FTimeBaseTaken = TClock::Current().Now();
        FTimeBase = t;
    }
}

void TBase_Decoder::SetTimeBase(qint64 t) {
    QMutexLocker lock(&FTimeLock);
    TakeBaseIfNone(t);
}

void TBase_Decoder::DropTimeBase() {
    std::vector<TDecoder_Clock::TDecision> dropped;
    {
        QMutexLocker lock(&FTimeLock);
        qint64 base = 0;
        const bool known = HasDeviceClock() && FClock.ResetConfirmed(TClock::Current().SteadyMs(), base, dropped);
        // A known base holds whatever its value; without one the next passing while no heat
        // runs takes it.
        FTimeBase = base;
        FBaseFixed = known;
        FTimeBaseTaken = TClock::Current().Now();
        for (const TDecoder_Clock::TDecision& d : dropped)
            FHeldPassings.erase(d.HoldId);
    }
    for (const TDecoder_Clock::TDecision& d : dropped)
        LogLine(QStringLiteral("held device time %1 is of the clock before the reset: stays uncounted").arg(d.Time));
}

void TBase_Decoder::KeepClockAtReset() {
    std::vector<TDecoder_Clock::TDecision> before;
    {
        QMutexLocker lock(&FTimeLock);
        qint64 base = 0;
        if (FClock.ResetRefused(base, before)) {
            FTimeBase = base;
            FBaseFixed = true;
            FTimeBaseTaken = TClock::Current().Now();
        }
        for (const TDecoder_Clock::TDecision& d : before)
            FHeldPassings.erase(d.HoldId);
    }
    for (const TDecoder_Clock::TDecision& d : before)
        LogLine(HeldBeforeResetLine(d.Time));
    LogLine(QStringLiteral("the device refused the clock reset of the heat start: the heat's times are taken from its "
                           "clock"));
}

qint64 TBase_Decoder::TimeBase() const {
    QMutexLocker lock(&FTimeLock);
    return FTimeBase;
}

QDateTime TBase_Decoder::TimeBaseTaken() const {
    QMutexLocker lock(&FTimeLock);
    return FTimeBaseTaken;
}

quint16 TBase_Decoder::Crc16Bytes(const quint8* bytes, int highestIndex) {
    quint16 crc = 0xFFFF;
    for (int i = 0; i <= highestIndex; ++i)
        crc = quint16(kCrc16.T[crc >> 8] ^ ((crc & 0xFF) << 8) ^ bytes[i]);
    return crc;
}

quint16 TBase_Decoder::Crc16Str(const QByteArray& text) {
    return Crc16Bytes(reinterpret_cast<const quint8*>(text.constData()), int(text.size()) - 1);
}

quint8 TBase_Decoder::GetByte(const QByteArray& bytes, int pos) {
    if (pos < 0 || pos + 1 > bytes.size())
        return 0;
    return quint8(bytes[pos]);
}

quint16 TBase_Decoder::GetWord(const QByteArray& bytes, int pos) {
    if (pos < 0 || pos + 2 > bytes.size())
        return 0;
    return quint16(quint8(bytes[pos]) | (quint8(bytes[pos + 1]) << 8));
}

quint32 TBase_Decoder::GetDWord(const QByteArray& bytes, int pos) {
    if (pos < 0 || pos + 4 > bytes.size())
        return 0;
    return quint32(GetWord(bytes, pos)) | (quint32(GetWord(bytes, pos + 2)) << 16);
}

void TBase_Decoder::AddStatusValue(quint16 value) {
    QMutexLocker lock(&FStatusLock);
    if (FStatusValues.size() >= size_t(kStatusValueCapacity))
        FStatusValues.pop_front();
    FStatusValues.push_back(value);
}

std::deque<quint16> TBase_Decoder::StatusValues() const {
    QMutexLocker lock(&FStatusLock);
    return FStatusValues;
}

void TBase_Decoder::MarkAlive() {
    FLastHeard = TClock::Current().SteadyMs();
    {
        QMutexLocker lock(&FTimeLock);
        FClock.MarkHeard(FLastHeard);
    }
    if (!FOnline) {
        FReportOffline = true;
        FOnline = true;
        DoStatusChange();
    }
}

qint64 TBase_Decoder::WatchdogFromMs() const {
    return std::min(TClock::Current().SteadyMs(), LastHeardMs());
}

void TBase_Decoder::CheckWatchdog() {
    MarkRan();
    if (!Config || !Config->WatchDog || !SilenceMeansOffline())
        return;
    if (TClock::Current().SteadyMs() - FLastHeard <= kSilenceMs)
        return;
    TakeBuffered();
    if (TClock::Current().SteadyMs() - FLastHeard <= kSilenceMs)
        return;
    MarkSilent();
    DoStatusChange();
    if (FReportOffline.exchange(false))
        Notify(TDecoderHost::nkError, kTitle, OfflineText(), 0);
}

void TBase_Decoder::DoStatusChange() {
    if (OnStatusChange)
        OnStatusChange(this, FOnline);
}

void TBase_Decoder::SetDecoderId(quint32 id) {
    FDecoderID = id;
    if (Config)
        Config->DecoderID = id;
}

void TBase_Decoder::Delay(int ms) {
    QElapsedTimer timer;
    timer.start();
    const bool windowThread = OnWindowThread();
    do {
        if (windowThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(windowThread ? 5 : 10);
    } while (timer.elapsed() < ms);
}

void TBase_Decoder::HandOverPassing(const TDecoderPassing& passing) {
    TDecoderPassing p = passing;
    quint32 generation = FClockGeneration->load();
    {
        // The verdict of this passing's time: the first one in order with its value. Verdicts
        // before it belong to times that never became a passing.
        QMutexLocker lock(&FTimeLock);
        for (auto it = FVerdicts.begin(); it != FVerdicts.end(); ++it) {
            if (it->Time != p.Time)
                continue;
            p.Stale = p.Stale || it->Stale;
            p.HoldId = it->HoldId;
            generation = it->Generation;
            FVerdicts.erase(FVerdicts.begin(), it + 1);
            break;
        }
        if (p.HoldId != 0) {
            FHeldPassings[p.HoldId] = p;
            while (FHeldPassings.size() > size_t(2 * TDecoder_Clock::kMaxHeld))
                FHeldPassings.erase(FHeldPassings.begin());
        }
    }
    // Held passings counted by the times before this one go first: one of them may be this car's.
    if (p.HoldId == 0)
        HandOverRecounts();
    Deliver(p, generation);
    if (p.HoldId != 0)
        HandOverRecounts();
}

void TBase_Decoder::HandOverRecounts() {
    std::vector<std::pair<TDecoderPassing, quint32>> ready;
    {
        QMutexLocker lock(&FTimeLock);
        for (auto it = FRecounts.begin(); it != FRecounts.end();) {
            const auto held = FHeldPassings.find(it->HoldId);
            if (held != FHeldPassings.end()) {
                TDecoderPassing p = held->second;
                p.Time = it->Time;
                p.Stale = false;
                p.Recount = true;
                ready.emplace_back(p, it->Generation);
                FHeldPassings.erase(held);
                it = FRecounts.erase(it);
                continue;
            }
            const quint32 id = it->HoldId;
            const bool coming =
                std::any_of(FVerdicts.begin(), FVerdicts.end(), [id](const TVerdict& v) { return v.HoldId == id; });
            // A status time, or a passing long gone: nothing to hand over.
            it = coming ? it + 1 : FRecounts.erase(it);
        }
    }
    for (const auto& [p, generation] : ready)
        Deliver(p, generation);
}

void TBase_Decoder::Deliver(const TDecoderPassing& passing, quint32 generation) {
    // A clock reset that began before the window thread takes the passing (the heat start runs
    // there) makes a time of the old clock stale, however early it was taken.
    FHandOver.Run([host = &FHost, p = passing, generation, clock = FClockGeneration]() mutable {
        if (generation != clock->load()) {
            // A count decided on the clock before the reset: the row stays as it was stored.
            if (p.Recount)
                return;
            p.Stale = true;
        }
        host->ProcessPassing(p);
    });
}

void TBase_Decoder::LogData(const QByteArray& bytes, int mode, int kind) {
    if (!Config || !Config->LogCommunication)
        return;
    if (TDecoderCommLog* log = FCommLog)
        log->WriteData(bytes, mode, kind);
}

void TBase_Decoder::Notify(int kind, const QString& title, const QString& text, int durationMs) {
    FHost.Notify(kind, title, text, durationMs);
}

void TBase_Decoder::NotifyOnce(int kind, const QString& text) {
    if (!FHost.NoticeOpen(kTitle, text))
        Notify(kind, kTitle, text, 0);
}

QString TBase_Decoder::OfflineText() const {
    return SafeFormat(FHost.Text(TextId::kDecoderOffline), {GetDecoderName()});
}
