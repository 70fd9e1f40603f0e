#pragma once
// The result of one participant in one heat, one row of table "results": laps, times, the
// race director's corrections with their letters, the values before correction and a penalty.
// The live counter derives from it and fills the values while the heat runs.
// Threads: window thread only.

#include "BaseObject.h"
#include "KVX_LapTime.h"

#include <QString>
#include <QtGlobal>

class TKVX_Result : public TBaseObject {
public:
    // Correction bits; CorrectionText prints their letters in this order.
    enum TCorrection : int {
        kCorrectedLaps = 0,      // "L"
        kCorrectedTotal = 1,     // "T"
        kCorrectedBestLap = 2,   // "B"
        kCorrectedBestN = 3,     // "Bn"
        kPenalty = 4,            // "P"
        kDisqualified = 5,       // "D"
        kStopAndGo = 6,          // "S"
    };
    static constexpr int kCorrectionCount = 7;

    TKVX_Result();
    ~TKVX_Result() override;

    // Keys, laps, forecast, flags and jury text to 0; the times keep their values.
    void Clear() override;
    // Laps, forecast, flags, jury text and every time to 0; the keys keep their values.
    void Reset() override;
    // Rewrites the row with Key; a result that was never inserted (Key 0) writes nothing.
    bool Update() override;
    quint32 Insert() override;
    bool Delete() override;
    // Copies the key and every value (not the stamp and not the locked flag).
    virtual void Assign(const TKVX_Result& other);

    // Reads Key back by the insert stamp.
    bool ReadKey();

    // on 1 sets the bit and the corrected flag; on 0 clears the bit and leaves the flag;
    // any other value or bit changes nothing.
    void SetCorrected(int on, int bit);
    bool IsCorrected(int bit) const;
    // Letters of the set bits in bit order, joined by ", ".
    QString CorrectionText() const { return CorrectionLetters(CorrectionFlags); }
    static QString CorrectionLetters(quint8 flags);
    // The uncorrected values := the current ones.
    void SaveOriginals();

    quint32 GroupKey = 0;
    quint32 PilotId = 0;
    quint32 HeatNumber = 0;
    quint32 Laps = 0;
    quint32 Forecast = 0;
    TKVX_LapTime PredictedLapTime; // not stored
    TKVX_LapTime TotalTime;
    TKVX_LapTime BestLap;
    TKVX_LapTime BestNTime;
    TKVX_LapTime BestNAverage; // not stored
    TKVX_LapTime AverageLap;
    TKVX_LapTime LastLap;
    bool Corrected = false;
    quint8 CorrectionFlags = 0;
    QString JuryText;
    quint32 LapsOriginal = 0;
    TKVX_LapTime TotalTimeOriginal;
    TKVX_LapTime BestLapOriginal;
    TKVX_LapTime BestNTimeOriginal;
    TKVX_LapTime PenaltyTime;

private:
    // Laps, forecast, flags and jury text to 0.
    void ClearCounts();
    TDbColumns Columns() const;
};
