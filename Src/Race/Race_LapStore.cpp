/*
 * Writes lap rows to the database at once while nothing is queued, and otherwise keeps owned
 * copies of them in FWaiting under keys handed out ahead of the table. Insert and Rewrite wrap a
 * single change and call Write. Write writes directly only while the queue is empty; a failed
 * write, or a non-empty queue, sends the changes to Keep. Keep gives new rows keys through
 * NextKey, merges changes into rows already waiting and starts the repeating retry timer, whose
 * ticks call WriteWaiting to drain the queue in transactions. FLastKey is shared by direct inserts
 * and NextKey, so queued keys stay above every key already stored.
 */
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

// Null both when there is no client and when it is disconnected, so callers treat either case as
// "no database".
TdmFFClient* ConnectedClient() {
    TdmFFClient* client = TBaseObject::Client();
    return client && client->Connected() ? client : nullptr;
}

// The queue owns this copy, so the caller's lap may change or go away once Write returns;
// TrackCondition is set from the lap on top of whatever Clone copies.
std::unique_ptr<TKVX_Lap> RowCopy(const TKVX_Lap& lap) {
    std::unique_ptr<TKVX_Lap> copy = lap.Clone();
    copy->TrackCondition = lap.TrackCondition;
    return copy;
}

// What counting decides, from one lap into another.
void TakeCount(TKVX_Lap& to, const TKVX_Lap& from) {
    to.LapNr = from.LapNr;
    to.ValidLap = from.ValidLap;
    to.LTime = from.LTime;
    to.LTimeAbs = from.LTimeAbs;
}

// For an insert, success is read back from Stored() rather than taken from Insert. The final false
// is reached only for a value outside the three enumerators.
bool WriteRow(TKVX_Lap& lap, TRace_LapStore::TWrite kind) {
    switch (kind) {
    case TRace_LapStore::TWrite::kInsert:
        lap.Insert();
        return lap.Stored();
    case TRace_LapStore::TWrite::kRewrite:
        return lap.Rewrite();
    case TRace_LapStore::TWrite::kRewriteCount:
        return lap.RewriteCount();
    }
    return false;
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
    return Write({{&lap, TWrite::kInsert}});
}

bool TRace_LapStore::Rewrite(TKVX_Lap& lap) {
    return Write({{&lap, TWrite::kRewrite}});
}

bool TRace_LapStore::Write(const std::vector<TChange>& changes) {
    TdmFFClient* client = ConnectedClient();
    if (!client)
        return false;
    // Any rewrite needs an existing key; a single one with RowKey <= 0 fails the whole batch
    // before anything is written or queued.
    const auto rowless = [](const TChange& change) {
        return change.Kind != TWrite::kInsert && change.Lap->RowKey <= 0;
    };
    if (std::any_of(changes.begin(), changes.end(), rowless))
        return false;
    // Reached only with a connected client, so an empty batch without a database still returns
    // false.
    if (changes.empty())
        return true;
    // Direct writes happen only while nothing waits, so a new row never reaches the table ahead of
    // older waiting rows, and keys keep the order of the calls.
    if (FWaiting.empty()) {
        const auto write = [](const TChange& change) { return WriteRow(*change.Lap, change.Kind); };
        // A single change skips the transaction; with several, all_of stops at the first failing
        // write and the transaction reports the failure.
        const bool written = changes.size() == 1 ? write(changes.front()) : client->Transaction([&] {
            return std::all_of(changes.begin(), changes.end(), write);
        });
        if (written) {
            // FLastKey follows the largest inserted key, so NextKey hands out keys above it: after
            // a direct insert with key 41, the next queued insert gets 42.
            for (const TChange& change : changes)
                if (change.Kind == TWrite::kInsert)
                    FLastKey = std::max(FLastKey, change.Lap->RowKey);
            return true;
        }
        // Just failed: the retry tries again.
        return Keep(changes);
    }
    // Something already waits, so the changes queue behind it and a drain is tried at once; true
    // even when that drain fails, because they are kept.
    if (!Keep(changes))
        return false;
    WriteWaiting();
    return true;
}

