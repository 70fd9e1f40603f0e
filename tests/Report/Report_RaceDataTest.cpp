/*
 * Tests of TReport_RaceData reading report inputs from the race structures and the laps table. The
 * fixture builds group 5 (race kind 3, number 2) with two members, makes its second qualifying
 * heat current, and stores laps across several groups and heats. This lets each test check that
 * only the current heat of that group reaches the input. Further tests pass the inputs to the
 * TRace_ReportManager writers under a fake clock, and check that training and final groups take
 * their counts, titles and laps from the T and F schemes.
 */
#include "Report_RaceData.h"
#include "Core_RaceResults.h"
#include "DatabaseFixture.h"
#include "KVX_F_Scheme.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_Lap.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Platform_FakeClock.h"
#include "Race_ReportManager.h"
#include "ReportFixtures.h"
#include "Report_ConfigManager.h"

#include <gtest/gtest.h>

namespace {
// Every stored lap carries transponder 4711, so the readers can only tell Hans (pilot 11) from
// Anna (pilot 12) by pilot id, together with the group key and heat number.
void StoreLap(quint32 group, quint32 heat, quint32 pilot, quint32 ms, bool valid, bool manual = false) {
    TKVX_Lap lap;
    lap.GroupId = group;
    lap.HNr = heat;
    lap.PilotId = pilot;
    lap.LTime = ms;
    lap.ValidLap = valid;
    lap.ManualLap = manual;
    lap.TxNr = "4711";
    lap.Insert();
}
} // namespace

class Report_RaceDataTest : public ::testing::Test {
protected:
    TDatabaseFixture db;
    TKVX_Group group;
    TKVX_UserAdds hans;
    TKVX_UserAdds anna;
    TKVX_User hansPerson;
    TKVX_User annaPerson;

    void SetUp() override {
        ASSERT_TRUE(db.Connected());
        hansPerson.LastName = "Meier";
        hansPerson.FirstName = "Hans";
        annaPerson.LastName = "Fischer";
        annaPerson.FirstName = "Anna";
        hans.SetUser(&hansPerson);
        anna.SetUser(&annaPerson);
        hans.Transponder1 = "4711";
        hans.SetPilotId(11, 3);
        anna.SetPilotId(12, 3);
        // keys of a later start: group 5, second heat
        group.Key = 5;
        group.RaceKind = 3;
        group.Number = 2;
        group.Append(&hans);
        group.Append(&anna);
        // With heat 2 current, only two of Hans's five stored laps belong to the page: 21000 and
        // the manual 20500. The 3000 ms lap is not counted, and the others lie in group 1 heat 1
        // and group 5 heat 1.
        group.EnsureQualyHeats(2);
        group.SelectQualyHeat(2);
        StoreLap(5, 2, 11, 21000, true);
        StoreLap(5, 2, 11, 3000, false); // not counted
        StoreLap(5, 2, 11, 20500, true, true);
        StoreLap(5, 2, 12, 22000, true);
        StoreLap(1, 1, 11, 19000, true); // another group and heat
        StoreLap(5, 1, 11, 18000, true); // the group's first heat
    }
    void TearDown() override { group.Reset(); }
};

TEST_F(Report_RaceDataTest, HeatRowsComeFromTheGroupsCurrentHeat) {
    // Moving Anna to the front changes DisplayOrder to {1, 0}, while Members keeps the order in
    // which the drivers were appended.
    group.MoveInOrder(1, 0); // Anna leads the grid
    hans.CurrentResults()->Laps = 2;
    hans.CurrentResults()->BestLap.SetValue(20500);
    TReport_PageInfo page;
    page.EventName = "Cup";
    TKVX_Section section;
    section.Name = "Buggy";
    section.ShortText = "B";
    const TReport_HeatInput in = TReport_RaceData::HeatInput(&section, group, page, FixtureText);
    ASSERT_EQ(in.Members.size(), 2);
    EXPECT_EQ(in.Members[0].FullName, "Meier Hans");
    EXPECT_EQ(in.Members[0].Laps, 2u);
    EXPECT_EQ(in.Members[0].BestMs, 20500u);
    ASSERT_EQ(in.Members[0].LapList.size(), 2);
    EXPECT_EQ(in.Members[0].LapList[0].TimeMs, 21000u);
    EXPECT_FALSE(in.Members[0].LapList[0].Manual);
    EXPECT_EQ(in.Members[0].LapList[1].TimeMs, 20500u);
    EXPECT_TRUE(in.Members[0].LapList[1].Manual);
    ASSERT_EQ(in.Members[1].LapList.size(), 1);
    EXPECT_EQ(in.DisplayOrder, (QList<int>{1, 0}));
    EXPECT_EQ(in.GroupTitleText, group.DisplayName());
    // The section text is built from the name and short text: "Buggy" and "B" give "Class Buggy
    // [B]".
    EXPECT_EQ(in.Page.SectionText, "Class Buggy [B]");
    EXPECT_TRUE(in.Members[0].HasResults);
}

