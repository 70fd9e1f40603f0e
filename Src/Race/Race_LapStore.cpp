#include "Race_LapStore.h"

#include "BaseObject.h"
#include "KVX_Lap.h"
#include "Platform_Clock.h"

#include <QSqlRecord>
#include <algorithm>
#include <limits>

namespace {

// Rows written in one transaction: one sync each, however long the disk was full.
constexpr size_t kRowsPerWrite = 500;

TdmFFClient* ConnectedClient() {
    TdmFFClient* client = TBaseObject::Client();
    return client && client->Connected() ? client : nullptr;
}

std::unique_ptr<TKVX_Lap> RowCopy(const TKVX_Lap& lap) {
    std::unique_ptr<TKVX_Lap> copy = lap.Clone();
    copy->TrackCondition = lap.TrackCondition;
    return copy;
}

} // namespace

TRace_LapStore::TRace_LapStore() : FRetryTimer(TClock::Current().CreateTimer()) {
    FRetryTimer->SetInterval(kRetryMs);
    FRetryTimer->SetSingleShot(false);
    FRetryTimer->OnTimeout = [this] { WriteWaiting(); };
}

TRace_LapStore::~TRace_LapStore() {
    FRetryTimer->Stop();
}

bool TRace_LapStore::Insert(TKVX_Lap& lap) {
    if (!ConnectedClient())
        return false;
    if (FWaiting.empty()) {
        lap.Insert();
        if (lap.Stored()) {
            FLastKey = std::max(FLastKey, lap.RowKey);
            return true;
        }
        lap.RowKey = NextKey();
        return Keep(lap, false);
    }
    lap.RowKey = NextKey();
    if (!Keep(lap, false))
        return false;
    WriteWaiting();
    return true;
}

bool TRace_LapStore::Rewrite(TKVX_Lap& lap) {
    if (!ConnectedClient() || lap.RowKey <= 0)
        return false;
    const auto waiting =
        std::find_if(FWaiting.begin(), FWaiting.end(), [&](const TRow& row) { return row.Lap->RowKey == lap.RowKey; });
    if (waiting != FWaiting.end()) {
        waiting->Lap = RowCopy(lap);
        WriteWaiting();
        return true;
    }
    if (FWaiting.empty() && lap.Rewrite())
        return true;
    if (!Keep(lap, true))
        return false;
    WriteWaiting();
    return true;
}

bool TRace_LapStore::Keep(const TKVX_Lap& lap, bool rewrite) {
    if (FWaiting.size() >= size_t(kMaxWaiting))
        return false;
    const int before = WaitingCount();
    if (before == 0)
        FWritten = 0;
    FWaiting.push_back({RowCopy(lap), rewrite});
    if (!FRetryTimer->IsActive())
        FRetryTimer->Start();
    Changed(before);
    return true;
}

qint64 TRace_LapStore::NextKey() {
    // The first row to wait takes the key the table would give it; the others follow it.
    if (FWaiting.empty()) {
        if (TdmFFClient* client = ConnectedClient()) {
            const auto atLeast = [this](const QSqlRecord& row) {
                FLastKey = std::max(FLastKey, row.value(0).toLongLong());
            };
            client->SelectSql(QStringLiteral("SELECT max(key) FROM laps;"), {}, atLeast);
            client->SelectSql(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'laps';"), {}, atLeast);
        }
    }
    return ++FLastKey;
}

bool TRace_LapStore::WriteWaiting() {
    const int before = WaitingCount();
    TdmFFClient* client = ConnectedClient();
    while (client && !FWaiting.empty()) {
        const size_t n = std::min(FWaiting.size(), kRowsPerWrite);
        const bool written = client->Transaction([&] {
            for (size_t i = 0; i < n; ++i) {
                TKVX_Lap& lap = *FWaiting[i].Lap;
                if (!(FWaiting[i].Rewrite ? lap.Rewrite() : lap.InsertAs(lap.RowKey)))
                    return false;
            }
            return true;
        });
        if (!written)
            break;
        FWaiting.erase(FWaiting.begin(), FWaiting.begin() + qsizetype(n));
        FWritten += int(n);
    }
    if (FWaiting.empty())
        FRetryTimer->Stop();
    Changed(before);
    return FWaiting.empty();
}

int TRace_LapStore::WaitingCount(quint32 groupKey) const {
    return int(
        std::count_if(FWaiting.begin(), FWaiting.end(), [&](const TRow& row) { return row.Lap->GroupId == groupKey; }));
}

quint32 TRace_LapStore::LastWaitingKey() const {
    qint64 key = 0;
    for (const TRow& row : FWaiting)
        key = std::max(key, row.Lap->RowKey);
    return quint32(std::clamp<qint64>(key, 0, std::numeric_limits<quint32>::max()));
}

bool TRace_LapStore::RetryActive() const {
    return FRetryTimer->IsActive();
}

template <typename Pred> void TRace_LapStore::DropIf(Pred pred) {
    const int before = WaitingCount();
    FWaiting.erase(std::remove_if(FWaiting.begin(), FWaiting.end(), [&](const TRow& row) { return pred(*row.Lap); }),
                   FWaiting.end());
    if (FWaiting.empty())
        FRetryTimer->Stop();
    Changed(before);
}

void TRace_LapStore::DeleteHeat(quint32 groupKey, quint32 heatNumber, quint32 aboveKey) {
    DropIf([&](const TKVX_Lap& lap) {
        return lap.GroupId == groupKey && lap.HNr == heatNumber && lap.RowKey > qint64(aboveKey);
    });
}

void TRace_LapStore::DeletePilot(quint32 groupKey, quint32 pilotId) {
    DropIf([&](const TKVX_Lap& lap) { return lap.GroupId == groupKey && lap.PilotId == pilotId; });
}

void TRace_LapStore::MovePilot(quint32 groupKey, quint32 fromPilotId, quint32 toPilotId) {
    for (TRow& row : FWaiting)
        if (row.Lap->GroupId == groupKey && row.Lap->PilotId == fromPilotId)
            row.Lap->PilotId = toPilotId;
}

void TRace_LapStore::Changed(int before) {
    if (WaitingCount() != before && OnChanged)
        OnChanged();
}
