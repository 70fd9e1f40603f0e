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
    TRanking Ranking() const override;
    bool NumbersByPosition() const override { return true; }
    bool ShowsProgress() const override { return false; }
    bool NotifiesPeers() const override { return false; }
    bool UsesClubTransponders() const override { return true; }
    void PrepareProvisionalHeats(TKVX_UserAdds* entry, const TKVX_Group* group) const override;
    void SelectHeatOfKind(TKVX_Group* group, int n) const override;
    TKVX_UserAddsList* CalcStandings() override;
};