TEST_F(Report_RaceDataTest, LapListUsesTheGroupsKeyAndCurrentHeat) {
    // The lap times follow the group's current heat: heat 2 gives 21000 and 20500, and after
    // selecting heat 1 only 18000 remains.
    const TReport_LapListInput in = TReport_RaceData::LapListInput(group, hans, TReport_PageInfo{});
    EXPECT_EQ(in.Transponder, "4711");
    EXPECT_EQ(in.FullName, "Meier Hans");
    EXPECT_TRUE(in.LapsLoaded);
    EXPECT_EQ(in.LapTimes, (QList<quint32>{21000, 20500}));
    group.SelectQualyHeat(1);
    EXPECT_EQ(TReport_RaceData::LapListInput(group, hans, TReport_PageInfo{}).LapTimes, (QList<quint32>{18000}));
}

TEST_F(Report_RaceDataTest, WritersOnTheRaceStructuresWriteTheCurrentHeat) {
    // The fake clock's time 14:25:30 appears in both file names, in the heat page's name and in
    // the bracket of the lap list's name.
    TFakeClock clock(QDateTime(QDate(2026, 3, 7), QTime(14, 25, 30)));
    TClockScope scope(clock);
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager manager(&templates, FixtureText);
    TReport_PageInfo page;
    page.EventName = "Cup";
    const QString heat = manager.CreateOnlineReport(nullptr, group, 0, page);
    ASSERT_EQ(heat, db.Folder().File("Reports/03072026_142530.html"));
    QFile file(heat);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    // Only laps of group 5 heat 2 show on the page: 20.500 in parentheses and Anna's 22.000, never
    // 19.000 or 18.000 from the other heats.
    EXPECT_TRUE(html.contains("(20.500)"));
    EXPECT_TRUE(html.contains("22.000"));
    EXPECT_FALSE(html.contains("19.000"));
    EXPECT_FALSE(html.contains("18.000"));
    const QString laps = manager.CreateLapListReport(group, hans, page);
    EXPECT_EQ(laps, db.Folder().File("Reports/07_03_2026/Meier_Hans/LapList [142530].html"));
}

