#pragma once
// A qualifying scheme: how a heat starts and ends, its length, rounds and ranking.
// Threads: window thread only.

#include "KVX_Scheme.h"

#include <QTime>
#include <array>

class TKVX_H_Scheme : public TKVX_Scheme {
public:
    TKVX_H_Scheme();

    // Every field 0 and the duration the current time of day.
    void Clear() override;
    // Key 1, scheme id 1, individual start, end by time, ranking by the best lap (n = 1),
    // 8 minutes, one round, no points.
    void SetDefaults();

    // 1 individual start, else 0 (common start).
    int StartMode() const { return StartModeValue == 1 ? 1 : 0; }
    // 1 by the best n laps, else 0 (laps and time).
    int RankingMode() const { return RankingModeValue == 1 ? 1 : 0; }
    // 1 by laps, 2 by time or laps, else 0 (by time).
    int EndMode() const { return EndModeValue == 1 || EndModeValue == 2 ? EndModeValue : 0; }
    // Seconds after a participant's time within which a passing still counts; 0 no limit.
    int ExtraTimeSeconds() const { return QTime(0, 0).secsTo(ExtraTime); }

    quint32 SchemeId = 0;
    quint8 Reserved = 0;
    quint8 EndModeValue = 0;
    quint8 StartModeValue = 0;
    quint8 RankingModeValue = 0;
    quint8 PointsMode = 0; // 0 one ranking over the counted rounds, 1 by points
    QTime Duration;
    QTime ExtraTime = QTime(0, 0);
    quint16 TargetLaps = 0;
    quint8 Rounds = 0;
    quint8 CountedRounds = 0;
    quint8 BestN = 0;
    quint8 BestNVariant = 0;    // 0 the n best laps, 1 the best n consecutive laps
    quint8 BestNColumn = 0;     // 0 best-n time, 1 best-n average
    quint8 PointsDirection = 0; // 0 ascending, 1 descending
    quint8 TieBreakMode = 0;
    quint8 PointsBaseMode = 0;
    std::array<quint32, 7> PointsTable{};
    std::array<quint32, 4> Values{};
    quint8 LaterRoundOrder = 0; // 1 by the previous heat, 2 by the standings
};
