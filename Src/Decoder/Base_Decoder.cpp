#include "Base_Decoder.h"

#include "Conversions.h"
#include "Core_TextIds.h"
#include "Decoder.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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
    std::unique_lock lock(FRestLock);
    FRestWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Terminated(); });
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

QString TBase_Decoder::CommLogFolder() const {
    return QStringLiteral("Logfile\\") + MakeFileName(GetDecoderName()) + QStringLiteral("\\");
}

void TBase_Decoder::ResetState() {
    FDecoderID = 0;
    {
        QMutexLocker lock(&FTimeLock);
        FTimeBase = 0;
        FTimeBaseTaken = TClock::Current().Now();
        ForgetDeviceTimes();
        FResetPending = false;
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
        if (!Disconnect()) {
            Notify(TDecoderHost::nkError, kTitle, FHost.Text(TextId::kDecoderDisconnectFailed), 10000);
            return true;
        }
        if (!Connect()) {
            Notify(TDecoderHost::nkError, kTitle, FHost.Text(TextId::kDecoderSerialOpenFailed), 10000);
            return true;
        }
        if (!InitDecoder())
            Notify(TDecoderHost::nkError, kTitle, FHost.Text(TextId::kDecoderNoActive), 10000);
        return true;
    } catch (...) {
        return false;
    }
}

qint64 TBase_Decoder::Relate(qint64 t, quint8 state, bool& wentBack, bool& stale) {
    const qint64 now = TClock::Current().SteadyMs();
    wentBack = false;
    stale = false;
    if (FResetPending) {
        const qint64 sinceReset = now - FResetSteady;
        if (t <= sinceReset + kResetSlackMs) {
            // The first time on the new clock: it counts from zero since the reset.
            FResetPending = false;
            FTimeBase = 0;
            FTimeBaseTaken = TClock::Current().Now();
            ForgetDeviceTimes();
        } else if (sinceReset <= kResetWaitMs) {
            stale = true;
            return 0;
        } else {
            // Old-clock times long after the reset: the device kept its clock and its base.
            FResetPending = false;
        }
    }
    qint64 anchorTime = t;
    qint64 anchorSteady = now;
    if (FHaveLast) {
        const qint64 elapsed = now - FLastSteady;
        const bool behind = t < FLastDeviceTime - kClockBackMs;
        if (FClockSuspect && FOnline) {
            // The device was away and has announced itself again: one time that does not go on
            // from its old clock is enough.
            wentBack = behind || t - FLastDeviceTime < elapsed - kClockSlackMs;
        } else if (behind) {
            // One such time may be a bad frame; a restart shows as a run of times on one new clock.
            if (FHaveCandidate && qAbs((t - FCandidateTime) - (now - FCandidateSteady)) <= kClockSlackMs) {
                ++FCandidateRun;
            } else {
                FHaveCandidate = true;
                FCandidateTime = t;
                FCandidateSteady = now;
                FCandidateRun = 1;
            }
            if (FCandidateRun < kRestartRun) {
                stale = true;
                return 0;
            }
            wentBack = true;
            anchorTime = FCandidateTime;
            anchorSteady = FCandidateSteady;
        }
        if (!behind)
            FHaveCandidate = false;
    }
    FClockSuspect = false;
    if (wentBack) {
        FHaveCandidate = false;
        if (state == 0 || state == 4) {
            FTimeShift = FLastRelative + qMax<qint64>(0, anchorSteady - FLastSteady);
            FTimeBase = anchorTime;
            FShifted = true;
        } else {
            // No heat runs: the next time seen takes a fresh base.
            FTimeBase = 0;
            FShifted = false;
            FTimeShift = 0;
        }
        FTimeBaseTaken = TClock::Current().Now();
    }
    const qint64 relative = FShifted ? t - FTimeBase + FTimeShift : t - FTimeBase;
    if (state == 3 || state == 5) {
        if (FTimeBase == 0) {
            FTimeBaseTaken = TClock::Current().Now();
            FTimeBase = t;
        }
    }
    FHaveLast = true;
    FLastDeviceTime = t;
    FLastSteady = now;
    FLastRelative = FShifted ? t - FTimeBase + FTimeShift : t - FTimeBase;
    return relative;
}

