/*
 * Fills one participant's standings record from three sources: the group it ran in, the heat
 * data's rating and the heat's run result. Each copy is skipped when its source is missing, and
 * the earlier values then stay.
 */
#include "KVX_ReportData.h"

#include "Core_RaceResults.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Result.h"

TKVX_ReportData::TKVX_ReportData() {
    Clear();
}

void TKVX_ReportData::Clear() {
    // Clear leaves the five times alone; Reset calls Clear and then clears them too.
    Laps = 0;
    Corrected = false;
    CorrectionFlags = 0;
    JuryText.clear();
    RaceKind = 6;
    GroupNumber = 0;
    FinalLetterIndex = 26;
    FinalLevel = 0;
    FinalNumber = 0;
    Rating = 0;
    Position = 0;
    Points = 0;
    RoundSummary.clear();
    RunHeatNumbers.clear();
}

void TKVX_ReportData::Reset() {
    Clear();
    for (TKVX_LapTime* time : {&TotalTime, &BestLap, &BestNTime, &AverageLap, &LastLap})
        time->Clear();
}

void TKVX_ReportData::CopyGroup(const TKVX_Group* group) {
    if (!group)
        return;
    RaceKind = group->RaceKind;
    GroupNumber = group->Number;
    FinalLetterIndex = group->FinalLetterIndex;
    FinalLevel = group->FinalLevel;
    FinalNumber = group->FinalNumber;
}

void TKVX_ReportData::CopyRating(const TKVX_HeatData* heatData) {
    if (heatData)
        Rating = heatData->Rating;
}

void TKVX_ReportData::CopyResult(const TKVX_Heat* heat) {
    // RunResult gives the kept copy of the last finished run, or the live results while none was
    // kept.
    const TKVX_Result* result = heat ? heat->RunResult() : nullptr;
    if (!result)
        return;
    TotalTime = result->TotalTime;
    BestLap = result->BestLap;
    BestNTime = result->BestNTime;
    AverageLap = result->AverageLap;
    LastLap = result->LastLap;
    Laps = qint32(result->Laps);
    Corrected = result->Corrected;
    CorrectionFlags = result->CorrectionFlags;
    JuryText = result->JuryText;
}

QString TKVX_ReportData::CorrectionText() const {
    return TKVX_Result::CorrectionLetters(CorrectionFlags);
}
