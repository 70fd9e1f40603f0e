/*
 * Base for the decoder drivers: a QThread whose body the device class supplies, plus the shared
 * machinery that turns device times into passing times and hands passings to the host.
 * RelativeTime and NoteDeviceTime offer each time to TDecoder_Clock under FTimeLock. Take then
 * moves the time base across clock changes and queues held times that the clock later counts.
 * RelativeTime leaves a verdict per time in FVerdicts, which HandOverPassing consumes to mark the
 * passing stale or held before Deliver queues it. A heat start bumps the shared clock generation
 * so passings still queued from before it arrive stale. Watchdog, Rest/Nudge wakeups, CRC-16 and
 * little-endian readers complete the base.
 */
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
// Table for a CRC-16 with polynomial 0x1021, most significant bit first; built by the constexpr
// constructor, so kCrc16 needs no runtime initialisation.
struct TCrc16Table {
    quint16 T[256];
    constexpr TCrc16Table() : T{} {
        for (int i = 0; i < 256; ++i) {
            // The index goes into the high byte; each of the eight shifts XORs the polynomial when
            // the bit shifted out was set. Index 0 stays 0 throughout.
            quint16 crc = quint16(i << 8);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
            T[i] = crc;
        }
    }
};
constexpr TCrc16Table kCrc16;
// The largest passing time a quint32 holds; Relate reports 0 for a larger relative time, and Take
// does not queue such a time as a recount.
constexpr quint32 kMaxRelative = 0xFFFFFFFFu;

} // namespace

const QString TBase_Decoder::kTitle = QStringLiteral("Decoder Manager");

// Only a reference to the host is kept, so the host must outlive this object.
TBase_Decoder::TBase_Decoder(TDecoderHost& host) : FHost(host) {}

TBase_Decoder::~TBase_Decoder() {
    // The owner stops the thread before; this only guards against a thread left running.
    Stop();
}

// Any exception from Execute is swallowed here, so the thread finishes normally and isRunning
// turns false.
void TBase_Decoder::run() {
    try {
        Execute();
    } catch (...) {
        // A fault inside a device loop ends the loop, never the program.
    }
}

// WakeRest after the interruption request makes a Rest in progress return at once, so wait() is
// not held up for the rest of its ms.
void TBase_Decoder::Stop() {
    requestInterruption();
    WakeRest();
    if (isRunning())
        wait();
}

// FAborted keeps Terminated true even if the interruption request is later cleared, and nothing
// here waits for the thread.
void TBase_Decoder::Abort() {
    FAborted = true;
    requestInterruption();
    WakeRest();
}

void TBase_Decoder::WakeRest() {
    // Taking the lock orders this after a Rest that has checked Terminated and waits.
    { std::lock_guard lock(FRestLock); }
    FRestWake.notify_all();
}

// The predicate is checked before waiting, so a Nudge that came before Rest ends it at once;
// clearing FNudged afterwards makes one Nudge end exactly one Rest.
void TBase_Decoder::Rest(int ms) {
    {
        std::unique_lock lock(FRestLock);
        FRestWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FNudged || Terminated(); });
        FNudged = false;
    }
}

void TBase_Decoder::Nudge() {
    {
        std::lock_guard lock(FRestLock);
        FNudged = true;
    }
    FRestWake.notify_all();
}

bool TBase_Decoder::OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    // False when no QCoreApplication exists, so code running before or after the application
    // treats itself as off the window thread.
    return app && QThread::currentThread() == app->thread();
}

QString TBase_Decoder::CommLogFolder() const {
    // The path uses backslashes and the decoder's name through MakeFileName, e.g.
    // "Logfile\<name>\".
    return QStringLiteral("Logfile\\") + MakeFileName(GetDecoderName()) + QStringLiteral("\\");
}

void TBase_Decoder::ResetState() {
    FDecoderID = 0;
    {
        QMutexLocker lock(&FTimeLock);
        FTimeBase = 0;
        FBaseFixed = false;
        // Whether a heat zero exists is read before ForgetDeviceTimes runs: with one, its base is
        // due again on the first clock the device shows.
        FBaseDue = FClock.Zero().has_value();
        FTimeBaseTaken = TClock::Current().Now();
        ForgetDeviceTimes();
        FClock.Listening(TClock::Current().SteadyMs());
        FVerdicts.clear();
    }
    FLastHeard = TClock::Current().SteadyMs();
    FConnected = false;
    FSynchronised = false;
    FReportOffline = true;
    FOnline = false;
    // The status event fires with FOnline already false, and a new comm log is requested for the
    // current name.
    DoStatusChange();
    FCommLog = FHost.CreateCommLog(CommLogFolder());
}

