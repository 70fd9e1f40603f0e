#pragma once
// The standings aggregate of one participant entry: what the standings tables fill and the
// reports read (times, laps, corrections, the group it ran in, rating, position and points).
// Threads: window thread only.

#include "KVX_LapTime.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class TKVX_Group;
class TKVX_Heat;
class TKVX_HeatData;

class TKVX_ReportData {
public:
    TKVX_ReportData();

    // Laps, corrections, group values, rating, position, points, summary and run
    // heats to their defaults; the times keep their values.
    void Clear();
    // Clear, and every time 0.
    void Reset();
    // Race kind, number, letter, level and final number of the group; nothing for nullptr.
    void CopyGroup(const TKVX_Group* group);
    // The rating of the heat data; nothing for nullptr.
    void CopyRating(const TKVX_HeatData* heatData);
    // Times, laps, corrections and jury text of the heat's results; nothing for nullptr or a
    // heat without results.
    void CopyResult(const TKVX_Heat* heat);

    QString CorrectionText() const;

    TKVX_LapTime TotalTime;
    TKVX_LapTime BestLap;
    TKVX_LapTime BestNTime;
    TKVX_LapTime AverageLap;
    TKVX_LapTime LastLap;
    qint32 Laps = 0;
    bool Corrected = false;
    quint8 CorrectionFlags = 0;
    QString JuryText;
    quint8 RaceKind = 6;
    quint32 GroupNumber = 0;
    quint8 FinalLetterIndex = 26;
    quint16 FinalLevel = 0;
    quint16 FinalNumber = 0;
    quint8 Rating = 0; // the final standings read it as the double-final flag
    qint16 Position = 0;
    quint16 Points = 0;
    QString RoundSummary;
    // The numbers of the heats the entry has run, in the order the standings counted them.
    QList<quint32> RunHeatNumbers;
};
