#pragma once
// One row of the published race grid: a plain value that is copied whole between the window
// thread, which fills it, and the peer server threads, which read copies of it.
// Threads: Fill runs on the window thread; copies may be used anywhere.

#include <QString>
#include <QtGlobal>

class TKVX_UserAdds;

class TInterfaceData {
public:
    quint8 State = 0;        // A: live result state code
    quint8 Position = 0;     // B: row number 1..50
    quint8 CarNumber = 0;    // C
    QString Driver;          // D
    QString Info;            // E
    QString Trend;           // F
    quint16 Laps = 0;        // G
    quint32 LastLapTime = 0; // H
    quint32 TotalTime = 0;   // I
    quint32 BestNTime = 0;   // J
    quint32 BestTime = 0;    // K
    quint32 MediumTime = 0;  // L
    quint16 SpareCount = 0;  // M: carried, never set
    quint32 SpareTime = 0;   // U: carried, never set
    QString Transponder;     // N
    QString Club;            // O
    QString Country;         // P
    qint32 PilotNumber = 0;  // Q
    QString ExtraText1;      // R
    QString ExtraText2;      // S
    qint32 Progress = 0;     // T

    // Fills every field from the entry, its person and its live result. The race kind picks the
    // car number; the selector picks the best-n value (0 best-n time, 1 second best-n time,
    // other values leave it as it was).
    void Fill(int position, const TKVX_UserAdds* entry, int raceKind, int bestNSelector);
    void Clear();

    bool operator==(const TInterfaceData&) const = default;
};