// Returns true without touching anything when the settings did not change; a failed step notifies
// for 10000 ms and still returns true, and only an exception gives false.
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

// Clock 0 or the current base clock use FTimeBase; an older clock uses its stored base, or
// FTimeBase when that one was trimmed away. With FTimeBase 1000 and t 4500 the result is 3500.
qint64 TBase_Decoder::PassingTime(qint64 t, int clock) const {
    if (clock == 0 || clock == FBaseClock)
        return t - FTimeBase;
    const auto base = FBases.find(clock);
    return t - (base != FBases.end() ? base->second : FTimeBase);
}

void TBase_Decoder::Take(TDecoder_Clock::TResult& c) {
    const auto placeZero = [&] {
        if (!c.ZeroAt || !FClock.Zero())
            return;
        // The heat's zero placed on its clock by the device's times after it.
        const qint64 offset = *c.ZeroAt - *FClock.Zero();
        if (c.ZeroClock == FBaseClock) {
            FTimeBase = *c.ZeroAt;
            FBaseOffset = offset;
        } else if (FBases.count(c.ZeroClock)) {
            FBases[c.ZeroClock] = *c.ZeroAt;
            FBaseOffsets[c.ZeroClock] = offset;
        }
    };
    // A clock that ends here is placed before the next goes on from it; one that begins here, after.
    const bool known = c.ZeroClock == FBaseClock || FBases.count(c.ZeroClock);
    if (known)
        placeZero();
    for (const TDecoder_Clock::TResult::TChange& change : c.Changes) {
        const std::optional<qint64> zero = FClock.Zero();
        // The outgoing clock's base and offset are saved so that times decided on it later still
        // find them in PassingTime.
        if (FBaseClock != 0) {
            FBases[FBaseClock] = FTimeBase;
            FBaseOffsets[FBaseClock] = FBaseOffset;
        }
        // At most 16 clocks are remembered; std::map order drops the lowest id first, with its
        // offset.
        while (FBases.size() > 16) {
            FBaseOffsets.erase(FBases.begin()->first);
            FBases.erase(FBases.begin());
        }
        const auto from = FBases.find(change.From.Id);
        if (change.From.Id != 0 && !FBaseDue) {
            // The heat's times go on through the PC's clock: the new base lies at the PC's moment
            // of the old one, however the old clock's offset was judged since.
            const bool known = from != FBases.end();
            const qint64 base = known ? from->second : FTimeBase;
            const qint64 offset = known ? FBaseOffsets[change.From.Id] : FBaseOffset;
            // Example: old base 5000 taken with offset 2000 lies at PC moment 3000; the new
            // clock's offset 100 gives base 3100, the same PC moment on the new clock.
            FTimeBase = base - offset + change.To.Offset;
        } else if (zero) {
            // The heat counts from its zero on the device's first clock it knows.
            FTimeBase = *zero + change.To.Offset;
        } else {
            // The first clock without a heat: the base is taken from its times.
            FBaseClock = change.To.Id;
            FBaseOffset = change.To.Offset;
            continue;
        }
        FBaseOffset = change.To.Offset;
        FBaseDue = false;
        FBaseFixed = true;
        FBaseClock = change.To.Id;
        FTimeBaseTaken = TClock::Current().Now();
    }
    if (!known)
        placeZero();
    // A held passing may still be on its way to its hand-over: its count waits for it there.
    const quint32 generation = FClockGeneration->load();
    for (TDecoder_Clock::TDecision& d : c.Decided) {
        const qint64 relative = PassingTime(d.Time, d.Clock);
        // The held passing stays in FHeldPassings; HandOverRecounts pairs it with this time.
        if (d.Counts && relative > 0 && relative <= qint64(kMaxRelative)) {
            FRecounts.push_back({d.HoldId, quint32(relative), generation, d.Forced});
            continue;
        }
        // A counting time at or before the heat's zero is turned into an early one, so ReportClock
        // logs it as before the start.
        if (d.Counts && relative <= 0 && FClock.Zero()) {
            d.Counts = false;
            d.Early = true;
        }
        // Times that do not count leave their passing as it was handed over, stale; its held copy
        // is dropped.
        FHeldPassings.erase(d.HoldId);
    }
}

