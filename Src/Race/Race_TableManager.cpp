/*
 * Turns a section's rule schemes into one standings calculation. Qualifying dispatches on the H
 * scheme's points mode and ranking mode, training on the T scheme's ranking mode, and the final on
 * the F scheme's final type. Each call builds a new calculator on the stack, so no heat order
 * carries over between calls.
 */
#include "Race_TableManager.h"

#include "KVX_F_Scheme.h"
#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "Race_FinalTable.h"
#include "Race_QualyTable.h"
#include "Race_TrainingTable.h"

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
    // Points mode 0 ranks by laps and time for ranking mode 0 and by best n for any other. Points
    // mode 1 ranks by points, ascending for direction 0 and descending for 1. Other modes or
    // directions calculate nothing, and the calculators' results are discarded.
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

bool TRace_TableManager::CalcTrainingTable(TKVX_Section* section) {
    const TKVX_T_Scheme* scheme = section && section->Rule() ? section->Rule()->TrainingScheme() : nullptr;
    if (!scheme)
        return true;
    TRace_TrainingTable table(section);
    if (scheme->RankingMode() == 0)
        table.SingleRanking(scheme->CountedHeatsUsed());
    else
        table.BestNRanking(scheme->BestNUsed(), scheme->BestNVariant, scheme->CountedHeatsUsed());
    return true;
}

bool TRace_TableManager::CalcFinalTable(TKVX_Section* section) {
    const TKVX_F_Scheme* scheme = section && section->Rule() ? section->Rule()->FinalScheme() : nullptr;
    if (!scheme)
        return true;
    const int type = scheme->FinalType();
    // Only final types 0, 2 and 3 have standings.
    if (type != 0 && type != 2 && type != 3)
        return true;
    TRace_FinalTable table(section);
    return table.Calculate(type);
}
