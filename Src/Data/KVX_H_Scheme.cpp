/*
 * Resets a qualifying scheme and fills the default one.
 */
#include "KVX_H_Scheme.h"

#include "Platform_Clock.h"

TKVX_H_Scheme::TKVX_H_Scheme() {
    Clear();
}

void TKVX_H_Scheme::Clear() {
    TKVX_Scheme::Clear();
    SchemeId = 0;
    Reserved = 0;
    EndModeValue = 0;
    StartModeValue = 0;
    RankingModeValue = 0;
    PointsMode = 0;
    // The duration takes the current time of day, not zero, so a cleared scheme's length depends
    // on when Clear ran.
    Duration = TClock::Current().Now().time();
    ExtraTime = QTime(0, 0);
    TargetLaps = 0;
    Rounds = 0;
    CountedRounds = 0;
    BestN = 0;
    BestNVariant = 0;
    BestNColumn = 0;
    PointsDirection = 0;
    TieBreakMode = 0;
    PointsBaseMode = 0;
    PointsTable.fill(0);
    Values.fill(0);
    LaterRoundOrder = 0;
}

// Reserved, the points settings, PointsTable, Values, BestNVariant, BestNColumn and
// LaterRoundOrder keep their current values.
void TKVX_H_Scheme::SetDefaults() {
    Key = 1;
    SchemeId = 1;
    EndModeValue = 0;
    StartModeValue = 1;
    RankingModeValue = 1;
    PointsMode = 0;
    Duration = QTime(0, 8, 0);
    ExtraTime = QTime(0, 0);
    TargetLaps = 0;
    Rounds = 1;
    CountedRounds = 1;
    BestN = 1;
}