// Any clock verdict other than vCounts ends here stale, with a hold id only for vWaits; otherwise
// the time is measured on the clock the verdict chose.
TBase_Decoder::TRelation TBase_Decoder::Relate(qint64 t, quint8 state, qint64 arrival, bool passing) {
    TRelation r;
    int clock = FBaseClock;
    if (HasDeviceClock()) {
        r.Clock = FClock.Offer(t, arrival, passing);
        Take(r.Clock);
        if (r.Clock.Verdict != TDecoder_Clock::TResult::vCounts) {
            r.Stale = true;
            r.HoldId = r.Clock.Verdict == TDecoder_Clock::TResult::vWaits ? r.Clock.HoldId : 0;
            r.BeforeZero = r.Clock.Verdict == TDecoder_Clock::TResult::vEarly;
            return r;
        }
        clock = r.Clock.Clock;
    }
    if (!FBaseFixed && FTimeBase < 0) {
        r.Negative = true;
    } else {
        const qint64 relative = PassingTime(t, clock);
        if (relative > 0) {
            // Example: FTimeBase 1000 and t 1000 give relative 0, which is not after the base:
            // stale before a fixed zero, else NotAfter.
            r.Result = relative <= qint64(kMaxRelative) ? quint32(relative) : 0;
        } else if (FClock.Zero() && FBaseFixed) {
            // Before the heat's zero: no time of the heat.
            r.Stale = r.BeforeZero = true;
            return r;
        } else {
            r.NotAfter = true;
        }
    }
    // In heat states 3 and 5 a time on the base clock becomes the base when none was taken yet.
    if ((state == 3 || state == 5) && clock == FBaseClock)
        TakeBaseIfNone(t);
    return r;
}

quint32 TBase_Decoder::RelativeTime(qint64 t, std::optional<qint64> arrivalMs) {
    const quint8 state = FHost.HeatState();
    const qint64 now = TClock::Current().SteadyMs();
    TRelation r;
    {
        QMutexLocker lock(&FTimeLock);
        // The arrival is clamped to now, so a later stamp never goes into the clock's judgement.
        r = Relate(t, state, arrivalMs ? std::min(*arrivalMs, now) : now, true);
        // The verdict is keyed by the returned time (0 when stale); HandOverPassing finds it by
        // the passing's Time. Past kMaxVerdicts the oldest are dropped.
        FVerdicts.push_back({r.Stale ? 0 : r.Result, r.Stale, r.HoldId, FClockGeneration->load()});
        while (FVerdicts.size() > kMaxVerdicts)
            FVerdicts.pop_front();
    }
    // The maximum keeps the last-heard time from going back when arrivals come out of order.
    FLastHeard = std::max(FLastHeard.load(), arrivalMs ? std::min(*arrivalMs, now) : now);
    Report(t, r, true);
    if (r.Negative)
        Notify(TDecoderHost::nkWarning, kTitle, FHost.Text(TextId::kDecoderNegativeTimeBase), 10000);
    // Only in heat state 0 is a time not after the base warned about.
    if (r.NotAfter && state == 0) {
        // Posted for every such passing; one open notice is enough.
        NotifyOnce(TDecoderHost::nkWarning, FHost.Text(TextId::kDecoderTimeNotAfterBase));
    }
    return r.Stale ? 0 : r.Result;
}

// Like RelativeTime but passing is false: no verdict is stored and FLastHeard is not moved here.
void TBase_Decoder::NoteDeviceTime(qint64 t, std::optional<qint64> arrivalMs) {
    const quint8 state = FHost.HeatState();
    const qint64 now = TClock::Current().SteadyMs();
    TRelation r;
    {
        QMutexLocker lock(&FTimeLock);
        r = Relate(t, state, arrivalMs ? std::min(*arrivalMs, now) : now, false);
    }
    Report(t, r, false);
}

