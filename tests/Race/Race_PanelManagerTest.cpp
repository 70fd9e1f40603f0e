// The lap-correction strip: placement, and buttons that act on their own driver.
#include "Race_PanelManager.h"

#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "KindRaceFixture.h"
#include "RaceFixture.h"
#include "Race_CorrectionPanel.h"

#include <QFrame>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

// Panels 0 to 9 fill the first row in steps of 68 px from x = 8, and panels 10 to 19 fill the
// second row 48 px lower. Panel 20 gets no place and stays hidden.
TEST(Race_PanelManagerTest, PanelsFillTwoRowsOfTenAndNoMore) {
    QWidget host;
    TRace_PanelManager strip(&host);
    // 21 cars, one more than the two rows of ten can hold.
    for (int i = 1; i <= 21; ++i)
        strip.AddCar(quint32(i), QString::number(1000 + i));
    struct Case {
        int Index;
        bool Shown;
        QPoint Place;
    };
    const Case cases[] = {
        {0, true, {8, 8}}, {9, true, {620, 8}}, {10, true, {8, 56}}, {19, true, {620, 56}}, {20, false, {}}};
    for (const Case& c : cases) {
        TRace_CorrectionPanel* panel = strip.Panel(c.Index);
        EXPECT_EQ(panel->Placed(), c.Shown) << c.Index;
        EXPECT_EQ(!panel->Outer()->isHidden(), c.Shown) << c.Index;
        if (c.Shown) {
            EXPECT_EQ(panel->Outer()->pos(), c.Place) << c.Index;
        }
    }
    // Panels are created with disabled buttons, and SetEnabled turns on the buttons of panels that
    // already exist.
    EXPECT_FALSE(strip.Panel(0)->PlusButton()->isEnabled());
    strip.SetEnabled(true);
    EXPECT_TRUE(strip.Panel(0)->PlusButton()->isEnabled());
    // Clear drops every panel and also resets the strip to disabled.
    strip.Clear();
    EXPECT_EQ(strip.Count(), 0);
    EXPECT_FALSE(strip.Enabled());
}

// Each panel carries a TRace_EntryRef to its group and member, so a click finds the driver through
// that reference and not through the car number.
TEST(Race_PanelManagerTest, ButtonsActOnTheDriverTheyWereMadeFor) {
    TRaceFixture fx({"1001", "1002", "1003"});
    TKVX_Group* group = fx.Group();
    // Car numbers that are not positions: a car number less 1 names no member here.
    const quint32 numbers[] = {7, 3, 1};
    // Car numbers 7, 3 and 1 are given to members 0, 1 and 2, so a panel's car number cannot be
    // read as an index.
    for (int i = 0; i < 3; ++i)
        group->GetParticipant(i)->SetCarNumber(numbers[i], 3);
    QWidget host;
    TRace_PanelManager strip(&host);
    for (TKVX_UserAdds* member : group->Members())
        strip.AddCar(member->CarNumber(3), member->Transponder1, TRace_EntryRef(group, member));
    strip.SetEnabled(true);
    fx.Prepare();
    fx.Start();
    for (const char* tx : {"1001", "1002", "1003"})
        fx.Results(tx)->Laps = 5;

    // Only 1002 drops from 5 to 4 laps, and that lap count is flagged as corrected.
    strip.Panel(1)->MinusButton()->click(); // car 3, the second member
    EXPECT_EQ(fx.Results("1001")->Laps, 5u);
    EXPECT_EQ(fx.Results("1002")->Laps, 4u);
    EXPECT_EQ(fx.Results("1003")->Laps, 5u);
    EXPECT_TRUE(fx.Results("1002")->IsCorrected(TKVX_Result::kCorrectedLaps));

    fx.Results("1003")->Laps = 0;
    // At zero laps, MinusClick refuses: it returns false, the count stays at 0 and no correction
    // flag is set.
    EXPECT_FALSE(TRace_PanelManager::MinusClick(TRace_EntryRef(group, fx.Member("1003"))));
    EXPECT_EQ(fx.Results("1003")->Laps, 0u);
    EXPECT_FALSE(fx.Results("1003")->IsCorrected(TKVX_Result::kCorrectedLaps));
}

// Passings at 1000 and 21000 ms give one lap. A Plus click on panel 1 adds a second lap to 1002
// only, and writes exactly one new row to laps, marked manual_lap = 1.
TEST(Race_PanelManagerTest, PlusCountsAManualLapForItsOwnDriverOnly) {
    TRaceFixture fx({"1001", "1002", "1003"});
    TKVX_Group* group = fx.Group();
    QWidget host;
    TRace_PanelManager strip(&host);
    for (TKVX_UserAdds* member : group->Members())
        strip.AddCar(member->CarNumber(3), member->Transponder1, TRace_EntryRef(group, member));
    fx.Prepare();
    fx.Start();
    strip.SetEnabled(true);
    fx.PassAt("1002", 1000);
    fx.PassAt("1002", 21000);
    fx.AdvanceTo(40000);
    // The row count is taken before the click, so the check after the click can require exactly
    // one more row.
    const qint64 rows = fx.Count("SELECT COUNT(*) FROM laps");
    ASSERT_EQ(fx.Results("1002")->Laps, 1u);

    strip.Panel(1)->PlusButton()->click();
    EXPECT_EQ(fx.Results("1002")->Laps, 2u);
    EXPECT_EQ(fx.Results("1001")->Laps, 0u);
    EXPECT_EQ(fx.Results("1003")->Laps, 0u);
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM laps WHERE manual_lap = 1"), 1);
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM laps"), rows + 1);
}

