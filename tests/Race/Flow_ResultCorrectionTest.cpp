// The result correction on a driver's live result.
#include "Flow_ResultCorrection.h"

#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "KVX_Group.h"
#include "KVX_UserAdds.h"
#include "KindRaceFixture.h"
#include "RaceFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A driver with 10 laps in 200 s (best 18 s, best-n 18.5 s, average 20 s) and a penalty of 30 s.
class TCorrection {
public:
    // The fixture sets every current value equal to its original, so the result starts uncorrected
    // and only a click or a typed value can make it differ.
    TCorrection() : Fx({"1001"}) {
        R = Fx.Results("1001");
        R->Laps = R->LapsOriginal = 10;
        R->TotalTime.SetValue(200000);
        R->TotalTimeOriginal.SetValue(200000);
        R->BestLap.SetValue(18000);
        R->BestLapOriginal.SetValue(18000);
        R->BestNTime.SetValue(18500);
        R->BestNTimeOriginal.SetValue(18500);
        R->AverageLap.SetValue(20000);
        R->PenaltyTime.SetValue(30000);
        // The race time is 180 s, so the 200 s total is 20 s past it; the stop-and-go cases below
        // rely on that gap.
        EXPECT_TRUE(Dialog.Prepare(TRace_EntryRef(Fx.Group(), Fx.Member("1001")), 180));
        // The state is saved before any click, because the close test expects the values set above
        // to come back after Cancel.
        Dialog.SaveState();
        Dialog.ShowValues();
    }
    TRaceFixture Fx;
    TCore_RaceResults* R = nullptr;
    TFlow_ResultCorrection Dialog{nullptr};
};

} // namespace

// Stop-and-go either adds or subtracts the penalty and clamps the total at zero; the table checks
// each branch with its numbers.
TEST(Flow_ResultCorrectionTest, StopAndGoIsSignedAndNeverGoesBelowZero) {
    struct Case {
        const char* Name;
        qint64 Total, Laps, RaceS, Average, Penalty;
        qint64 TotalAfter, LapsAfter;
    };
    // In the first case the 20 s overrun is shorter than the 25 s average, so 10 s come off and a
    // lap goes: 200000 - 10000 = 190000 over 9 laps. In the second, a 15 s average fits in the
    // overrun, so 200000 + 10000 = 210000 and the laps stay. In the fourth, 185000 - 300000 clamps
    // to 0. In the fifth, with no laps, the total still drops to 184000.
    const Case cases[] = {
        {"20 s past, average 25 s: penalty and a lap off", 200000, 10, 180, 25000, 10000, 190000, 9},
        {"20 s past, average 15 s: penalty added", 200000, 10, 180, 15000, 10000, 210000, 10},
        {"short of the race time: penalty added", 170000, 10, 180, 25000, 10000, 180000, 10},
        {"penalty longer than the total: 0, not a wrap", 185000, 10, 180, 25000, 300000, 0, 9},
        {"no laps to take: stays 0", 185000, 0, 180, 25000, 1000, 184000, 0},
    };
    for (const Case& c : cases) {
        // StopAndGo is called statically on plain numbers, with no dialog or result involved.
        const auto after = TFlow_ResultCorrection::StopAndGo(c.Total, c.Laps, c.RaceS, c.Average, c.Penalty);
        EXPECT_EQ(after.Total, c.TotalAfter) << c.Name;
        EXPECT_EQ(after.Laps, c.LapsAfter) << c.Name;
    }
}

TEST(Flow_ResultCorrectionTest, PenaltyTwiceAddsTwiceAndSetsItsLetterOnce) {
    TCorrection t;
    t.Dialog.PenaltyClick();
    t.Dialog.PenaltyClick();
    // The result holds 200000 + 2 × 30000 = 260000, yet the correction text keeps a single P.
    EXPECT_EQ(t.R->TotalTime.Value(), 260000u);
    EXPECT_EQ(t.R->CorrectionText(), "P");
    EXPECT_TRUE(t.R->Corrected);
    EXPECT_TRUE(t.Dialog.Form()->btnSave->isEnabled());
    EXPECT_TRUE(t.Dialog.Form()->btnRestore->isEnabled());
}

