// Putting entries on the race day and taking them off, against the database.
#include "Admin_RaceDay.h"

#include "AdminFixture.h"
#include "Core_MasterData.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "FlashFiler_DataModule.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "RaceFixture.h"
#include "Race_ParticipantManager.h"

#include <gtest/gtest.h>

namespace {
// Stores two persons with transponders 1001 and 1002 and loads them; the tests then find each
// entry by last name.
struct TRaceDay : TAdminFixture {
    TRaceDay() {
        StorePerson("Rossi", "Vale", "1001");
        StorePerson("Biaggi", "Max", "1002");
        EXPECT_TRUE(Load());
    }
    // Participants counts what is held in memory and PilotRows counts the database rows, so each
    // test can check that both change together.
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
    // Count returns the query's single value, so the one pilot row must carry the entry's Key as
    // its pilot_id.
    EXPECT_EQ(fx.Count("SELECT pilot_id FROM pilot"), qint64(rossi->Key));
    EXPECT_NE(rossi->PilotId(3), 0u);
    EXPECT_GE(rossi->QualyHeatCount(), 1);

    // A second add changes nothing: no second member, no second row.
    EXPECT_FALSE(TAdmin_RaceDay::Add(fx.Section(), rossi));
    // The member count is checked as well as the participant count, because a second member would
    // show up only in the group.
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
    // Remove deletes only the pilot row; the entry's row in user_adds stays, with exactly one row
    // for that key.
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
    // Only a running heat and a heat whose time is over lock the race day; prepared, no heat and
    // aborted do not.
    const Case cases[] = {
        {TCore_RaceManager::kRunning, true},   {TCore_RaceManager::kTimeOver, true},
        {TCore_RaceManager::kPrepared, false}, {TCore_RaceManager::kNoHeat, false},
        {TCore_RaceManager::kAborted, false},
    };
    for (const Case& c : cases) {
        TRaceDay fx;
        TKVX_UserAdds* rossi = fx.Entry("Rossi");
        TKVX_UserAdds* biaggi = fx.Entry("Biaggi");
        // Biaggi is added while nothing is locked, so that Remove and Forget have a participant to
        // act on once the state is set.
        ASSERT_TRUE(TAdmin_RaceDay::Add(fx.Section(), biaggi));
        fx.Manager().SetHeatState(c.State);
        EXPECT_EQ(TAdmin_RaceDay::Locked(), c.Locked) << int(c.State);
        EXPECT_EQ(TAdmin_RaceDay::Add(fx.Section(), rossi), !c.Locked) << int(c.State);
        EXPECT_EQ(TAdmin_RaceDay::Remove(fx.Section(), biaggi), !c.Locked) << int(c.State);
        EXPECT_EQ(TAdmin_RaceDay::Forget(biaggi), !c.Locked) << int(c.State);
        // Locked keeps Biaggi's row and adds none for Rossi; unlocked adds Rossi's row and deletes
        // Biaggi's. Either way exactly one pilot row is left.
        EXPECT_EQ(fx.Group()->Contains(rossi), !c.Locked) << int(c.State);
        EXPECT_EQ(fx.Group()->Contains(biaggi), c.Locked) << int(c.State);
        EXPECT_EQ(fx.PilotRows(), 1) << int(c.State);
        // Locked takes no fixture, so the heat state it reads outlives fx; setting it back to
        // kNoHeat keeps the next case from starting locked.
        fx.Manager().SetHeatState(TCore_RaceManager::kNoHeat);
    }
}

TEST(Admin_RaceDayTest, ForgetTakesTheEntryOutOfGroupParticipantsAndStandings) {
    TRaceDay fx;
    TKVX_UserAdds* rossi = fx.Entry("Rossi");
    ASSERT_TRUE(TAdmin_RaceDay::Add(fx.Section(), rossi));
    // The entry is put into the qualifying standings by hand, so that Forget has them to clear as
    // well.
    fx.Section()->QualyStandings().Add(rossi);
    EXPECT_TRUE(TAdmin_RaceDay::Forget(rossi));
    EXPECT_EQ(fx.Participants(), 0);
    EXPECT_FALSE(fx.Group()->Contains(rossi));
    EXPECT_EQ(fx.Section()->QualyStandings().IndexOf(rossi), -1);
    EXPECT_EQ(fx.PilotRows(), 0);
}

namespace {
// A stored person with an entry in the master data, which owns both.
TKVX_UserAdds* StorePerson(TRaceFixture& race, const QString& lastName, const QString& transponder,
                           TKVX_User* person = nullptr) {
    // A new person is made only when none is given; passing an existing one gives that person a
    // second entry.
    if (!person) {
        auto user = std::make_unique<TKVX_User>();
        user->LastName = lastName;
        user->FirstName = "First";
        EXPECT_NE(user->Insert(), 0u);
        person = user.get();
        // With true, the user list takes the released pointer.
        race.Db().MasterData().Users()->Add(user.release(), true);
    }
    // Every entry is put into section 1 with one transponder. Its pointer is added to the master
    // data's entry list before release, and the returned pointer stays owned there.
    auto entry = std::make_unique<TKVX_UserAdds>(false);
    entry->UserKey = person->Key;
    entry->SectionKey = 1;
    entry->Transponder1 = transponder;
    entry->SetUser(person);
    EXPECT_NE(entry->Insert(), 0u);
    race.Db().MasterData().UserAdds()->Add(entry.get());
    return entry.release();
}

int Provisionals(const TKVX_Group* group) {
    int count = 0;
    for (const TKVX_UserAdds* member : group->Members())
        count += member->AutoCreated ? 1 : 0;
    return count;
}
} // namespace

// A car that passed before its driver was put on the race day joined as a provisional driver.
// Adding the person makes him that car's one driver: the provisional driver leaves, his laps of
// the group become the person's, and every later passing is one row of the person's.
TEST(Admin_RaceDayTest, PersonTakesThePlaceAndTheLapsOfTheProvisionalDriverOfHisCar) {
    struct Case {
        const char* Situation;
        bool CarHasLaps; // rows of the group, which a failed removal can leave
        const char* Typed;
        const char* Sent;
    };
    // What was typed and what the device sends differ in case, in width or in leading zeros, yet
    // they must be found to be the same car.
    const Case cases[] = {
        {"a car that passed the prepared heat", false, "2002", "2002"},
        {"a tag typed in lower case", false, "a1b2c3", "00A1B2C3"},
        {"a car whose laps are stored", true, "02002", "2002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Situation);
        // Only 1001 is on the race day; Berg is stored but not yet added, so his car's passing has
        // no known driver.
        TRaceFixture race({"1001"});
        TKVX_UserAdds* berg = StorePerson(race, "Berg", c.Typed);
        race.Prepare();
        // That passing in the prepared heat makes a provisional participant at index 1, next to
        // the 1001 driver.
        race.Pass(c.Sent, 500);
        ASSERT_EQ(race.Group()->ParticipantCount(), 2);
        const TKVX_UserAdds* provisional = race.Group()->GetParticipant(1);
        ASSERT_TRUE(provisional->AutoCreated);
        const quint32 provisionalId = provisional->PilotId(3);
        // In the third case two lap rows are stored under the provisional pilot id, so there are
        // rows to hand over.
        for (int i = 0; c.CarHasLaps && i < 2; ++i)
            ASSERT_TRUE(race.Db().Client().ExecSql("INSERT INTO laps (group_id, h_nr, pilot_id, tx_nr, valid_lap, "
                                                   "l_time) VALUES (?, 1, ?, ?, 1, 20000)",
                                                   {race.Group()->Key, provisionalId, c.Sent}));
        const qint64 rows = race.Count("SELECT count(*) FROM laps");
        ASSERT_EQ(rows, c.CarHasLaps ? 2 : 0);

        ASSERT_TRUE(TAdmin_RaceDay::Add(race.Section(), berg));
        // The count stays at 2 because Berg takes the provisional driver's place and does not come
        // in beside him.
        EXPECT_EQ(race.Group()->ParticipantCount(), 2);
        EXPECT_EQ(Provisionals(race.Group()), 0);
        EXPECT_TRUE(race.Group()->Contains(berg));
        EXPECT_EQ(race.Group()->OrderCount(), 2);
        // His car is shown as it was: a passing before the start.
        EXPECT_EQ(berg->CurrentResults()->State(), TCore_RaceResults::kBeforeStart);
        const quint32 bergId = berg->PilotId(3);
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE pilot_id = ?", {provisionalId}), 0);
        // Every row of the provisional pilot id now carries Berg's: 0 or 2 rows, as stored.
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE pilot_id = ?", {bergId}), rows);

        race.Start();
        // Each passing after the start adds one lap row under Berg's id and makes no new
        // provisional driver, so both counts grow by exactly 2.
        race.PassAt(c.Sent, 40000);
        race.PassAt(c.Sent, 60000);
        EXPECT_EQ(race.Group()->ParticipantCount(), 2);
        EXPECT_EQ(berg->CurrentResults()->PassingCount(), 2);
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), rows + 2);
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE pilot_id = ?", {bergId}), rows + 2);
    }
}

