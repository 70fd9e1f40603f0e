/*
 * Resets a training scheme and caps the counted heats and n at 255 for the standings.
 */
#include "KVX_T_Scheme.h"

#include <algorithm>

TKVX_T_Scheme::TKVX_T_Scheme() {
    // Clearing in the constructor gives a new scheme zero fields and 00:00 times.
    Clear();
}

void TKVX_T_Scheme::Clear() {
    TKVX_Scheme::Clear();
    SchemeId = 0;
    EndModeValue = 0;
    StartModeValue = 0;
    RankingModeValue = 0;
    Duration = QTime(0, 0);
    ExtraTime = QTime(0, 0);
    TargetLaps = 0;
    Rounds = 0;
    CountedHeats = 0;
    BestN = 0;
    BestNVariant = 0;
    BestNColumn = 0;
    LaterRoundOrder = 0;
}

int TKVX_T_Scheme::CountedHeatsUsed() const {
    // Example: CountedHeats of 300 is used as 255.
    return int(std::min<quint32>(CountedHeats, 255));
}

int TKVX_T_Scheme::BestNUsed() const {
    return int(std::min<quint32>(BestN, 255));
}
