/*
 * Adapts the qualifying race engine to finals by overriding its hooks from the final scheme of the
 * section's rule. FinalType decides most choices. Ladder finals (0) record laps and rows under
 * heat number 0 and select the heat at the group's final-level size index. Letter finals (2) use
 * the group's current heat number and defer to the qualifying engine for cleared rows. Any other
 * type makes the row hooks return false and selects no ranked heat. Standings are computed by the
 * core's table manager into the section's final standings list.
 */
#include "Race_FinalRaceManager.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "KVX_F_Scheme.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_Lap.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Race_FinalManager.h"
#include "Race_TableManager.h"
#include "Race_Utils.h"

#include <QTime>
#include <algorithm>

namespace {

// Final-type values of the F scheme; a type matching neither constant falls through to the default
// branches below.
constexpr int kLadder = 0;
constexpr int kLetter = 2;

} // namespace

TKVX_Group* TRace_FinalRaceManager::CurrentGroup() const {
    const TKVX_Section* section = Section();
    return section && section->FinalGroupManager() ? section->FinalGroupManager()->CurrentGroup() : nullptr;
}

TKVX_F_Scheme* TRace_FinalRaceManager::FinalScheme() const {
    const TKVX_Section* section = Section();
    return section && section->Rule() ? section->Rule()->FinalScheme() : nullptr;
}

int TRace_FinalRaceManager::FinalType() const {
    // Without a scheme the manager behaves as a ladder final.
    return FinalScheme() ? FinalScheme()->FinalType() : kLadder;
}

int TRace_FinalRaceManager::LadderHeatCount() const {
    const TKVX_Section* section = Section();
    const TRace_FinalManager* groups = section ? section->FinalGroupManager() : nullptr;
    // Only the last group is consulted, so its level fixes how many final heats
    // PrepareProvisionalHeats gives a provisional entry.
    const TKVX_Group* last = groups && groups->GroupCount() > 0 ? groups->GetGroup(groups->GroupCount() - 1) : nullptr;
    return last ? FinalSizeIndex(last->FinalLevel) : 1;
}

quint32 TRace_FinalRaceManager::ExtraSeconds() const {
    // Seconds from midnight to ExtraTime, e.g. 00:01:30 gives 90; a negative result is clamped to
    // 0 before the unsigned cast.
    return FinalScheme() ? quint32(std::max(QTime(0, 0).secsTo(FinalScheme()->ExtraTime), 0)) : 0;
}

bool TRace_FinalRaceManager::RowsHeatNumber(const TKVX_Group* group, quint32& heatNumber) const {
    // Zeroed first so a false return never leaves the caller's previous value behind.
    heatNumber = 0;
    if (!group)
        return false;
    if (FinalType() == kLadder)
        return true;
    if (FinalType() != kLetter)
        return false;
    // A current heat number below 0 is clamped to 0 before the unsigned cast.
    heatNumber = quint32(std::max(CurrentHeatNumber(group), 0));
    return true;
}

bool TRace_FinalRaceManager::ClearedRowsHeatNumber(const TKVX_Group* group, quint32& heatNumber) const {
    if (FinalType() == kLadder) {
        heatNumber = 0;
        // For ladder finals the answer depends only on whether a group was given; the heat number
        // is always 0.
        return group != nullptr;
    }
    if (FinalType() != kLetter)
        return false;
    return TRace_QualyRaceManager::ClearedRowsHeatNumber(group, heatNumber);
}

int TRace_FinalRaceManager::StartMode() const {
    return FinalScheme() ? FinalScheme()->StartMode() : 1;
}

void TRace_FinalRaceManager::SetLapHeatNumber(TKVX_Lap& lap, const TKVX_Group* group) const {
    if (FinalType() == kLadder)
        lap.HNr = 0;
    else if (FinalType() == kLetter)
        lap.HNr = quint32(std::max(CurrentHeatNumber(group), 0));
}

quint32 TRace_FinalRaceManager::PilotIdOf(const TKVX_UserAdds* entry, const TKVX_Group* group) const {
    // Kind-4 pilot ids are kept per final level; without a group level 1 is used.
    return entry->PilotIdFor(group ? group->FinalLevel : 1, 4);
}

void TRace_FinalRaceManager::SetProvisionalPilotId(TKVX_UserAdds* entry, const TKVX_Group* group,
                                                   quint32 pilotId) const {
    entry->SetPilotIdAt(pilotId, group ? group->FinalLevel : 1, 4);
}

bool TRace_FinalRaceManager::SelectRankedHeat(TKVX_Group* group) const {
    if (FinalType() == kLadder) {
        // Ladder groups hold one heat per level; the heat at the group's level size index is made
        // current before the grid sorts.
        group->SelectFinalHeat(FinalSizeIndex(group->FinalLevel));
        return true;
    }
    // Letter finals rank by the heat that is already current, so nothing is selected.
    return FinalType() == kLetter;
}

void TRace_FinalRaceManager::SortFinished(TKVX_Group* group) const {
    // For final types other than ladder and letter nothing is sorted.
    if (SelectRankedHeat(group))
        group->SortLive(TKVX_Group::kSortByBestLap, false);
}

TRace_QualyRaceManager::TRanking TRace_FinalRaceManager::Ranking() const {
    TRanking ranking;
    if (FinalType() == kLetter && FinalScheme())
        ranking.LaterRoundOrder = FinalScheme()->LaterRoundOrder;
    return ranking;
}

void TRace_FinalRaceManager::OrderBeforeStart(TKVX_Group* group) {
    // Ladder groups are renumbered first, so the base ordering works on the new numbers.
    if (FinalType() == kLadder)
        group->Renumber();
    TRace_QualyRaceManager::OrderBeforeStart(group);
}

void TRace_FinalRaceManager::PrepareProvisionalHeats(TKVX_UserAdds* entry, const TKVX_Group* group) const {
    if (FinalType() == kLadder) {
        // A provisional entry gets heats up to LadderHeatCount so the heat at its group's level
        // exists before it is selected.
        entry->EnsureFinalHeats(LadderHeatCount());
        entry->SelectFinalHeat(FinalSizeIndex(group->FinalLevel));
    } else if (FinalType() == kLetter) {
        entry->EnsureFinalHeats(FinalScheme()->LetterHeatCount(group->FinalLetterIndex));
        // Heats are sized by the scheme's count for the group's letter; a current heat number
        // below 1 selects heat 1.
        entry->SelectFinalHeat(std::max(CurrentHeatNumber(group), 1));
    }
}

void TRace_FinalRaceManager::SelectHeatOfKind(TKVX_Group* group, int n) const {
    group->SelectFinalHeat(n);
}

TKVX_UserAddsList* TRace_FinalRaceManager::CalcStandings() {
    // Without a core or race manager the standings list is returned without recalculation.
    if (TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr)
        manager->TableManager()->CalcFinalTable(Section());
    return &Section()->FinalStandings();
}
