/*
 * Adapts the qualifying race engine to training, race kind 2. Each override reads the section's
 * training groups or the rule's T scheme and falls back to fixed values when the section, rule or
 * scheme is missing. Standings are recalculated through the core's table manager.
 */
#include "Race_TrainingRaceManager.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "KVX_Group.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "KVX_UserAdds.h"
#include "Race_GroupManager.h"
#include "Race_TableManager.h"

#include <QTime>
#include <algorithm>

TKVX_Group* TRace_TrainingRaceManager::CurrentGroup() const {
    const TKVX_Section* section = Section();
    return section && section->TrainingGroupManager() ? section->TrainingGroupManager()->CurrentGroup() : nullptr;
}

TKVX_T_Scheme* TRace_TrainingRaceManager::TrainingScheme() const {
    const TKVX_Section* section = Section();
    return section && section->Rule() ? section->Rule()->TrainingScheme() : nullptr;
}

quint8 TRace_TrainingRaceManager::CountMode() const {
    return TrainingScheme() ? quint8(TrainingScheme()->EndMode()) : 0;
}

quint32 TRace_TrainingRaceManager::ExtraSeconds() const {
    // Seconds from 00:00 to ExtraTime, never below 0. For example, 00:02:30 gives 150.
    return TrainingScheme() ? quint32(std::max(QTime(0, 0).secsTo(TrainingScheme()->ExtraTime), 0)) : 0;
}

quint16 TRace_TrainingRaceManager::TargetLaps() const {
    return TrainingScheme() ? TrainingScheme()->TargetLaps : 0;
}

int TRace_TrainingRaceManager::StartMode() const {
    // Without a training scheme the start mode is 1.
    return TrainingScheme() ? TrainingScheme()->StartMode() : 1;
}

TRace_QualyRaceManager::TRanking TRace_TrainingRaceManager::Ranking() const {
    const TKVX_T_Scheme* scheme = TrainingScheme();
    if (!scheme)
        return {};
    return {scheme->RankingMode(), scheme->BestNUsed(), scheme->BestNVariant, scheme->BestNColumn == 1,
            scheme->LaterRoundOrder};
}

void TRace_TrainingRaceManager::PrepareProvisionalHeats(TKVX_UserAdds* entry, const TKVX_Group* group) const {
    // Makes sure the entry has one training heat per scheme round, or 1 without a scheme. It then
    // selects the group's current heat number, at least 1.
    entry->EnsureTrainingHeats(TrainingScheme() ? TrainingScheme()->Rounds : 1);
    entry->SelectTrainingHeat(std::max(CurrentHeatNumber(group), 1));
}

void TRace_TrainingRaceManager::SelectHeatOfKind(TKVX_Group* group, int n) const {
    group->SelectTrainingHeat(n);
}

TKVX_UserAddsList* TRace_TrainingRaceManager::CalcStandings() {
    if (TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr)
        manager->TableManager()->CalcTrainingTable(Section());
    // Section() must be non-null here. Without a core or race manager the list is returned without
    // being recalculated.
    return &Section()->TrainingStandings();
}
