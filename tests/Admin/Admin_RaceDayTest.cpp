// Putting entries on the race day and taking them off, against the database.
#include "Admin_RaceDay.h"

#include "AdminFixture.h"
#include "Core_RaceManager.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Race_ParticipantManager.h"

#include <gtest/gtest.h>

namespace {
struct TRaceDay : TAdminFixture {
    TRaceDay() {
        StorePerson("Rossi", "Vale", "1001");
        StorePerson("Biaggi", "Max", "1002");
        EXPECT_TRUE(Load());
    }
    int Participants() const { return Section()->ParticipantManager()->Count(); }
    qint64 PilotRows() const { return Count("SELECT COUNT(*) FROM pilot"); }
};
} // namespace

TEST(Admin_RaceDayTest, AddPlacesTheEntryInSectionGroupAndPilotTableOnce) {
    TRaceDay fx;
    TKVX_UserAdds* rossi = fx.Entry("Rossi");
    ASSERT_NE(rossi, nullptr);
    ASSERT_NE(fx.Group(), nullptr);
    EXPECT_TRUE(TAdmin_RaceDay::Add(fx.Section(), rossi));
    EXPECT_EQ(fx.Participants(), 1);
    EXPECT_TRUE(fx.Group()->Contains(rossi));
    EXPECT_EQ(fx.PilotRows(), 1);
    EXPECT_EQ(fx.Count("SELECT pilot_id FROM pilot"), qint64(rossi->Key));
    EXPECT_NE(rossi->PilotId(3), 0u);
    EXPECT_GE(rossi->QualyHeatCount(), 1);

    // A second add changes nothing: no second member, no second row.
    EXPECT_FALSE(TAdmin_RaceDay::Add(fx.Section(), rossi));
    EXPECT_EQ(fx.Participants(), 1);
    EXPECT_EQ(fx.Group()->Members().Count(), 1);
    EXPECT_EQ(fx.PilotRows(), 1);
}

TEST(Admin_RaceDayTest, RemoveTakesTheEntryOffAndDeletesItsPilotRowButKeepsTheEntry) {
    TRaceDay fx;
    TKVX_UserAdds* rossi = fx.Entry("Rossi");
    TKVX_UserAdds* biaggi = fx.Entry("Biaggi");
    ASSERT_TRUE(TAdmin_RaceDay::Add(fx.Section(), rossi));
    ASSERT_TRUE(TAdmin_RaceDay::Add(fx.Section(), biaggi));
    ASSERT_EQ(fx.PilotRows(), 2);

    EXPECT_TRUE(TAdmin_RaceDay::Remove(fx.Section(), rossi));
    EXPECT_EQ(fx.Participants(), 1);
    EXPECT_FALSE(fx.Group()->Contains(rossi));
    EXPECT_TRUE(fx.Group()->Contains(biaggi));
    EXPECT_EQ(fx.PilotRows(), 1);
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM user_adds WHERE key = ?", {rossi->Key}), 1);
    // Not a participant any more: a second remove changes nothing.
    EXPECT_FALSE(TAdmin_RaceDay::Remove(fx.Section(), rossi));
    EXPECT_EQ(fx.PilotRows(), 1);
}

TEST(Admin_RaceDayTest, NothingChangesWhileAHeatRunsOrItsTimeIsOver) {
    struct Case {
        quint8 State;
        bool Locked;
    };
    const Case cases[] = {
        {TCore_RaceManager::kRunning, true},   {TCore_RaceManager::kTimeOver, true},
        {TCore_RaceManager::kPrepared, false}, {TCore_RaceManager::kNoHeat, false},
        {TCore_RaceManager::kAborted, false},
    };
    for (const Case& c : cases) {
        TRaceDay fx;
        TKVX_UserAdds* rossi = fx.Entry("Rossi");
        TKVX_UserAdds* biaggi = fx.Entry("Biaggi");
        ASSERT_TRUE(TAdmin_RaceDay::Add(fx.Section(), biaggi));
        fx.Manager().SetHeatState(c.State);
        EXPECT_EQ(TAdmin_RaceDay::Locked(), c.Locked) << int(c.State);
        EXPECT_EQ(TAdmin_RaceDay::Add(fx.Section(), rossi), !c.Locked) << int(c.State);
        EXPECT_EQ(TAdmin_RaceDay::Remove(fx.Section(), biaggi), !c.Locked) << int(c.State);
        EXPECT_EQ(TAdmin_RaceDay::Forget(biaggi), !c.Locked) << int(c.State);
        EXPECT_EQ(fx.Group()->Contains(rossi), !c.Locked) << int(c.State);
        EXPECT_EQ(fx.Group()->Contains(biaggi), c.Locked) << int(c.State);
        EXPECT_EQ(fx.PilotRows(), 1) << int(c.State);
        fx.Manager().SetHeatState(TCore_RaceManager::kNoHeat);
    }
}

TEST(Admin_RaceDayTest, ForgetTakesTheEntryOutOfGroupParticipantsAndStandings) {
    TRaceDay fx;
    TKVX_UserAdds* rossi = fx.Entry("Rossi");
    ASSERT_TRUE(TAdmin_RaceDay::Add(fx.Section(), rossi));
    fx.Section()->QualyStandings().Add(rossi);
    EXPECT_TRUE(TAdmin_RaceDay::Forget(rossi));
    EXPECT_EQ(fx.Participants(), 0);
    EXPECT_FALSE(fx.Group()->Contains(rossi));
    EXPECT_EQ(fx.Section()->QualyStandings().IndexOf(rossi), -1);
    EXPECT_EQ(fx.PilotRows(), 0);
}