// Logging and notices only, outside FTimeLock; at most one wait or bad-frame line, then the
// before-zero line and the clock's own report.
void TBase_Decoder::Report(qint64 t, const TRelation& r, bool passing) {
    // A time record is no passing: nothing of it is stored.
    const QString time = QString::number(t);
    if (r.Clock.Verdict == TDecoder_Clock::TResult::vWaits && passing && r.Clock.ForZero)
        LogLine(QStringLiteral("device time %1 waits for the device's next times, which place the heat's start on "
                               "its clock: stored uncounted until then")
                    .arg(time));
    else if (r.Clock.Verdict == TDecoder_Clock::TResult::vWaits && passing)
        LogLine(QStringLiteral("device time %1 fits more than one clock of the device: stored uncounted until its "
                               "next times tell")
                    .arg(time));
    else if (r.Clock.Verdict == TDecoder_Clock::TResult::vBad)
        LogLine(passing ? QStringLiteral("device time %1 fits no clock of the device (a bad frame): stored uncounted")
                              .arg(time)
                        : QStringLiteral("time record %1 fits no clock of the device (a bad frame)").arg(time));
    if (r.BeforeZero && passing)
        LogLine(QStringLiteral("device time %1 lies before the heat's start: stored uncounted").arg(time));
    ReportClock(r.Clock);
    if (r.Clock.Verdict == TDecoder_Clock::TResult::vBad)
        NotifyOnce(TDecoderHost::nkWarning, SafeFormat(FHost.Text(TextId::kDecoderBadTimeIgnored), {GetDecoderName()}));
}

// Logs the zero's placement, each decided time and each clock change; the went-back warning is
// raised once per result however many changes it holds.
void TBase_Decoder::ReportClock(const TDecoder_Clock::TResult& c) {
    if (c.ZeroAt)
        LogLine(QStringLiteral("the device's times around the heat's start place it at device time %1").arg(*c.ZeroAt));
    for (const TDecoder_Clock::TDecision& d : c.Decided) {
        const QString how = d.Forced ? QStringLiteral(" (the device's times never told: decided by their likeliest reading)") : QString();
        LogLine(d.Counts  ? QStringLiteral("held device time %1 counts%2").arg(d.Time).arg(how)
                : d.Early ? QStringLiteral("held device time %1 lies before the heat's start: stays uncounted%2")
                                .arg(d.Time)
                                .arg(how)
                          : QStringLiteral("held device time %1 fits no clock of the device (a bad frame): stays "
                                           "uncounted%2")
                                .arg(d.Time)
                                .arg(how));
    }
    bool wentBack = false;
    for (const TDecoder_Clock::TResult::TChange& change : c.Changes) {
        if (change.To.FromReset) {
            LogLine(QStringLiteral("the device runs the clock that the reset started"));
        } else if (change.From.Id != 0) {
            LogLine(QStringLiteral("the device goes on from a new clock: the heat's times go on through the PC's "
                                   "clock"));
            wentBack = true;
        }
    }
    if (wentBack)
        ReportClockWentBack();
    if (c.ResetIgnored) {
        LogLine(QStringLiteral("the device kept its clock through the reset of the heat start: the heat's times are "
                               "taken from its clock"));
        Notify(TDecoderHost::nkWarning, kTitle,
               SafeFormat(FHost.Text(TextId::kDecoderClockNotReset), {GetDecoderName()}), 0);
    }
    if (c.BadDecided)
        NotifyOnce(TDecoderHost::nkWarning, SafeFormat(FHost.Text(TextId::kDecoderBadTimeIgnored), {GetDecoderName()}));
}

// The host log gets the line with the decoder's name; the comm log gets it as info only when
// LogCommunication is set.
void TBase_Decoder::LogLine(const QString& text) {
    FHost.Log(GetDecoderName() + QStringLiteral(": ") + text);
    LogData(text.toUtf8(), 0, TDecoderHost::lkInfo);
}

void TBase_Decoder::MarkHeatStart(std::optional<qint64> zeroMs) {
    QMutexLocker lock(&FTimeLock);
    const qint64 zero = zeroMs.value_or(TClock::Current().SteadyMs());
    // Bumped first: every passing already queued with the old generation arrives stale, and queued
    // recounts are dropped.
    FClockGeneration->fetch_add(1);
    FClock.MarkZero(zero);
    FTimeBaseTaken = TClock::Current().Now();
    if (!HasDeviceClock()) {
        // The PC's clock is the device's.
        FTimeBase = zero;
        FBaseFixed = true;
        FBaseDue = false;
        return;
    }
    // The heat's zero on the device's clock as it runs now; without a clock known yet, on the first
    // one its times show.
    const std::optional<TDecoder_Clock::TClockInfo> current = FClock.Current();
    // With no offset known at the zero, 0 is used.
    const qint64 offset = FClock.OffsetAt(zero).value_or(0);
    FBaseDue = !current;
    // Without a current clock the base stays 0 and unfixed, with FBaseDue set; Take places it from
    // the zero when the first clock appears.
    FTimeBase = current ? zero + offset : 0;
    FBaseOffset = offset;
    FBaseFixed = current.has_value();
    FBaseClock = current ? current->Id : 0;
}

