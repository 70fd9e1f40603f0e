/*
 * Exercises the master-data object: unique key generation under a fake clock, and LoadAll against
 * a test database. LoadAll empties the race tables, creates a default scheme, rule, host and
 * section, and fails when the database or the first group's store fails. The tests also cover
 * resolving participant names by transponder and binding a track to its timing scheme. Clock-based
 * tests install a TFakeClock through TClockScope so the keys can be predicted. Each database test
 * builds its own TDatabaseFixture.
 */
#include "Core_MasterData.h"
#include "Core.h"
#include "Core_RaceManager.h"
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "KVX_G_SchemeList.h"
#include "KVX_H_SchemeList.h"
#include "KVX_HostList.h"
#include "KVX_RuleList.h"
#include "KVX_Section.h"
#include "KVX_SectionList.h"
#include "KVX_User.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "Platform_FakeClock.h"
#include "Race_GroupManager.h"
#include "Race_SectionManager.h"

#include <gtest/gtest.h>

namespace {
// Milliseconds since the epoch in local wall-clock terms, found by adding the UTC offset. In a
// zone one hour ahead of UTC, the result is 3,600,000 larger than toMSecsSinceEpoch.
qint64 LocalMs(const QDateTime& t) {
    return t.toMSecsSinceEpoch() + qint64(t.offsetFromUtc()) * 1000;
}
} // namespace

TEST(Core_MasterDataTest, NewUniqueKeyCountsWithinMillisecondAndFollowsClock) {
    TFakeClock clock(QDateTime(QDate(2026, 6, 6), QTime(12, 0, 0, 400)));
    TClockScope scope(clock);
    TCore_MasterData data;
    const qint64 a = data.NewUniqueKey();
    const qint64 b = data.NewUniqueKey();
    // A key is local milliseconds times 1000 plus a counter. The first key at 12:00:00.400 carries
    // 1 and the second carries 2.
    EXPECT_EQ(a, LocalMs(clock.Now()) * 1000 + 1);
    EXPECT_EQ(b, a + 1);
    clock.Advance(1);
    const qint64 c = data.NewUniqueKey();
    EXPECT_GT(c, b);
    // The counter does not restart when the millisecond changes, so the third key ends in 3. It is
    // still greater than b because its millisecond part grew.
    EXPECT_EQ(c, LocalMs(clock.Now()) * 1000 + 3);
}

TEST(Core_MasterDataTest, LoadAllEmptiesRaceRowsKeepsTheRestAndKeysKeepRising) {
    TDatabaseFixture db;
    TdmFFClient& client = db.Client();
    // Two rows with group 7 go into each table. In the groups table that column is g_nr, hence the
    // replace on the statement text.
    for (const char* table : {"groups", "heat_data", "linkup", "pilot", "laps", "results"})
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(
                client.ExecSql(QString("INSERT INTO %1 (group_id) VALUES (7)")
                                   .arg(table)
                                   .replace("(group_id)", QString(table) == "groups" ? "(g_nr)" : "(group_id)")));
    // A stored person that LoadAll must keep. The users count checks this afterwards.
    TKVX_User person;
    person.LastName = "Kept";
    person.Insert();

    ASSERT_TRUE(db.MasterData().LoadAll());
    for (const char* table : {"groups", "heat_data", "linkup", "pilot"})
        EXPECT_EQ(db.RowCount(table), 0) << table;
    EXPECT_EQ(db.RowCount("laps"), 2);
    EXPECT_EQ(db.RowCount("results"), 2);
    EXPECT_EQ(db.MasterData().Users()->Count(), 1);

    // A row written after the start never takes the key of a row of the earlier run.
    ASSERT_TRUE(client.ExecSql("INSERT INTO pilot (group_id) VALUES (1)"));
    // The two earlier pilot rows had keys 1 and 2 and were deleted by LoadAll. The new row still
    // gets key 3, so emptying the table did not reset the key sequence.
    EXPECT_EQ(db.Scalar("SELECT max(key) FROM pilot").toInt(), 3);
}

TEST(Core_MasterDataTest, LoadAllCreatesTheDefaults) {
    TDatabaseFixture db;
    TCore_MasterData& data = db.MasterData();
    ASSERT_TRUE(data.LoadAll());
    // A fresh database yields exactly one of each default, and they are linked: the rule's
    // qualifying scheme is the qualifying scheme with id 1, and the host's track 1 uses the timing
    // scheme with id 1.
    ASSERT_EQ(data.GSchemes()->Count(), 1);
    ASSERT_EQ(data.HSchemes()->Count(), 1);
    ASSERT_EQ(data.Rules()->Count(), 1);
    ASSERT_EQ(data.Hosts()->Count(), 1);
    EXPECT_EQ(data.GSchemes()->GetItem(0)->MinLapTime, TCore_MasterData::kDefaultMinLapTimeMs);
    const TKVX_Rule* rule = data.Rules()->FindByKey(1);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->Name, "Default Rule");
    EXPECT_EQ(rule->QualyScheme(), data.HSchemes()->FindById(1));
    const TKVX_Host* host = data.Hosts()->FindByKey(1);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Tracks().Count(), 1);
    EXPECT_EQ(host->FindTrack(1)->TimingScheme(), data.GSchemes()->FindById(1));
    ASSERT_EQ(data.Sections()->Count(), 1);
    EXPECT_EQ(data.UserAdds()->Count(), 0);
}