// A person is in a group once: another entry of his is not added while one is a member, and
// nothing changes (no participant, no member, no "pilot" row).
TEST(Admin_RaceDayTest, SecondEntryOfAPersonInTheGroupChangesNothing) {
    // An empty transponder list means the group starts with no participants.
    TRaceFixture race(QStringList{});
    TKVX_UserAdds* first = StorePerson(race, "Berg", "2002");
    // The second entry shares the first one's user, so the group must treat it as the same person.
    TKVX_UserAdds* second = StorePerson(race, "Berg", "2003", first->User());
    ASSERT_TRUE(TAdmin_RaceDay::Add(race.Section(), first));
    // The pilot rows are read after the first add, so that any row the refused add wrote would
    // show.
    const qint64 pilots = race.Count("SELECT count(*) FROM pilot");
    EXPECT_FALSE(TAdmin_RaceDay::Add(race.Section(), second));
    EXPECT_EQ(race.Section()->ParticipantManager()->Count(), 1);
    EXPECT_EQ(race.Group()->ParticipantCount(), 1);
    EXPECT_FALSE(race.Group()->Contains(second));
    EXPECT_EQ(race.Count("SELECT count(*) FROM pilot"), pilots);
    // Once the first is off the race day, the second may take his place.
    ASSERT_TRUE(TAdmin_RaceDay::Remove(race.Section(), first));
    EXPECT_TRUE(TAdmin_RaceDay::Add(race.Section(), second));
    EXPECT_EQ(race.Group()->ParticipantCount(), 1);
}