// A wrong penalty can be undone without Cancel: Restore is enabled whenever the result differs
// from the uncorrected one, and only then.
TEST(Flow_ResultCorrectionTest, RestoreIsEnabledWhileTheResultDiffersFromTheUncorrectedOne) {
    struct Case {
        const char* Name;
        std::function<void(TFlow_ResultCorrection&)> Act;
        bool Enabled;
    };
    const Case cases[] = {
        {"nothing done", [](TFlow_ResultCorrection&) {}, false},
        {"penalty", [](TFlow_ResultCorrection& d) { d.PenaltyClick(); }, true},
        {"stop and go", [](TFlow_ResultCorrection& d) { d.StopAndGoClick(); }, true},
        {"disqualified", [](TFlow_ResultCorrection& d) { d.DisqualifyHeatClick(); }, true},
        {"penalty, then restored",
         [](TFlow_ResultCorrection& d) {
             d.PenaltyClick();
             d.RestoreClick();
         },
         false},
    };
    for (const Case& c : cases) {
        TCorrection t;
        c.Act(t.Dialog);
        EXPECT_EQ(t.Dialog.Form()->btnRestore->isEnabled(), c.Enabled) << c.Name;
    }
    // With a 20 s overrun and a 20 s average, stop-and-go takes a lap off; Restore must bring back
    // both the laps and the total.
    TCorrection t;
    t.Dialog.StopAndGoClick();
    t.Dialog.RestoreClick();
    EXPECT_EQ(t.R->Laps, 10u);
    EXPECT_EQ(t.R->TotalTime.Value(), 200000u);
}

// Minutes and seconds of the time fields run from 00 to 59; a refused text changes nothing.
TEST(Flow_ResultCorrectionTest, TimeFieldsTakeOnlyMinutesAndSecondsUpTo59) {
    struct Case {
        const char* Text;
        bool Long;
        bool Acceptable;
    };
    // Short fields use mm:ss.zzz and long fields hh:mm:ss.zzz. Minutes and seconds are capped at
    // 59, while the hours reach 99.
    const Case cases[] = {
        {"00:59.999", false, true},    {"00:75.000", false, false},  {"60:00.000", false, false},
        {"59:00.000", false, true},    {"99:59:59.999", true, true}, {"00:60:00.000", true, false},
        {"00:00:75.000", true, false},
    };
    TCorrection t;
    for (const Case& c : cases) {
        QLineEdit* edit = c.Long ? t.Dialog.Form()->medtEndTime : t.Dialog.Form()->medtBestTime;
        edit->setText(c.Text);
        EXPECT_EQ(TGUI_RaceResultDlg::TimeAcceptable(edit), c.Acceptable) << c.Text;
    }
    // A refused text that reaches validation leaves the best lap at 18000 and sets no best-lap
    // flag.
    t.Dialog.Form()->medtBestTime->setText("00:75.000");
    t.Dialog.BestTimeValidate();
    EXPECT_EQ(t.R->BestLap.Value(), 18000u);
    EXPECT_FALSE(t.R->IsCorrected(TKVX_Result::kCorrectedBestLap));
}

TEST(Flow_ResultCorrectionTest, RestoreAfterDisqualificationBringsBackTheUncorrectedResult) {
    TCorrection t;
    t.Dialog.DisqualifyHeatClick();
    EXPECT_EQ(t.R->Laps, 0u);
    EXPECT_EQ(t.R->TotalTime.Value(), 0u);
    EXPECT_EQ(t.R->CorrectionText(), "D");
    t.Dialog.RestoreClick();
    EXPECT_EQ(t.R->Laps, 10u);
    EXPECT_EQ(t.R->TotalTime.Value(), 200000u);
    EXPECT_EQ(t.R->BestLap.Value(), 18000u);
    EXPECT_EQ(t.R->BestNTime.Value(), 18500u);
    EXPECT_EQ(t.R->PenaltyTime.Value(), 0u);
    EXPECT_EQ(t.R->CorrectionFlags, 0);
    EXPECT_FALSE(t.R->Corrected);
    EXPECT_TRUE(t.Dialog.Changed());
}