quint32 TBase_Decoder::RelativeTime(qint64 t) {
    const quint8 state = FHost.HeatState();
    bool wentBack = false;
    bool stale = false;
    bool negative = false;
    bool notAfter = false;
    quint32 result = 0;
    {
        QMutexLocker lock(&FTimeLock);
        const qint64 base = FTimeBase;
        const bool shifted = FShifted;
        const qint64 relative = Relate(t, state, wentBack, stale);
        // Base and shift as they were before this time was seen, unless the clock went back.
        const qint64 useBase = wentBack ? FTimeBase : base;
        if (stale) {
            result = 0;
        } else if (!wentBack && !shifted && useBase < 0) {
            negative = true;
        } else if (relative > 0) {
            result = relative <= qint64(kMaxRelative) ? quint32(relative) : 0;
        } else {
            notAfter = true;
        }
        FVerdicts.push_back({result, stale, FClockGeneration->load()});
        while (FVerdicts.size() > kMaxVerdicts)
            FVerdicts.pop_front();
    }
    if (stale) {
        LogData(QByteArray("stale device time ") + QByteArray::number(t), 0, TDecoderHost::lkInfo);
        return 0;
    }
    if (negative)
        Notify(TDecoderHost::nkWarning, kTitle, FHost.Text(TextId::kDecoderNegativeTimeBase), 10000);
    if (notAfter && state == 0) {
        // Posted for every such passing; one open notice is enough.
        const QString text = FHost.Text(TextId::kDecoderTimeNotAfterBase);
        if (!FHost.NoticeOpen(kTitle, text))
            Notify(TDecoderHost::nkWarning, kTitle, text, 0);
    }
    if (wentBack)
        ReportClockWentBack();
    return result;
}

void TBase_Decoder::NoteDeviceTime(qint64 t) {
    const quint8 state = FHost.HeatState();
    bool wentBack = false;
    bool stale = false;
    {
        QMutexLocker lock(&FTimeLock);
        Relate(t, state, wentBack, stale);
    }
    if (wentBack)
        ReportClockWentBack();
}

void TBase_Decoder::BeginClockReset() {
    if (!ResetsDeviceClock())
        return;
    QMutexLocker lock(&FTimeLock);
    FResetPending = true;
    FResetSteady = TClock::Current().SteadyMs();
    FClockGeneration->fetch_add(1);
}

bool TBase_Decoder::ClockResetPending() const {
    QMutexLocker lock(&FTimeLock);
    return FResetPending;
}

void TBase_Decoder::ReportClockWentBack() {
    Notify(TDecoderHost::nkWarning, kTitle, SafeFormat(FHost.Text(TextId::kDecoderClockWentBack), {GetDecoderName()}),
           0);
}

void TBase_Decoder::ForgetDeviceTimes() {
    FShifted = false;
    FTimeShift = 0;
    FHaveLast = false;
    FClockSuspect = false;
    FHaveCandidate = false;
    FCandidateRun = 0;
}

void TBase_Decoder::SetTimeBase(qint64 t) {
    QMutexLocker lock(&FTimeLock);
    if (FTimeBase == 0) {
        FTimeBaseTaken = TClock::Current().Now();
        FTimeBase = t;
    }
}

void TBase_Decoder::DropTimeBase() {
    QMutexLocker lock(&FTimeLock);
    FResetPending = false;
    FTimeBase = 0;
    FTimeBaseTaken = TClock::Current().Now();
    ForgetDeviceTimes();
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
    if (!FOnline) {
        FReportOffline = true;
        FOnline = true;
        DoStatusChange();
    }
}

void TBase_Decoder::CheckWatchdog() {
    if (!Config || !Config->WatchDog || !SilenceMeansOffline())
        return;
    if (TClock::Current().SteadyMs() - FLastHeard <= kSilenceMs)
        return;
    SetOnline(false);
    DoStatusChange();
    if (FReportOffline.exchange(false))
        Notify(TDecoderHost::nkError, kTitle, SafeFormat(FHost.Text(TextId::kDecoderOffline), {GetDecoderName()}), 0);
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
            generation = it->Generation;
            FVerdicts.erase(FVerdicts.begin(), it + 1);
            break;
        }
    }
    // A clock reset that began before the window thread takes the passing (the heat start runs
    // there) makes a time of the old clock stale, however early it was taken.
    FHandOver.Run([host = &FHost, p, generation, clock = FClockGeneration]() mutable {
        if (generation != clock->load())
            p.Stale = true;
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
