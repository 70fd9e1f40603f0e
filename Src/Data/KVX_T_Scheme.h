#pragma once
// A training scheme: how a training heat starts and ends, how many heats there are and how
// the training standings rank. No table. Threads: window thread only.

#include "KVX_Scheme.h"

#include <QTime>

class TKVX_T_Scheme : public TKVX_Scheme {
public:
    TKVX_T_Scheme();

    // Every field 0, the duration 00:00:00.
    void Clear() override;

    // 1 individual start, else 0 (common start).
    int StartMode() const { return StartModeValue == 1 ? 1 : 0; }
    // 1 by the best n laps, else 0 (laps and time).
    int RankingMode() const { return RankingModeValue == 1 ? 1 : 0; }
    // 1 by laps, 2 by time or laps, else 0 (by time).
    int EndMode() const { return EndModeValue == 1 || EndModeValue == 2 ? EndModeValue : 0; }
    // Counted heats and n as the standings use them: at most 255.
    int CountedHeatsUsed() const;
    int BestNUsed() const;

    quint32 SchemeId = 0;
    quint8 EndModeValue = 0;
    quint8 StartModeValue = 0;
    quint8 RankingModeValue = 0;
    QTime Duration = QTime(0, 0);
    QTime ExtraTime = QTime(0, 0); // after a participant's time; 00:00:00 no limit
    quint16 TargetLaps = 0;
    quint8 Rounds = 0;
    quint32 CountedHeats = 0;
    quint32 BestN = 0;
    quint8 BestNVariant = 0;    // 0 the n best laps, 1 the best n consecutive laps
    quint8 BestNColumn = 0;     // the grid shows 0 the best-n time, 1 the best-n average
    quint8 LaterRoundOrder = 0; // 1 by the previous heat, 2 by the standings
};
