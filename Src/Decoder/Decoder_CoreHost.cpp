/*
 * Serves a decoder from the global Core's services. Each method first checks Core and the service
 * it needs, and falls back when either is missing: heat state 5, the text id in hexadecimal, and
 * notifications, withdrawals and log lines dropped. Communication logs are wrapped in adapters
 * held in FLogs under FLock, so the pointers handed out stay valid until the host is destroyed. A
 * passing is copied field by field into a new lap record that the race manager takes over.
 */
#include "Decoder_CoreHost.h"

#include "Core.h"
#include "Core_Language.h"
#include "Core_LogManager.h"
#include "Core_Logfile.h"
#include "Core_RaceManager.h"
#include "Core_SystemMessage.h"
#include "KVX_Lap.h"

// Forwards bytes to a core log file; a null log or empty bytes write nothing, so a decoder writes
// without checking.
class TDecoder_CoreHost::TLogAdapter : public TDecoderCommLog {
public:
    explicit TLogAdapter(TCore_Logfile* log) : FLog(log) {}
    void WriteData(const QByteArray& bytes, int mode, int kind) override {
        if (FLog && !bytes.isEmpty())
            FLog->WriteData(bytes, mode, kind);
    }

private:
    TCore_Logfile* FLog; // owned by the log manager
};

TDecoder_CoreHost::TDecoder_CoreHost() = default;

TDecoder_CoreHost::~TDecoder_CoreHost() = default;

quint8 TDecoder_CoreHost::HeatState() const {
    // Without a race manager the state reads 5, no heat ready.
    if (!Core || !Core->RaceManager())
        return 5;
    return Core->RaceManager()->HeatState();
}

QString TDecoder_CoreHost::Text(int id) const {
    if (!Core || !Core->Language())
        return QStringLiteral("0x%1").arg(id, 0, 16);
    return Core->Language()->GetText(id);
}

void TDecoder_CoreHost::Notify(int kind, const QString& title, const QString& text, int durationMs) {
    if (!Core || !Core->SystemMessage())
        return;
    // A duration of 0 or below keeps the notification until the user closes it.
    if (durationMs > 0)
        Core->SystemMessage()->AddTimed(quint8(kind), title, text, durationMs);
    else
        Core->SystemMessage()->Add(quint8(kind), title, text);
}

bool TDecoder_CoreHost::NoticeOpen(const QString& title, const QString& text) const {
    if (!Core || !Core->SystemMessage())
        return false;
    // Only an exact match of both title and text counts.
    for (const auto& [t, x] : Core->SystemMessage()->Snapshot())
        if (t == title && x == text)
            return true;
    return false;
}

void TDecoder_CoreHost::Withdraw(const QString& title, const QString& text) {
    if (Core && Core->SystemMessage())
        Core->SystemMessage()->Withdraw(title, text);
}

TDecoderCommLog* TDecoder_CoreHost::CreateCommLog(const QString& folder) {
    // Created outside the lock; when null, an adapter is still stored, so the caller never gets
    // null.
    TCore_Logfile* log = (Core && Core->LogManager()) ? Core->LogManager()->CreateLog(folder, false, 1) : nullptr;
    // Guards FLogs, since any thread may create a log.
    QMutexLocker lock(&FLock);
    FLogs.push_back(std::make_unique<TLogAdapter>(log));
    return FLogs.back().get();
}

void TDecoder_CoreHost::ProcessPassing(const TDecoderPassing& passing) {
    if (!Core || !Core->RaceManager())
        return;
    auto lap = std::make_unique<TKVX_Lap>();
    lap->AMBID_Source = passing.Source;
    lap->SeqNr = passing.SeqNr;
    lap->TxNr = passing.TxNr;
    lap->LTime = passing.Time;
    lap->HitNr = passing.Hits;
    lap->StrengthNr = passing.Strength;
    lap->BatteryLoop = passing.BatteryLoop;
    lap->StaleTime = passing.Stale;
    lap->HoldId = passing.HoldId;
    lap->Recount = passing.Recount;
    Core->RaceManager()->ProcessPassing(std::move(lap));
}

void TDecoder_CoreHost::Log(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Info(text);
}

void TDecoder_CoreHost::LogError(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text);
}
