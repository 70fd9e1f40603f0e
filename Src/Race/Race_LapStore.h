#pragma once
// Writes the rows of table "laps" for the live counters and keeps those it cannot write yet (a
// full disk): such a row waits in memory under the key it is to have, and every later row waits
// behind it, so the keys keep the order of the passings and a counter may count the passing at
// once. The waiting rows are written, oldest first, as soon as a write works again: with the
// next row and on a retry every second.
// Threads: window thread only.

#include <QtGlobal>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TKVX_Lap;
class TTimer;

class TRace_LapStore {
public:
    // Rows kept at most; a row beyond them is neither written nor kept.
    static constexpr int kMaxWaiting = 100000;
    static constexpr int kRetryMs = 1000;

    TRace_LapStore();
    ~TRace_LapStore();
    TRace_LapStore(const TRace_LapStore&) = delete;
    TRace_LapStore& operator=(const TRace_LapStore&) = delete;

    // What a change writes: a new row, every column of the row RowKey names, or only what
    // counting decides there (lap number, valid flag, lap and total time).
    enum class TWrite : quint8 { kInsert, kRewrite, kRewriteCount };
    struct TChange {
        TKVX_Lap* Lap = nullptr; // not owned; read during the call only
        TWrite Kind = TWrite::kInsert;
    };

    // Writes the lap's row, or keeps it waiting; either way the lap's RowKey is the row's key
    // afterwards. False only when the row is neither written nor kept (no database, or too many
    // rows wait).
    bool Insert(TKVX_Lap& lap);
    // The row the lap's RowKey names takes the lap's values, whether it waits or is written; a
    // rewrite that cannot be written waits as well. False as for Insert.
    bool Rewrite(TKVX_Lap& lap);
    // Writes the changes in one transaction, or keeps them all waiting in their order; a change
    // to a row that waits goes into that row. Each new row's lap gets its RowKey. False, with
    // nothing written or kept, when they can be neither.
    bool Write(const std::vector<TChange>& changes);
    // Writes the waiting rows, oldest first, until a write fails; true when none waits any more.
    bool WriteWaiting();

    int WaitingCount() const { return int(FWaiting.size()); }
    // The waiting rows of the group.
    int WaitingCount(quint32 groupKey) const;
    // Rows written out of the waiting ones since the last time none waited.
    int WrittenCount() const { return FWritten; }
    // The highest key a waiting row is to have; 0 when none waits.
    quint32 LastWaitingKey() const;
    bool RetryActive() const;

    // The waiting rows go as the written ones went by the statement of the same name.
    void DeleteHeat(quint32 groupKey, quint32 heatNumber, quint32 aboveKey);
    void DeletePilot(quint32 groupKey, quint32 pilotId);
    void MovePilot(quint32 groupKey, quint32 fromPilotId, quint32 toPilotId);

    // Told whenever the number of waiting rows changed.
    std::function<void()> OnChanged;

private:
    struct TRow {
        std::unique_ptr<TKVX_Lap> Lap;
        TWrite Kind = TWrite::kInsert; // a rewrite: the row is written, its new values wait
    };
    // Keeps the changes waiting in order behind the rows that wait, a change to a waiting row in
    // that row; false, with nothing kept, when too many would wait.
    bool Keep(const std::vector<TChange>& changes);
    qint64 NextKey();
    template <typename Pred> void DropIf(Pred pred);
    void Changed(int before);

    std::deque<TRow> FWaiting;
    qint64 FLastKey = 0; // the highest key given or seen
    int FWritten = 0;
    std::unique_ptr<TTimer> FRetryTimer;
};