// The zero check and MarkHeatStart run in separate lock scopes because MarkHeatStart takes
// FTimeLock itself and QMutex is not recursive.
void TBase_Decoder::BeginClockReset() {
    if (!ResetsDeviceClock())
        return;
    // Without a heat the device's own start counts from its reset.
    bool zeroed = false;
    {
        QMutexLocker lock(&FTimeLock);
        zeroed = FClock.Zero().has_value();
    }
    if (!zeroed)
        MarkHeatStart();
    QMutexLocker lock(&FTimeLock);
    FClock.ResetSent(TClock::Current().SteadyMs());
}

bool TBase_Decoder::ClockResetPending() const {
    QMutexLocker lock(&FTimeLock);
    return FClock.ResetPending();
}

int TBase_Decoder::WaitingTimes() const {
    QMutexLocker lock(&FTimeLock);
    return FClock.WaitingCount();
}

// Decided under the lock, then reported and handed over outside it, so host calls never run while
// FTimeLock is held.
void TBase_Decoder::DecideWaitingTimes() {
    TDecoder_Clock::TResult c;
    {
        QMutexLocker lock(&FTimeLock);
        c = FClock.DecideAll();
        Take(c);
    }
    ReportClock(c);
    HandOverRecounts();
}

void TBase_Decoder::ReportClockWentBack() {
    Notify(TDecoderHost::nkWarning, kTitle, SafeFormat(FHost.Text(TextId::kDecoderClockWentBack), {GetDecoderName()}),
           0);
}

// The caller holds FTimeLock; held passings and pending recounts are dropped, so none of them is
// handed over again.
void TBase_Decoder::ForgetDeviceTimes() {
    FClock.Forget();
    FBases.clear();
    FBaseOffsets.clear();
    FBaseClock = 0;
    FRecounts.clear();
    FHeldPassings.clear();
}

void TBase_Decoder::TakeBaseIfNone(qint64 t) {
    // A base of 0 counts as none: a base taken from a device time of 0 can still be replaced by a
    // later one.
    if (!FBaseFixed && FTimeBase == 0) {
        FTimeBaseTaken = TClock::Current().Now();
        FTimeBase = t;
        const std::optional<TDecoder_Clock::TClockInfo> current = FClock.Current();
        FBaseOffset = current ? current->Offset : 0;
    }
}

void TBase_Decoder::SetTimeBase(qint64 t) {
    QMutexLocker lock(&FTimeLock);
    TakeBaseIfNone(t);
}

// Does nothing for decoders timed by the PC; otherwise a missing zero is set first, with the same
// lock split as BeginClockReset.
void TBase_Decoder::DropTimeBase() {
    if (!HasDeviceClock())
        return;
    // Without a heat the device counts from its reset.
    bool zeroed = false;
    {
        QMutexLocker lock(&FTimeLock);
        zeroed = FClock.Zero().has_value();
    }
    if (!zeroed)
        MarkHeatStart();
    TDecoder_Clock::TResult c;
    {
        QMutexLocker lock(&FTimeLock);
        c = FClock.ResetConfirmed(TClock::Current().SteadyMs());
        Take(c);
    }
    ReportClock(c);
}

