#pragma once
// One transponder passing, and once stored one row of the table "laps".
// Threads: a decoder thread creates and fills a lap, then hands it to the window thread,
// which alone touches it from then on.
//
// A lap writes no stamp and keeps Key 0 after Insert: its rows are removed by the race
// logic's statements. Update does nothing for a lap with Key 0.

#include "BaseObject.h"

#include <QString>
#include <memory>

class TKVX_Lap : public TBaseObject {
public:
    static constexpr const char* kTable = "laps";

    TKVX_Lap();

    // Every field 0, false or empty.
    void Clear() override;
    void Reset() override { Clear(); }
    // Appends the row; returns 0 (also when the database failed, which is logged: see Stored()).
    quint32 Insert() override;
    bool Update() override;
    bool Delete() override;
    // Whether the last Insert reached the database.
    bool Stored() const { return FStored; }
    // Appends the row under the given key (one kept for it while it could not be written);
    // true when it reached the database.
    bool InsertAs(qint64 key);

    // A new lap with the same Key and fields; stamp, locked flag and track condition cleared.
    std::unique_ptr<TKVX_Lap> Clone() const;

    quint32 GroupId = 0;
    quint32 PilotId = 0;
    quint32 HNr = 0;      // heat number
    quint32 LapNr = 0;    // counted laps when stored
    quint32 SeqNr = 0;    // passing number of the decoder
    QString TxNr;         // transponder number as the decoder gives it
    quint32 LTimeAbs = 0; // total time (ms) once stored
    qint32 HitNr = 0;
    qint32 StrengthNr = 0;
    qint32 BatteryLoop = 0;
    quint16 AMBID_Source = 0;  // device protocol code
    quint8 Classification = 0; // 0..4, stored as 1..5 in "lap_classify"
    quint8 TrackCondition = 0;
    bool ValidLap = false;
    quint32 LTime = 0; // passing time on the decoder time base; the lap time once stored
    bool ManualLap = false;
    // The car number the race grid showed for its driver when it was stored (0: none): a page
    // written later from the rows numbers the cars as the grid did.
    quint32 CarNr = 0;
    // Timed on a device clock the heat's times are not on (from before the clock reset, or a lone
    // time far behind the device's clock): stored uncounted, never anyone's start or reference.
    // Not a column.
    bool StaleTime = false;
    // A doubtful time held by its decoder under this id; a later Recount with the same id counts
    // it. Not a column.
    quint32 HoldId = 0;
    bool Recount = false;
    // The row the last Insert wrote (0: none); Rewrite updates it.
    qint64 RowKey = 0;
    // Writes the fields into the row RowKey names; true when the row was updated.
    bool Rewrite();
    // Writes only what counting decides (lap number, valid flag, lap and total time) into the
    // row RowKey names; true when the row was updated.
    bool RewriteCount();

private:
    TDbColumns Columns() const;
    bool FStored = false;
};
