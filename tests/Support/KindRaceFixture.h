#pragma once
// The race fixture's section switched to race kind 2 (training) or 4 (final): the members 1001
// and 1002 join one training or final group with its rows, as the engine runs such heats.

#include "KVX_F_Scheme.h"
#include "KVX_T_Scheme.h"
#include "RaceFixture.h"

class TKVX_Group;
class TRace_GroupManager;

class TKindRaceFixture {
public:
    explicit TKindRaceFixture(const QStringList& transponders = {"1002", "1001"}) : FRace(transponders) {}

    // A training group with the given rounds on an individual-start T scheme; its first heat
    // is current.
    TKVX_Group* MakeTraining(int rounds);
    // A final group on an individual-start F scheme of the given type value (0 ladder,
    // 1 letter finals) with its first final heat and its heat_data row; that heat is current.
    TKVX_Group* MakeFinal(int finalTypeValue = 0);
    // A training group of one round for kind 2, else a final group of the type value.
    TKVX_Group* MakeKind(int kind, int finalTypeValue = 0);
    // Race time 60 s, heat state prepared, display refreshed.
    void Prepare();
    // Prepares and starts the heat; virtual time 0 of the passings is now.
    void Start();

    TRaceFixture& Race() { return FRace; }
    TKVX_T_Scheme& Training() { return FTraining; }
    TKVX_F_Scheme& Final() { return FFinal; }
    TKVX_Group* Group() const { return FGroup; }

private:
    TKVX_Group* Join(TRace_GroupManager* groups, int kind);

    TRaceFixture FRace;
    TKVX_T_Scheme FTraining;
    TKVX_F_Scheme FFinal;
    TKVX_Group* FGroup = nullptr;
};