// Jury text alone sets no letter and no flag, yet it marks the result corrected and enables Save
// and Restore.
TEST(Flow_ResultCorrectionTest, JuryTextAloneSetsNoLetterButMarksTheResultCorrected) {
    TCorrection t;
    t.Dialog.Form()->mJuryText->setPlainText("Cut the chicane");
    EXPECT_EQ(t.R->JuryText, "Cut the chicane");
    EXPECT_EQ(t.R->CorrectionFlags, 0);
    EXPECT_TRUE(t.R->Corrected);
    EXPECT_TRUE(t.Dialog.Form()->btnSave->isEnabled());
    EXPECT_TRUE(t.Dialog.Form()->btnRestore->isEnabled());
}

TEST(Flow_ResultCorrectionTest, TypedTimesTakeTheirLetters) {
    TCorrection t;
    t.Dialog.Form()->medtEndTime->setText("00:03:05.250");
    t.Dialog.EndTimeValidate();
    t.Dialog.Form()->medtBestTime->setText("00:17.900");
    t.Dialog.BestTimeValidate();
    // 00:03:05.250 gives 185250 ms and 00:17.900 gives 17900 ms; the letters appear in the order
    // T, B.
    EXPECT_EQ(t.R->TotalTime.Value(), 185250u);
    EXPECT_EQ(t.R->BestLap.Value(), 17900u);
    EXPECT_EQ(t.R->CorrectionText(), "T, B");
}

// Closing the window ends the dialog with Done, reports no change and reverts the result to the
// saved state.
TEST(Flow_ResultCorrectionTest, ClosingTheWindowIsCancel) {
    TCorrection t;
    t.Dialog.StopAndGoClick(); // 20 s past, average 20 s: 30 s and a lap off
    EXPECT_EQ(t.R->Laps, 9u);
    t.Dialog.Form()->close();
    EXPECT_TRUE(t.Dialog.Done());
    EXPECT_FALSE(t.Dialog.Changed());
    EXPECT_EQ(t.R->Laps, 10u);
    EXPECT_EQ(t.R->TotalTime.Value(), 200000u);
    EXPECT_EQ(t.R->CorrectionFlags, 0);
    EXPECT_FALSE(t.R->Corrected);
}

// Passings at 1, 21 and 41 s give two laps, so the heat-0 row of the ladder final holds r_laps = 2
// before the correction.
TEST(Flow_ResultCorrectionTest, SaveRewritesTheResultRowOfALadderFinal) {
    TKindRaceFixture kind;
    TRaceFixture& fx = kind.Race();
    TKVX_Group* group = kind.MakeFinal(0);
    ASSERT_NE(group, nullptr);
    kind.Start();
    fx.PassAt("1001", 1000);
    fx.PassAt("1001", 21000);
    fx.PassAt("1001", 41000);
    fx.Manager().EndRaceTime();
    fx.Manager().StopAfterTime();
    group->MarkHeatRun();
    fx.Manager().FinishRace(nullptr);
    const QString laps = QStringLiteral("SELECT r_laps FROM results WHERE group_id = ? AND h_nr = 0 AND pilot_id = ?");
    const QVariantList row{group->Key, fx.Member("1001")->PilotIdFor(group->FinalLevel, 4)};
    ASSERT_EQ(fx.Count(laps, row), 2);

    TFlow_ResultCorrection dialog(nullptr);
    // The race time here is 60 s, matching the short heat driven above.
    ASSERT_TRUE(dialog.Prepare(TRace_EntryRef(group, fx.Member("1001")), 60));
    dialog.SaveState();
    dialog.ShowValues();
    dialog.DisqualifyHeatClick();
    dialog.SaveClick();
    EXPECT_TRUE(dialog.Done());
    // Saving the disqualification rewrites the stored row, so its laps read 0.
    EXPECT_EQ(fx.Count(laps, row), 0);
    // Heat 0 still has two rows, so saving updated the existing row instead of adding or removing
    // one.
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM results WHERE group_id = ? AND h_nr = 0", {group->Key}), 2);
}
