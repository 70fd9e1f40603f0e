#pragma once
// The race grid as plain data: one row of display values per participant, in display order.
// The qualifying race manager fills it on every refresh inside an update bracket; the race
// window shows it. Observers are told once per closed bracket.
// Threads: window thread only.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class TKVX_UserAdds;

class TRace_GridModel {
public:
    struct TRow {
        TKVX_UserAdds* Entry = nullptr; // valid until the next refresh; not owned
        quint8 State = 0;               // live result state (colours and the index column)
        quint32 Number = 0;             // car number
        quint32 VehicleNr = 0;          // car number
        int Progress = 0;               // 0..100
        QString Driver;
        QString Info;
        QString Trend;        // symbol-font character as sent to the peers
        quint8 TrendCode = 0; // 0 steady, 1 faster, 2 slower (for an on-screen arrow)
        quint32 Rounds = 0;   // laps
        // The times in ms behind the texts below.
        quint32 BestNMs = 0;
        quint32 RoundTimeMs = 0;
        quint32 AbsolutTimeMs = 0;
        quint32 BestTimeMs = 0;
        quint32 MediumTimeMs = 0;
        QString BestN;       // short time text
        QString RoundTime;   // last lap, short text
        QString AbsolutTime; // total time, long text
        QString BestTime;    // short text
        QString MediumTime;  // short text
        quint32 Forecast = 0;
        QString Transponder;
        QString Club;
        QString Country;
        quint32 PilotNumber = 0;
    };

    // Opens an update bracket; brackets nest.
    void BeginUpdate() { ++FUpdateDepth; }
    // Closes a bracket; closing the outermost one tells the observer.
    void EndUpdate();
    bool UpdateOpen() const { return FUpdateDepth > 0; }

    // Closes its bracket however the scope is left.
    class TUpdateScope {
    public:
        explicit TUpdateScope(TRace_GridModel& model) : FModel(model) { FModel.BeginUpdate(); }
        ~TUpdateScope() { FModel.EndUpdate(); }
        TUpdateScope(const TUpdateScope&) = delete;
        TUpdateScope& operator=(const TUpdateScope&) = delete;

    private:
        TRace_GridModel& FModel;
    };

    void SetRows(std::vector<TRow> rows);
    void Clear() { SetRows({}); }
    int RowCount() const { return int(FRows.size()); }
    // The row at the index; nullptr outside.
    const TRow* Row(int index) const;
    const std::vector<TRow>& Rows() const { return FRows; }
    // Index of the row of the entry, -1 when absent.
    int IndexOfEntry(const TKVX_UserAdds* entry) const;
    // Counts every closed bracket that changed the rows.
    quint64 Revision() const { return FRevision; }

    // Called after the outermost bracket closed with new rows.
    std::function<void()> OnChanged;

private:
    std::vector<TRow> FRows;
    int FUpdateDepth = 0;
    bool FChanged = false;
    quint64 FRevision = 0;
};
