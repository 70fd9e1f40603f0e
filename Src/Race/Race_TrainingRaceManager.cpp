#include "Race_TrainingRaceManager.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "KVX_Group.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Race_GroupManager.h"
#include "Race_TableManager.h"
#include "Race_Utils.h"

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
    return TrainingScheme() ? quint32(std::max(QTime(0, 0).secsTo(TrainingScheme()->ExtraTime), 0)) : 0;
}

quint16 TRace_TrainingRaceManager::TargetLaps() const {
    return TrainingScheme() ? TrainingScheme()->TargetLaps : 0;
}

int TRace_TrainingRaceManager::StartMode() const {
    return TrainingScheme() ? TrainingScheme()->StartMode() : 1;
}

void TRace_TrainingRaceManager::UpdateBestN(TCore_RaceResults* results) const {
    const TKVX_T_Scheme* scheme = TrainingScheme();
    if (scheme && scheme->RankingMode() == 1 && results->ValidLapCount() >= 1)
        results->BestNTime.SetValue(SumBestLaps(results, scheme->BestNUsed(), scheme->BestNVariant));
}

void TRace_TrainingRaceManager::SortFinished(TKVX_Group* group) const {
    const int ranking = TrainingScheme() ? TrainingScheme()->RankingMode() : 0;
    group->SortLive(ranking == 0 ? TKVX_Group::kSortByBestLap : TKVX_Group::kSortByBestN, false);
}

void TRace_TrainingRaceManager::SortRunning(TKVX_Group* group) const {
    const int ranking = TrainingScheme() ? TrainingScheme()->RankingMode() : 0;
    group->SortLive(ranking == 0 ? TKVX_Group::kSortByBestLap : TKVX_Group::kSortByBestN, true);
}

void TRace_TrainingRaceManager::OrderBeforeStart(TKVX_Group* group) {
    group->SortLive(TKVX_Group::kSortByCarNumber, false);
    const TKVX_T_Scheme* scheme = TrainingScheme();
    if (CurrentHeatNumber(group) > 1 && scheme) {
        if (scheme->LaterRoundOrder == 1)
            OrderByPreviousHeat(group);
        else if (scheme->LaterRoundOrder == 2)
            OrderByStandings(group);
    }
}

void TRace_TrainingRaceManager::SetRowNumbers(TRace_GridModel::TRow& row, const TKVX_UserAdds* entry,
                                              int position) const {
    row.Number = quint32(position);
    row.VehicleNr = entry->CarNumber(Kind());
}

bool TRace_TrainingRaceManager::BestNAverageColumn() const {
    return TrainingScheme() && TrainingScheme()->BestNColumn == 1;
}

quint32 TRace_TrainingRaceManager::WantedCarNumber(const TKVX_Group* group, const QString& transponder) const {
    Q_UNUSED(transponder);
    return quint32(group->ParticipantCount() + 1);
}

bool TRace_TrainingRaceManager::NameProvisional(TKVX_User* user, const QString& transponder) const {
    user->LastName = transponder;
    return false;
}

void TRace_TrainingRaceManager::PrepareProvisionalHeats(TKVX_UserAdds* entry, const TKVX_Group* group) const {
    entry->EnsureTrainingHeats(TrainingScheme() ? TrainingScheme()->Rounds : 1);
    entry->SelectTrainingHeat(std::max(CurrentHeatNumber(group), 1));
}

void TRace_TrainingRaceManager::SelectHeatOfKind(TKVX_Group* group, int n) const {
    group->SelectTrainingHeat(n);
}

TKVX_UserAddsList* TRace_TrainingRaceManager::CalcStandings() {
    if (TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr)
        manager->TableManager()->CalcTrainingTable(Section());
    return &Section()->TrainingStandings();
}