TEST(Core_MasterDataTest, LoadAllFailsWhenDatabaseFails) {
    TDatabaseFixture db;
    ASSERT_TRUE(db.Client().ExecSql("DROP TABLE users"));
    EXPECT_FALSE(db.MasterData().LoadAll());
}

// The default section's first group must have its rows, or laps would be stored under group 0:
// a failed store fails the load (and with it the start), and the section is not registered.
TEST(Core_MasterDataTest, LoadAllFailsWhenTheFirstGroupCannotBeStored) {
    // Each table in turn gets a trigger that fails every insert, so the group store breaks at a
    // different step each time. Every iteration builds its own fixture, so earlier triggers do not
    // carry over.
    const char* const tables[] = {"groups", "linkup", "heat_data"};
    for (const char* table : tables) {
        TDatabaseFixture db;
        // A race manager is installed so the test can check that the section was not registered
        // with its section manager.
        db.CoreObject().SetRaceManager(std::make_unique<TCore_RaceManager>());
        ASSERT_TRUE(db.Client().ExecSql(
            QString("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(FAIL, 'refused'); END").arg(table)))
            << table;
        EXPECT_FALSE(db.MasterData().LoadAll()) << table;
        const TRace_SectionManager* sections = db.CoreObject().RaceManager()->SectionManager();
        EXPECT_EQ(sections->Count(), 0) << table;
        EXPECT_EQ(sections->CurrentSection(), nullptr) << table;
        // The section itself remains in the master-data list, but its qualifying group manager
        // holds no group.
        const TKVX_Section* section = db.MasterData().Sections()->GetItem(0);
        ASSERT_NE(section, nullptr) << table;
        EXPECT_EQ(section->QualyGroupManager()->GroupCount(), 0) << table;
    }
}

TEST(Core_MasterDataTest, ResolveParticipantNameWithUnknownTransponderUsesTrimmedText) {
    TCore_MasterData data;
    TKVX_User user;
    user.FirstName = "Kept";
    // No person matches, so the call returns false. The last name becomes the transponder text
    // with its surrounding spaces removed, and the first name is left as it was.
    EXPECT_FALSE(data.ResolveParticipantName(&user, "  1234 "));
    EXPECT_EQ(user.LastName, "1234");
    EXPECT_EQ(user.FirstName, "Kept");
}

TEST(Core_MasterDataTest, ResolveParticipantNameTakesPersonOfFirstEntryWithTransponder1) {
    TCore_MasterData data;
    auto* person = new TKVX_User;
    person->Key = 5;
    person->LastName = "Rossi";
    person->FirstName = "Vale";
    data.Users()->Add(person);
    // This entry has 777 only as its second transponder. The lookup must pass over it and use the
    // later entry whose first transponder is 777; that entry's UserKey 5 leads to Rossi Vale.
    auto* other = new TKVX_UserAdds(false);
    other->Transponder2 = "777";
    data.UserAdds()->Add(other);
    auto* entry = new TKVX_UserAdds(false);
    entry->UserKey = 5;
    entry->Transponder1 = "777";
    data.UserAdds()->Add(entry);
    data.BindUserAdds(entry);

    TKVX_User user;
    EXPECT_TRUE(data.ResolveParticipantName(&user, "777"));
    EXPECT_EQ(user.FullName(), "Rossi Vale");
    TKVX_User zeros;
    // Leading zeros do not count, so 000777 matches the transponder 777.
    EXPECT_TRUE(data.ResolveParticipantName(&zeros, "000777")); // the same number
    EXPECT_EQ(zeros.FullName(), "Rossi Vale");
    EXPECT_EQ(data.FindUserAddsByUserKey(5), entry);
    EXPECT_EQ(data.FindUserAddsByUserKey(6), nullptr);
}

TEST(Core_MasterDataTest, BindTrackSchemeWithoutMatchingSchemeKeepsTrackScheme) {
    TCore_MasterData data;
    data.GSchemes()->AddDefault(3000);
    TKVX_G_Scheme own;
    TKVX_Track track;
    track.Key = 2;
    track.SetTimingScheme(&own);
    // The list holds only the default scheme with id 1. With track key 2 nothing is bound and the
    // track keeps its own scheme; with key 1 the list's scheme replaces it.
    data.BindTrackScheme(&track);
    EXPECT_EQ(track.TimingScheme(), &own);
    track.Key = 1;
    data.BindTrackScheme(&track);
    EXPECT_EQ(track.TimingScheme(), data.GSchemes()->FindById(1));
    // A null track must be accepted; the test only requires that the call returns.
    data.BindTrackScheme(nullptr);
}