void TBase_Decoder::KeepClockAtReset() {
    TDecoder_Clock::TResult c;
    {
        QMutexLocker lock(&FTimeLock);
        c = FClock.ResetRefused();
        Take(c);
    }
    ReportClock(c);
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

// Table-driven, starting at 0xFFFF; highestIndex is inclusive, so -1 processes no byte and returns
// 0xFFFF.
quint16 TBase_Decoder::Crc16Bytes(const quint8* bytes, int highestIndex) {
    quint16 crc = 0xFFFF;
    for (int i = 0; i <= highestIndex; ++i)
        crc = quint16(kCrc16.T[crc >> 8] ^ ((crc & 0xFF) << 8) ^ bytes[i]);
    return crc;
}

quint16 TBase_Decoder::Crc16Str(const QByteArray& text) {
    // An empty array passes -1 and yields 0xFFFF.
    return Crc16Bytes(reinterpret_cast<const quint8*>(text.constData()), int(text.size()) - 1);
}

quint8 TBase_Decoder::GetByte(const QByteArray& bytes, int pos) {
    // Out of range gives 0, which a caller cannot tell from a zero byte.
    if (pos < 0 || pos + 1 > bytes.size())
        return 0;
    return quint8(bytes[pos]);
}

quint16 TBase_Decoder::GetWord(const QByteArray& bytes, int pos) {
    if (pos < 0 || pos + 2 > bytes.size())
        return 0;
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    return quint16(quint8(bytes[pos]) | (quint8(bytes[pos + 1]) << 8));
}

quint32 TBase_Decoder::GetDWord(const QByteArray& bytes, int pos) {
    if (pos < 0 || pos + 4 > bytes.size())
        return 0;
    // Low word first: bytes 78 56 34 12 (hex) give 0x12345678.
    return quint32(GetWord(bytes, pos)) | (quint32(GetWord(bytes, pos + 2)) << 16);
}

void TBase_Decoder::AddStatusValue(quint16 value) {
    QMutexLocker lock(&FStatusLock);
    // A ring of the latest kStatusValueCapacity values; the oldest is dropped first.
    if (FStatusValues.size() >= size_t(kStatusValueCapacity))
        FStatusValues.pop_front();
    FStatusValues.push_back(value);
}

std::deque<quint16> TBase_Decoder::StatusValues() const {
    QMutexLocker lock(&FStatusLock);
    // A copy under the lock, so the caller reads it without holding FStatusLock.
    return FStatusValues;
}

void TBase_Decoder::MarkHeard(qint64 arrivalMs) {
    // The last-heard time is atomic and updated before the clock's lock is taken.
    FLastHeard = std::max(FLastHeard.load(), arrivalMs);
    QMutexLocker lock(&FTimeLock);
    FClock.Heard(arrivalMs);
}

void TBase_Decoder::MarkAlive(std::optional<qint64> arrivalMs) {
    MarkHeard(arrivalMs.value_or(TClock::Current().SteadyMs()));
    // Only the change from offline to online re-arms the offline notice and fires the status
    // event.
    if (!FOnline) {
        FReportOffline = true;
        FOnline = true;
        DoStatusChange();
    }
}

qint64 TBase_Decoder::WatchdogFromMs() const {
    // The minimum keeps a last-heard stamp in the future from delaying the first watchdog period.
    return std::min(TClock::Current().SteadyMs(), LastHeardMs());
}

void TBase_Decoder::CheckWatchdog() {
    if (!Config || !Config->WatchDog || !SilenceMeansOffline())
        return;
    // Example: last heard at 0 and now at 20001 is beyond kSilenceMs, so buffered traffic is read
    // and the silence checked again.
    if (TClock::Current().SteadyMs() - FLastHeard <= kSilenceMs)
        return;
    // Buffered data may update FLastHeard through the parser; the second check sees that before
    // going offline.
    TakeBuffered();
    if (TClock::Current().SteadyMs() - FLastHeard <= kSilenceMs)
        return;
    MarkSilent();
    DoStatusChange();
    // exchange lets only the first check of a silent period notify; MarkAlive arms it again.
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
    // The loop runs at least once, so even Delay(0) sleeps; on the window thread events get up to
    // 10 ms per turn, then a 5 ms sleep.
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
        // Matching erases the found verdict and all before it; with no match the passing keeps its
        // own HoldId and the current generation.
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
            // Past twice kMaxHeld held passings, the lowest hold ids are dropped first.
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

// A recount whose held passing is present is delivered with the counted time, not stale and marked
// Recount; one whose hold id still appears in a verdict waits, any other is dropped.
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
                p.Likeliest = it->Likeliest;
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
    // Delivered outside FTimeLock, in recount order.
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
    // The host is asked whether a notice with this title and text is open; otherwise one without a
    // time limit is shown.
    if (!FHost.NoticeOpen(kTitle, text))
        Notify(kind, kTitle, text, 0);
}

QString TBase_Decoder::OfflineText() const {
    return SafeFormat(FHost.Text(TextId::kDecoderOffline), {GetDecoderName()});
}