// Training stores the manual lap under heat 1, a ladder final under heat 0, and a letter final
// under heat 1. With start mode 2, no row is written and the lap count does not grow.
TEST(Race_PanelManagerTest, PlusOnTrainingAndFinalHeatsStoresTheLapAsTheKindCountsIt) {
    struct Case {
        const char* Name;
        int Kind;
        int FinalTypeValue;
        int StartModeValue;
        quint32 HeatNumber; // of the manual lap's row
        qint64 ManualRows;
    };
    const Case cases[] = {
        {"training", 2, 0, 1, 1, 1},
        {"ladder final", 4, 0, 1, 0, 1},
        {"letter final", 4, 1, 1, 1, 1},
        {"final whose start mode counts nothing", 4, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TKindRaceFixture kind;
        TRaceFixture& fx = kind.Race();
        TKVX_Group* group = kind.MakeKind(c.Kind, c.FinalTypeValue);
        ASSERT_NE(group, nullptr);
        // The mode is set on both the training and the final scheme, so it applies to whichever
        // kind the case runs.
        kind.Training().StartModeValue = quint8(c.StartModeValue);
        kind.Final().StartModeValue = quint8(c.StartModeValue);
        QWidget host;
        TRace_PanelManager strip(&host);
        for (TKVX_UserAdds* member : group->Members())
            strip.AddCar(member->CarNumber(c.Kind), member->Transponder1, TRace_EntryRef(group, member));
        // A panel left over from the qualifying group, which does not run now.
        strip.AddCar(1, "1001", TRace_EntryRef(fx.Group(), fx.Member("1001")));
        kind.Start();
        strip.SetEnabled(true);
        fx.PassAt("1002", 1000);
        fx.PassAt("1002", 21000);
        fx.AdvanceTo(40000);
        TKVX_UserAdds* driver = fx.Member("1002");
        const quint32 lapsBefore = driver->CurrentResults()->Laps;

        strip.Panel(1)->PlusButton()->click(); // 1002, the group's second member
        strip.Panel(2)->PlusButton()->click(); // the qualifying member: nothing
        // A training pilot id comes from PilotId(2). A final pilot id depends on the group's final
        // level.
        const quint32 pilotId = c.Kind == 2 ? driver->PilotId(2) : driver->PilotIdFor(group->FinalLevel, 4);
        EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM laps WHERE manual_lap = 1"), c.ManualRows);
        EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM laps WHERE manual_lap = 1 AND group_id = ? AND h_nr = ? "
                           "AND pilot_id = ?",
                           {group->Key, c.HeatNumber, pilotId}),
                  c.ManualRows);
        EXPECT_EQ(driver->CurrentResults()->Laps, lapsBefore + quint32(c.ManualRows));
        // The leftover qualifying panel's Plus click leaves that member's qualifying heat at 0
        // laps.
        EXPECT_EQ(fx.Member("1001")->QualyHeat(0)->Results()->Laps, 0u);

        fx.Member("1001")->QualyHeat(0)->Results()->Laps = 3;
        strip.Panel(2)->MinusButton()->click(); // the qualifying member: nothing
        EXPECT_EQ(fx.Member("1001")->QualyHeat(0)->Results()->Laps, 3u);
        const quint32 laps = driver->CurrentResults()->Laps;
        strip.Panel(1)->MinusButton()->click();
        // Minus removes one lap but never goes below zero.
        EXPECT_EQ(driver->CurrentResults()->Laps, laps > 0 ? laps - 1 : 0);
    }
}

// A lap added by hand whose row cannot be written counts like a passing: its row waits, the
// race director is told, and it is written once the table takes rows again.
TEST(Race_PanelManagerTest, PlusOnAFinalWhoseLapCannotBeWrittenYetCountsAndSaysSo) {
    TKindRaceFixture kind;
    TRaceFixture& fx = kind.Race();
    TKVX_Group* group = kind.MakeFinal(0);
    ASSERT_NE(group, nullptr);
    QStringList errors;
    // Error reports are collected here, so the test can count them and read their text.
    fx.Manager().Hooks().ReportError = [&](const QString& text) { errors << text; };
    kind.Start();
    fx.PassAt("1001", 1000);
    fx.PassAt("1001", 21000);
    ASSERT_EQ(fx.Results("1001")->Laps, 1u);
    // Renaming the laps table makes the write of the manual lap fail.
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE laps RENAME TO laps_away"));
    fx.AdvanceTo(40000);
    TRace_PanelManager::PlusClick(TRace_EntryRef(group, fx.Member("1001")));
    // The lap counts even though its row could not be stored.
    EXPECT_EQ(fx.Member("1001")->CurrentResults()->Laps, 2u);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("1 passing could not be written")) << errors[0].toStdString();
    // Once the table is back, advancing the clock writes the waiting row as valid lap 2 with
    // manual_lap = 1.
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE laps_away RENAME TO laps"));
    fx.AdvanceTo(41000);
    EXPECT_EQ(fx.Count("SELECT count(*) FROM laps WHERE manual_lap = 1 AND lap_nr = 2 AND valid_lap = 1"), 1);
}
