#pragma once
// Runs the training heats of the current section (race kind 2): the qualifying heats' engine on
// the section's training groups, with the rule's training scheme. The grid numbers rows by
// position and tells the peers nothing.
// Threads: window thread only.

#include "Race_QualyRaceManager.h"

class TKVX_T_Scheme;

class TRace_TrainingRaceManager : public TRace_QualyRaceManager {
public:
    int Kind() const override { return 2; }
    TKVX_Group* CurrentGroup() const override;
    // The T scheme of the section's rule, or nullptr.
    TKVX_T_Scheme* TrainingScheme() const;
    quint8 CountMode() const override;
    quint32 ExtraSeconds() const override;

    int StartMode() const override;

protected:
    quint16 TargetLaps() const override;
    void UpdateBestN(TCore_RaceResults* results) const override;
    void SortFinished(TKVX_Group* group) const override;
    void SortRunning(TKVX_Group* group) const override;
    void OrderBeforeStart(TKVX_Group* group) override;
    void SetRowNumbers(TRace_GridModel::TRow& row, const TKVX_UserAdds* entry, int position) const override;
    bool ShowsProgress() const override { return false; }
    bool BestNAverageColumn() const override;
    bool NotifiesPeers() const override { return false; }
    bool UsesClubTransponders() const override { return true; }
    quint32 WantedCarNumber(const TKVX_Group* group, const QString& transponder) const override;
    bool NameProvisional(TKVX_User* user, const QString& transponder) const override;
    void PrepareProvisionalHeats(TKVX_UserAdds* entry, const TKVX_Group* group) const override;
    void SelectHeatOfKind(TKVX_Group* group, int n) const override;
    TKVX_UserAddsList* CalcStandings() override;
};