TEST_F(Report_RaceDataTest, TrainingAndFinalHeatsTakeTheirSchemesHeatsAndLaps) {
    TKVX_T_Scheme training;
    // These three scheme values are copied into the input as BestNCount, BestNVariant and
    // BestNColumn.
    training.BestN = 4;
    training.BestNVariant = 1;
    training.BestNColumn = 1;
    TKVX_F_Scheme finals;
    TKVX_Rule rule;
    rule.SetTrainingScheme(&training);
    rule.SetFinalScheme(&finals);
    TKVX_Section section;
    section.SetRule(&rule);

    // A training group in its second heat: n, variant and column of the T scheme.
    TKVX_Group practice;
    practice.Key = 7;
    practice.RaceKind = 2;
    practice.Number = 1;
    practice.Append(&hans);
    // Hans gets pilot id 21 for race kind 2, so only laps stored under 21 in group 7 apply. Of
    // those, only heat 2's 30000 is listed.
    hans.SetPilotId(21, 2);
    practice.EnsureTrainingHeats(2);
    practice.SelectTrainingHeat(2);
    StoreLap(7, 2, 21, 30000, true);
    StoreLap(7, 1, 21, 31000, true); // the first heat's
    TReport_HeatInput in = TReport_RaceData::HeatInput(&section, practice, TReport_PageInfo{}, FixtureText);
    EXPECT_EQ(in.RaceKind, 2);
    EXPECT_EQ(in.BestNCount, 4);
    EXPECT_EQ(in.BestNVariant, 1);
    EXPECT_EQ(in.BestNColumn, 1);
    EXPECT_EQ(in.GroupTitleText, practice.DisplayName() + " - Heat 2");
    ASSERT_EQ(in.Members.size(), 1);
    EXPECT_EQ(in.Members[0].LapList.size(), 1);
    // A count beyond 255 reaches the report, which refuses the page.
    training.BestN = 70000;
    in = TReport_RaceData::HeatInput(&section, practice, TReport_PageInfo{}, FixtureText);
    EXPECT_GT(in.BestNCount, 255);
    TReport_ConfigManager templates;
    templates.LoadAll();
    EXPECT_FALSE(TReport_Heat(&templates, FixtureText).Build(in, 0));

    // A 1/2 final B: the best-lap table shows each member's heat of the level (index 1), the
    // laps lie under heat number 0 with the level's pilot id.
    TKVX_Group ladder;
    ladder.Key = 8;
    ladder.RaceKind = 4;
    ladder.FinalLevel = 2;
    ladder.FinalLetterIndex = 1;
    ladder.Append(&anna);
    anna.SetPilotIdAt(31, 2, 4);
    ladder.EnsureFinalHeats(2);
    ladder.SelectFinalHeat(1);
    anna.FinalHeat(1)->Results()->Laps = 9;
    StoreLap(8, 0, 31, 25000, true);
    StoreLap(8, 2, 31, 26000, true); // a letter final's second heat
    // The call with table index 1 leaves Anna's current heat at FinalHeat(0). The call with index
    // 0 leaves it at FinalHeat(1), whose 9 laps then fill the row.
    TKVX_Heat* first = anna.FinalHeat(0);
    in = TReport_RaceData::HeatInput(&section, ladder, TReport_PageInfo{}, FixtureText, 1);
    EXPECT_EQ(anna.CurrentHeat(), first); // the best-n table changes no heat
    in = TReport_RaceData::HeatInput(&section, ladder, TReport_PageInfo{}, FixtureText, 0);
    EXPECT_EQ(anna.CurrentHeat(), anna.FinalHeat(1));
    EXPECT_EQ(in.Members[0].Laps, 9u);
    EXPECT_EQ(in.GroupTitleText, ladder.FinalName());
    ASSERT_EQ(in.Members[0].LapList.size(), 1);
    // Of group 8's laps, only the one under heat number 0 (25000) is listed; the 26000 stored
    // under heat 2 is not.
    EXPECT_EQ(in.Members[0].LapList[0].TimeMs, 25000u);

    // Letter finals count by the heat's number; a final type without standings has no laps.
    finals.FinalTypeValue = 1;
    // With final type 1 the second heat is titled "Run 2" and lists its own lap. With type 2 the
    // list is empty and the title is the plain final name.
    ladder.SelectFinalHeat(2);
    in = TReport_RaceData::HeatInput(&section, ladder, TReport_PageInfo{}, FixtureText);
    EXPECT_EQ(in.GroupTitleText, ladder.FinalName() + " - Run 2");
    ASSERT_EQ(in.Members[0].LapList.size(), 1);
    EXPECT_EQ(in.Members[0].LapList[0].TimeMs, 26000u);
    finals.FinalTypeValue = 2;
    in = TReport_RaceData::HeatInput(&section, ladder, TReport_PageInfo{}, FixtureText);
    EXPECT_TRUE(in.Members[0].LapList.isEmpty());
    EXPECT_EQ(in.GroupTitleText, ladder.FinalName());
    // These local groups are reset here, because TearDown resets only the fixture's group.
    practice.Reset();
    ladder.Reset();
}
