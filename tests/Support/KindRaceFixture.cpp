/*
 * Sets up a training or final group on the race fixture's section. Each Make method fills its
 * member scheme and hands it to the section's rule. Join then adds a group of the kind and puts
 * both members into it and into the participant list. Only after that are the group's heats
 * created and the first one selected. FGroup holds the group of the last Join and is null after a
 * failed one. Start runs Prepare before starting the race.
 */
#include "KindRaceFixture.h"

#include "Core_RaceManager.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Race_FinalManager.h"
#include "Race_GroupManager.h"
#include "Race_ParticipantManager.h"
#include "Race_Utils.h"

#include <gtest/gtest.h>

TKVX_Group* TKindRaceFixture::MakeTraining(int rounds) {
    // FTraining is a member, so the address passed to the rule stays valid as long as the fixture.
    FTraining.Rounds = quint8(rounds);
    FTraining.StartModeValue = 1;
    FTraining.CountedHeats = 1;
    FRace.Section()->Rule()->SetTrainingScheme(&FTraining);
    if (!Join(FRace.Section()->TrainingGroupManager(), 2))
        return nullptr;
    FGroup->EnsureTrainingHeats(rounds);
    FGroup->SelectTrainingHeat(1);
    return FGroup;
}

TKVX_Group* TKindRaceFixture::MakeFinal(int finalTypeValue) {
    FFinal.StartModeValue = 1;
    FFinal.FinalTypeValue = quint8(finalTypeValue);
    FRace.Section()->Rule()->SetFinalScheme(&FFinal);
    if (!Join(FRace.Section()->FinalGroupManager(), 4))
        return nullptr;
    FGroup->EnsureFinalHeats(1);
    TKVX_HeatData* data = FGroup->FinalHeats().GetItem(0)->HeatData();
    // The row is keyed by the group's key and 1. A failed Insert, which returns 0, is a test
    // failure, but the group is still returned.
    data->SetKeys(FGroup->Key, 1);
    EXPECT_NE(data->Insert(), 0u);
    FGroup->SelectFinalHeat(1);
    return FGroup;
}

TKVX_Group* TKindRaceFixture::MakeKind(int kind, int finalTypeValue) {
    // Any kind other than 2 gives a final, so MakeKind(4, 1) makes a letter-final group.
    return kind == 2 ? MakeTraining(1) : MakeFinal(finalTypeValue);
}

TKVX_Group* TKindRaceFixture::Join(TRace_GroupManager* groups, int kind) {
    FGroup = nullptr;
    if (!groups->AddGroup(kind, FRace.Section()->Key, true)) {
        ADD_FAILURE() << "no group of kind " << kind;
        return nullptr;
    }
    FGroup = groups->GetGroup(0);
    groups->SetCurrentGroup(FGroup);
    // Members join in the order 1001, 1002 whatever order the fixture was built with. The
    // participant list gets each only once.
    for (const QString tx : {"1001", "1002"}) {
        TKVX_UserAdds* entry = FRace.Member(tx);
        EXPECT_TRUE(FGroup->AddParticipant(-1, entry));
        EXPECT_TRUE(AddPilotToGroup(FGroup, entry, kind));
        if (FRace.Section()->ParticipantManager()->IndexOf(entry) < 0)
            FRace.Section()->ParticipantManager()->Add(entry);
    }
    FRace.Section()->RaceKind = quint8(kind);
    return FGroup;
}

void TKindRaceFixture::Prepare() {
    FRace.Manager().ResetStartTime();
    FRace.Manager().SetRaceTime(60);
    FRace.Manager().SetHeatState(TCore_RaceManager::kPrepared);
    FRace.Manager().RefreshDisplay(true);
}

void TKindRaceFixture::Start() {
    Prepare();
    FRace.Start();
}
