#include "Race_TableManager.h"

#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "Race_QualyTable.h"

bool TRace_TableManager::CalcQualyTable(TKVX_Section* section) {
    if (!section)
        return true;
    const TKVX_H_Scheme* scheme = section->Rule() ? section->Rule()->QualyScheme() : nullptr;
    if (!scheme)
        return true;
    TRace_QualyTable table(section);
    const int n = scheme->BestN;
    const int variant = scheme->BestNVariant;
    const int counted = scheme->CountedRounds;
    const int mode = scheme->RankingMode();
    if (scheme->PointsMode == 0) {
        if (mode == 0)
            table.SingleRanking(counted);
        else
            table.BestNRanking(n, variant, counted);
    } else if (scheme->PointsMode == 1) {
        if (scheme->PointsDirection == 0)
            table.PointsRankingAscending(n, variant, counted, mode);
        else if (scheme->PointsDirection == 1)
            table.PointsRankingDescending(n, variant, counted, mode);
    }
    return true;
}