bool TRace_LapStore::Keep(const std::vector<TChange>& changes) {
    const auto waitingRow = [this](qint64 key) {
        return std::find_if(FWaiting.begin(), FWaiting.end(), [&](const TRow& row) { return row.Lap->RowKey == key; });
    };
    const auto joins = [&](const TChange& change) {
        return change.Kind != TWrite::kInsert && waitingRow(change.Lap->RowKey) != FWaiting.end();
    };
    // Changes that merge into a waiting row add no row, and inserts never merge. With 99,999 rows
    // waiting and a batch of three where two merge, only one more row counts, so 100,000 is still
    // allowed.
    const size_t more = changes.size() - size_t(std::count_if(changes.begin(), changes.end(), joins));
    if (FWaiting.size() + more > size_t(kMaxWaiting))
        return false;
    const int before = WaitingCount();
    // WrittenCount restarts only when the queue was empty before this batch.
    if (before == 0)
        FWritten = 0;
    for (const TChange& change : changes) {
        const auto row = change.Kind == TWrite::kInsert ? FWaiting.end() : waitingRow(change.Lap->RowKey);
        if (row == FWaiting.end()) {
            if (change.Kind == TWrite::kInsert)
                change.Lap->RowKey = NextKey();
            FWaiting.push_back({RowCopy(*change.Lap), change.Kind});
        } else if (change.Kind == TWrite::kRewrite) {
            // The row is written with the new values, as a new row when it is one.
            row->Lap = RowCopy(*change.Lap);
            // A full rewrite turns a pending count-only rewrite into a full one, but a waiting
            // insert stays an insert so the row is still created.
            if (row->Kind == TWrite::kRewriteCount)
                row->Kind = TWrite::kRewrite;
        } else {
            // A count-only change copies only the counting fields and leaves the row's kind as it
            // is.
            TakeCount(*row->Lap, *change.Lap);
        }
    }
    if (!FRetryTimer->IsActive())
        FRetryTimer->Start();
    Changed(before);
    return true;
}

qint64 TRace_LapStore::NextKey() {
    // A new row takes the key the table would give it; behind a waiting new row, the next one.
    const bool newRowWaits =
        std::any_of(FWaiting.begin(), FWaiting.end(), [](const TRow& row) { return row.Kind == TWrite::kInsert; });
    // A waiting insert already holds a key above everything in the table, so the database is asked
    // only when none waits.
    if (!newRowWaits) {
        if (TdmFFClient* client = ConnectedClient()) {
            const auto atLeast = [this](const QSqlRecord& row) {
                FLastKey = std::max(FLastKey, row.value(0).toLongLong());
            };
            // Both the table's max key and SQLite's AUTOINCREMENT sequence are read, and the
            // larger wins, so keys of deleted rows are not handed out again.
            client->SelectSql(QStringLiteral("SELECT max(key) FROM laps;"), {}, atLeast);
            client->SelectSql(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'laps';"), {}, atLeast);
        }
    }
    // For example, a table max of 40 and a sequence of 45 leave FLastKey at 45, so this returns
    // 46.
    return ++FLastKey;
}

bool TRace_LapStore::WriteWaiting() {
    const int before = WaitingCount();
    TdmFFClient* client = ConnectedClient();
    while (client && !FWaiting.empty()) {
        // Batches of at most kRowsPerWrite: 1,200 waiting rows go as 500, 500 and 200.
        const size_t n = std::min(FWaiting.size(), kRowsPerWrite);
        const bool written = client->Transaction([&] {
            for (size_t i = 0; i < n; ++i) {
                TKVX_Lap& lap = *FWaiting[i].Lap;
                const TWrite kind = FWaiting[i].Kind;
                // Inserts use InsertAs with the key handed out earlier, so the stored row has the
                // key the caller already holds.
                if (!(kind == TWrite::kInsert ? lap.InsertAs(lap.RowKey) : WriteRow(lap, kind)))
                    return false;
            }
            return true;
        });
        // A failed batch stays queued whole and the loop stops until the next tick or the next
        // Write.
        if (!written)
            break;
        // Rows leave the queue only after their transaction succeeded.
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
    // Keys outside the quint32 range are clamped: a negative key gives 0.
    return quint32(std::clamp<qint64>(key, 0, std::numeric_limits<quint32>::max()));
}

bool TRace_LapStore::RetryActive() const {
    return FRetryTimer->IsActive();
}

// Drops only queued rows for which pred holds; rows already in the table are not touched here.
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
        // Only rows with keys strictly above aboveKey are dropped.
        return lap.GroupId == groupKey && lap.HNr == heatNumber && lap.RowKey > qint64(aboveKey);
    });
}

void TRace_LapStore::DeletePilot(quint32 groupKey, quint32 pilotId) {
    DropIf([&](const TKVX_Lap& lap) { return lap.GroupId == groupKey && lap.PilotId == pilotId; });
}

// Changes no count, so OnChanged is not fired.
void TRace_LapStore::MovePilot(quint32 groupKey, quint32 fromPilotId, quint32 toPilotId) {
    for (TRow& row : FWaiting)
        if (row.Lap->GroupId == groupKey && row.Lap->PilotId == fromPilotId)
            row.Lap->PilotId = toPilotId;
}

// Fires only when the count differs from the one before, so a change merged into a waiting row
// stays silent.
void TRace_LapStore::Changed(int before) {
    if (WaitingCount() != before && OnChanged)
        OnChanged();
}