// Laps that cannot be handed over are not lost: the provisional driver keeps them and stays, and
// the director is told.
TEST(Admin_RaceDayTest, ProvisionalDriverWhoseLapsCannotBeHandedOverKeepsThemAndTheDirectorIsTold) {
    TRaceFixture race({"1001"});
    QStringList errors;
    // Error reports are collected in place of being shown, so the test can count them and read
    // their text.
    race.Manager().Hooks().ReportError = [&](const QString& text) { errors << text; };
    TKVX_UserAdds* berg = StorePerson(race, "Berg", "2002");
    race.Prepare();
    race.Pass("2002", 500);
    TKVX_UserAdds* provisional = race.Group()->GetParticipant(1);
    ASSERT_TRUE(provisional && provisional->AutoCreated);
    const quint32 provisionalId = provisional->PilotId(3);
    ASSERT_TRUE(race.Db().Client().ExecSql(
        "INSERT INTO laps (group_id, h_nr, pilot_id, tx_nr, valid_lap, l_time) VALUES (?, 1, ?, '2002', 1, 20000)",
        {race.Group()->Key, provisionalId}));
    // The trigger aborts every UPDATE on laps, so the provisional driver's one lap row cannot be
    // handed over to Berg.
    ASSERT_TRUE(race.Db().Client().ExecSql(
        "CREATE TRIGGER laps_stay BEFORE UPDATE ON laps BEGIN SELECT RAISE(ABORT, 'read only'); END;"));

    // Add still succeeds: Berg joins, the provisional driver stays with his row, and exactly one
    // error naming the transponder is reported.
    EXPECT_TRUE(TAdmin_RaceDay::Add(race.Section(), berg));
    EXPECT_TRUE(race.Group()->Contains(berg));
    EXPECT_TRUE(race.Group()->Contains(provisional));
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE pilot_id = ?", {provisionalId}), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("2002")) << errors[0].toStdString();
}
