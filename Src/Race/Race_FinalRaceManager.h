#pragma once
// Runs the final heats of the current section (race kind 4): the qualifying heats' engine on
// the section's final groups, with the rule's final scheme. Ladder finals count each group's
// heat of its level under heat number 0; letter finals count their heats by number. The grid
// numbers rows by position, ranks by best lap and tells the peers nothing.
// Threads: window thread only.

#include "Race_QualyRaceManager.h"

class TKVX_F_Scheme;

class TRace_FinalRaceManager : public TRace_QualyRaceManager {
public:
    int Kind() const override { return 4; }
    TKVX_Group* CurrentGroup() const override;
    // The F scheme of the section's rule, or nullptr.
    TKVX_F_Scheme* FinalScheme() const;
    // The final type of the scheme (0 ladder, 2 letter, 3 none); 0 without a scheme.
    int FinalType() const;
    // The size index of the final level of the last final group; 1 without a group.
    int LadderHeatCount() const;
    quint8 CountMode() const override { return 0; }
    quint32 ExtraSeconds() const override;
    bool RowsHeatNumber(const TKVX_Group* group, quint32& heatNumber) const override;
    bool ClearedRowsHeatNumber(const TKVX_Group* group, quint32& heatNumber) const override;

    int StartMode() const override;
    void SetLapHeatNumber(TKVX_Lap& lap, const TKVX_Group* group) const override;
    quint32 PilotIdOf(const TKVX_UserAdds* entry, const TKVX_Group* group) const override;

protected:
    quint16 TargetLaps() const override { return 0; }
    void SetProvisionalPilotId(TKVX_UserAdds* entry, const TKVX_Group* group, quint32 pilotId) const override;
    void SortFinished(TKVX_Group* group) const override;
    void OrderBeforeStart(TKVX_Group* group) override;
    // Finals rank by the best lap; letter finals order later heats by the scheme.
    TRanking Ranking() const override;
    bool NumbersByPosition() const override { return true; }
    bool ShowsProgress() const override { return false; }
    bool NotifiesPeers() const override { return false; }
    bool UsesClubTransponders() const override { return true; }
    void PrepareProvisionalHeats(TKVX_UserAdds* entry, const TKVX_Group* group) const override;
    void SelectHeatOfKind(TKVX_Group* group, int n) const override;
    TKVX_UserAddsList* CalcStandings() override;

private:
    // The heat the grid ranks by: the level's heat for ladder finals, the current heat for
    // letter finals, none for other types.
    bool SelectRankedHeat(TKVX_Group* group) const;
};
