#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_TxManager.h"
#include "KVX_Event.h"
#include "KVX_F_Scheme.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_ReportData.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "KVX_Transponder.h"
#include "KVX_TransponderList.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KindRaceFixture.h"
#include "RaceFixture.h"
#include "Race_FinalManager.h"
#include "Race_FinalRaceManager.h"
#include "Race_GridModel.h"
#include "Race_GroupManager.h"
#include "Race_ParticipantManager.h"
#include "Race_ReportManager.h"
#include "Race_TableManager.h"
#include "Race_TrainingRaceManager.h"
#include "Race_Utils.h"
#include "Report_ConfigManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Heats of race kind 2 or 4 run through the race manager in virtual time.
class Race_TrainingFinalRaceTest : public ::testing::Test {
protected:
    void MakeTraining(int rounds) { FGroup = FKind.MakeTraining(rounds); }
    void MakeFinal(int finalTypeValue = 0) { FGroup = FKind.MakeFinal(finalTypeValue); }
    void Prepare() { FKind.Prepare(); }
    // Individual starts at 1.0 s and 2.0 s; 1001 laps 20 s and 22 s (42 s), 1002 laps 21 s and
    // 19 s (40 s).
    void RunHeat() {
        Prepare();
        FRace.Start();
        FRace.PassAt("1001", 1000);
        FRace.PassAt("1002", 2000);
        FRace.PassAt("1001", 21000);
        FRace.PassAt("1002", 23000);
        FRace.PassAt("1002", 42000);
        FRace.PassAt("1001", 43000);
    }
    QString Finish() {
        FRace.Manager().EndRaceTime();
        FRace.Manager().StopAfterTime();
        FGroup->MarkHeatRun();
        return FRace.Manager().FinishRace(nullptr);
    }
    // Individual starts at 1.0 s and 2.0 s, then laps of the given lengths.
    void RunHeatWithLaps(const std::vector<qint64>& laps1001, const std::vector<qint64>& laps1002) {
        Prepare();
        FRace.Start();
        FRace.PassAt("1001", 1000);
        FRace.PassAt("1002", 2000);
        std::vector<std::pair<qint64, QString>> passings;
        for (const auto& [start, tx, laps] : {std::tuple{qint64(1000), QStringLiteral("1001"), &laps1001},
                                              std::tuple{qint64(2000), QStringLiteral("1002"), &laps1002}}) {
            qint64 at = start;
            for (const qint64 lap : *laps)
                passings.emplace_back(at += lap, tx);
        }
        std::sort(passings.begin(), passings.end());
        for (const auto& [ms, tx] : passings)
            FRace.PassAt(tx, ms);
    }
    // The report writers of the program on the shipped column templates (none: no templates).
    void AttachReports(bool withTemplates = true) {
        auto templates = std::make_unique<TReport_ConfigManager>();
        if (withTemplates)
            templates->LoadAll();
        FRace.Db().CoreObject().SetReportConfigManager(std::move(templates));
        TRace_ReportManager::AttachTo(FRace.Manager());
    }
    static QString CoreText(int id) { return TRace_ReportManager::CoreTexts()(id); }
    static QString Page(const QString& file) {
        QFile page(file);
        return page.open(QIODevice::ReadOnly) ? QString::fromLatin1(page.readAll()) : QString();
    }
    QString ReportFolder(const QString& last) {
        const QString event = TRace_ReportManager::SafeName(FRace.Manager().Event()->ReportBaseName());
        return FRace.Db().Folder().File(
            QStringLiteral("Reports/%1/%2/%3/")
                .arg(event, TRace_ReportManager::SafeName(FRace.Section()->ShortText), last));
    }
    qint64 Rows(const char* table, quint32 heatNumber) const {
        return FRace.Count(QStringLiteral("select count(*) from %1 where group_id = ? and h_nr = ?").arg(table),
                           {FGroup->Key, heatNumber});
    }
    QString GridOrder(TRace_QualyRaceManager* manager) const {
        QStringList order;
        for (const auto& row : manager->GridModel().Rows())
            order << QStringLiteral("%1:%2:%3").arg(row.Number).arg(row.VehicleNr).arg(row.Entry->Transponder1);
        return order.join(' ');
    }
    static QString Names(const TKVX_UserAddsList& list) {
        QStringList names;
        for (const TKVX_UserAdds* entry : list)
            names << (entry->IsPlaceholder() ? QStringLiteral("_") : entry->Transponder1);
        return names.join(' ');
    }

    TKindRaceFixture FKind;
    TRaceFixture& FRace = FKind.Race();
    TKVX_Group* FGroup = nullptr;
};

TEST_F(Race_TrainingFinalRaceTest, TrainingHeatCountsStoresAndRanksThroughTheEngine) {
    MakeTraining(2);
    TRace_TrainingRaceManager* training = FRace.Manager().TrainingRaceManager();
    // Before the start the grid shows the car numbers in order, numbered by position.
    Prepare();
    EXPECT_EQ(GridOrder(training), "1:1:1001 2:2:1002");
    RunHeat();
    EXPECT_EQ(FRace.Member("1001")->TrainingHeat(0)->Results()->Laps, 2u);
    EXPECT_EQ(FRace.Member("1002")->TrainingHeat(0)->Results()->TotalTime.Value(), 40000u);
    EXPECT_EQ(Rows("laps", 1), 6);
    // The qualifying heats saw nothing.
    EXPECT_EQ(FRace.Member("1001")->QualyHeat(0)->Results()->Laps, 0u);
    Finish();
    EXPECT_EQ(Rows("results", 1), 2);
    EXPECT_EQ(
        FRace.Count("select count(*) from results where pilot_id = ? and h_nr = 1", {FRace.Member("1001")->PilotId(2)}),
        1);
    EXPECT_EQ(Names(FRace.Section()->TrainingStandings()), "1002 1001");
    EXPECT_EQ(FRace.Member("1001")->ReportData()->TotalTime.Value(), 42000u);
    // After the finish the grid ranks by the best lap.
    FRace.Manager().RefreshDisplay(false);
    EXPECT_EQ(GridOrder(training), "1:2:1002 2:1:1001");
    FRace.Manager().ResetHeat();
    EXPECT_EQ(Rows("results", 1), 0);
    EXPECT_EQ(Rows("laps", 1), 0);
}

TEST_F(Race_TrainingFinalRaceTest, UnknownTransponderInATrainingHeatJoinsWithItsTextAsName) {
    MakeTraining(2);
    Prepare();
    FRace.Start();
    FRace.PassAt("1009", 1000);
    FRace.PassAt("1009", 21000);
    ASSERT_EQ(FGroup->ParticipantCount(), 3);
    const TKVX_UserAdds* added = FGroup->GetParticipant(2);
    EXPECT_EQ(added->User()->LastName, "1009");
    EXPECT_FALSE(added->Named);
    EXPECT_EQ(added->CarNumber(2), 3u);
    EXPECT_EQ(added->TrainingHeatCount(), 2);
    EXPECT_EQ(added->CurrentResults()->Laps, 1u);
}

TEST_F(Race_TrainingFinalRaceTest, LadderFinalCountsAndStoresUnderHeatNumberZero) {
    MakeFinal();
    RunHeat();
    EXPECT_EQ(Rows("laps", 0), 6);
    EXPECT_EQ(FRace.Member("1002")->FinalHeat(0)->Results()->Laps, 2u);
    Finish();
    EXPECT_EQ(Rows("results", 0), 2);
    EXPECT_EQ(Names(FRace.Section()->FinalStandings()), "1002 1001");
    EXPECT_EQ(FRace.Member("1002")->ReportData()->Position, 1);
    FRace.Manager().ResetHeat();
    EXPECT_EQ(Rows("results", 0), 0);
    EXPECT_EQ(Rows("laps", 0), 0);
}

TEST_F(Race_TrainingFinalRaceTest, AbortedHeatsDeleteTheirOwnLaps) {
    struct Case {
        int kind;
        quint32 heatNumber;
    };
    for (const Case c : {Case{2, 1}, Case{4, 0}}) {
        SCOPED_TRACE(c.kind);
        if (c.kind == 2)
            MakeTraining(1);
        else
            MakeFinal();
        RunHeat();
        ASSERT_EQ(Rows("laps", c.heatNumber), 6);
        FRace.Manager().AbortRace();
        EXPECT_EQ(Rows("laps", c.heatNumber), 0);
        EXPECT_FALSE(FGroup->CurrentHeat()->HeatData()->Started);
        EXPECT_EQ(FRace.Member("1001")->CurrentResults()->Laps, 0u);
    }
}

TEST_F(Race_TrainingFinalRaceTest, TrainingHeatsWriteTheirPagesWithTopTenAndTheRanking) {
    AttachReports();
    MakeTraining(2);
    // Round 1: 1001 20 + 22 s (42 s), 1002 21 + 19 s (40 s).
    RunHeatWithLaps({20000, 22000}, {21000, 19000});
    const QString heat1 = Finish();
    EXPECT_EQ(heat1, ReportFolder("Practice") + QStringLiteral("P_h%1_r1.html").arg(FGroup->Number));
    const QString page1 = Page(heat1);
    // The result table, the lap grid with each driver's fastest lap, and the top ten.
    EXPECT_TRUE(page1.contains("<b>19.000&nbsp;</b>"));
    EXPECT_TRUE(page1.contains("<b>20.000&nbsp;</b>"));
    const qsizetype topTen =
        page1.indexOf(QStringLiteral("<b>%1</b>").arg(CoreText(TextId::kReportTopTen).toHtmlEscaped()));
    ASSERT_GE(topTen, 0);
    const QString box = page1.mid(topTen);
    EXPECT_LT(box.indexOf("Driver 1002"), box.indexOf("Driver 1001"));
    EXPECT_TRUE(box.contains("00:00:40.000"));
    FRace.Manager().ResetHeat();
    // The page exists, so the heat's rows go.
    EXPECT_EQ(Rows("laps", 1), 0);
    EXPECT_EQ(Rows("results", 1), 0);

    // Round 2 with one counted heat: 1001 18 + 19 s (37 s), 1002 25 + 25 s (50 s). Each driver's
    // better round counts (1001 round 2, 1002 round 1 as run, though the reset after round 1
    // cleared its live results); the other follows in brackets.
    FGroup->SelectTrainingHeat(2);
    RunHeatWithLaps({18000, 19000}, {25000, 25000});
    const QString heat2 = Finish();
    EXPECT_EQ(QFileInfo(heat2).fileName(), QStringLiteral("P_h%1_r2.html").arg(FGroup->Number));
    const QString ranking = Page(ReportFolder("Ranking") + "P_Ranking.html");
    ASSERT_FALSE(ranking.isEmpty());
    const QString heats = CoreText(TextId::kReportHeats).toHtmlEscaped();
    const qsizetype first = ranking.indexOf("Driver 1001");
    const qsizetype second = ranking.indexOf("Driver 1002");
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    EXPECT_TRUE(ranking.mid(first, second - first).contains(heats + "2 [1]"));
    EXPECT_TRUE(ranking.mid(first, second - first).contains("00:00:37.000"));
    EXPECT_TRUE(ranking.mid(second).contains(heats + "1 [2]"));
    EXPECT_TRUE(ranking.mid(second).contains("00:00:40.000"));
    FRace.Manager().ResetHeat();
    EXPECT_EQ(Rows("laps", 2), 0);
}

TEST_F(Race_TrainingFinalRaceTest, FinalHeatWritesItsPageAndTheFinalRanking) {
    AttachReports();
    MakeFinal();
    RunHeat();
    const QString heat = Finish();
    EXPECT_EQ(heat, ReportFolder("Final") + "F_Main_r1.html");
    const QString page = Page(heat);
    EXPECT_TRUE(page.contains("<b>19.000&nbsp;</b>"));
    EXPECT_TRUE(page.contains(CoreText(TextId::kColumnLapTime).toHtmlEscaped()));
    const QString ranking = Page(ReportFolder("Ranking") + "F_Ranking.html");
    ASSERT_FALSE(ranking.isEmpty());
    const qsizetype first = ranking.indexOf("Driver 1002");
    ASSERT_GE(first, 0);
    EXPECT_GT(ranking.indexOf("Driver 1001"), first);
    EXPECT_TRUE(ranking.contains(FinalStageName(1) + " - -")); // the main final, no letter
    FRace.Manager().ResetHeat();
    EXPECT_EQ(Rows("results", 0), 0);
}

TEST_F(Race_TrainingFinalRaceTest, HeatsWhosePageCannotBeWrittenKeepTheirRows) {
    struct Case {
        int kind;
        quint32 heatNumber;
    };
    for (const Case c : {Case{2, 1}, Case{4, 0}}) {
        SCOPED_TRACE(c.kind);
        AttachReports(false);
        if (c.kind == 2)
            MakeTraining(1);
        else
            MakeFinal();
        RunHeat();
        EXPECT_EQ(Finish(), "-");
        FRace.Manager().ResetHeat();
        EXPECT_EQ(Rows("laps", c.heatNumber), 6);
        EXPECT_EQ(Rows("results", c.heatNumber), 2);
        // No ranking lines either (a final ranking page without its sections may be written).
        EXPECT_FALSE(Page(ReportFolder("Ranking") + "P_Ranking.html").contains("Driver"));
        EXPECT_FALSE(Page(ReportFolder("Ranking") + "F_Ranking.html").contains("Driver"));
    }
}

TEST_F(Race_TrainingFinalRaceTest, BlockedHeatFolderKeepsTheRowsAndStillWritesTheRanking) {
    struct Case {
        int kind;
        quint32 heatNumber;
        const char* folder;
        const char* ranking;
    };
    AttachReports();
    for (const Case c : {Case{2, 1, "Practice", "P_Ranking.html"}, Case{4, 0, "Final", "F_Ranking.html"}}) {
        SCOPED_TRACE(c.kind);
        if (c.kind == 2)
            MakeTraining(1);
        else
            MakeFinal();
        // A file where the heat pages' folder belongs.
        const QString blocked = ReportFolder(c.folder).chopped(1);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).path()));
        QFile block(blocked);
        ASSERT_TRUE(block.open(QIODevice::WriteOnly));
        block.close();
        RunHeat();
        EXPECT_EQ(Finish(), "-");
        FRace.Manager().ResetHeat();
        EXPECT_EQ(Rows("laps", c.heatNumber), 6);
        EXPECT_TRUE(Page(ReportFolder("Ranking") + c.ranking).contains("Driver 1002"));
    }
}

TEST_F(Race_TrainingFinalRaceTest, TrainingStandingsCountEveryRoundAsItWasRun) {
    // Two rounds, one counted, laps and time: 1002 3 laps in 45 s then 2 in 50 s, 1001 2 laps in
    // 42 s then 2 in 37 s. 1002's first round is the best heat of all.
    MakeTraining(2);
    RunHeatWithLaps({20000, 22000}, {15000, 15000, 15000});
    Finish();
    FRace.Manager().ResetHeat();
    FGroup->SelectTrainingHeat(2);
    RunHeatWithLaps({18000, 19000}, {25000, 25000});
    Finish();
    EXPECT_EQ(Names(FRace.Section()->TrainingStandings()), "1002 1001");
    const TKVX_ReportData* first = FRace.Member("1002")->ReportData();
    EXPECT_EQ(first->Laps, 3);
    EXPECT_EQ(first->TotalTime.Value(), 45000u);
    EXPECT_EQ(FRace.Member("1001")->ReportData()->TotalTime.Value(), 37000u);
    // The reset after the second round changes nothing either.
    FRace.Manager().ResetHeat();
    ASSERT_TRUE(FRace.Manager().TableManager()->CalcTrainingTable(FRace.Section()));
    EXPECT_EQ(Names(FRace.Section()->TrainingStandings()), "1002 1001");
    EXPECT_EQ(FRace.Member("1002")->ReportData()->Laps, 3);
}

TEST_F(Race_TrainingFinalRaceTest, FinalStandingsCountEveryHeatAsItWasRun) {
    // Ladder: the main final as run, recalculated after its reset (as before a later heat).
    MakeFinal();
    RunHeat();
    Finish();
    FRace.Manager().ResetHeat();
    ASSERT_TRUE(FRace.Manager().TableManager()->CalcFinalTable(FRace.Section()));
    EXPECT_EQ(Names(FRace.Section()->FinalStandings()), "1002 1001");
    EXPECT_EQ(FRace.Member("1002")->ReportData()->Laps, 2);
    EXPECT_EQ(FRace.Member("1002")->ReportData()->TotalTime.Value(), 40000u);
    EXPECT_EQ(FRace.Member("1001")->ReportData()->TotalTime.Value(), 42000u);
}

TEST_F(Race_TrainingFinalRaceTest, LetterFinalPointsCountEveryHeatAsItWasRun) {
    // Letter final A over two heats, one counted, more points better, 10 for the winner: 1002
    // wins heat 1 with 3 laps, 1001 wins heat 2.
    MakeFinal(1);
    TKVX_F_Scheme& scheme = FKind.Final();
    scheme.WinnerPoints = 10;
    scheme.FirstSet.HeatCount = 2;
    scheme.FirstSet.CountedHeats = 1;
    scheme.FirstSet.Counting = TKVX_F_Scheme::kMorePointsBetter;
    FGroup->EnsureFinalHeats(2);
    TKVX_HeatData* second = FGroup->FinalHeats().GetItem(1)->HeatData();
    second->SetKeys(FGroup->Key, 2);
    ASSERT_NE(second->Insert(), 0u);
    RunHeatWithLaps({20000, 22000}, {15000, 15000, 15000});
    Finish();
    FRace.Manager().ResetHeat();
    FGroup->SelectFinalHeat(2);
    RunHeatWithLaps({18000, 19000}, {25000, 25000});
    Finish();
    FRace.Manager().ResetHeat();
    ASSERT_TRUE(FRace.Manager().TableManager()->CalcFinalTable(FRace.Section()));
    struct Case {
        const char* Tx;
        quint16 Heat1, Heat2;
        qint32 Laps; // of the heat that counts
    };
    for (const Case c : {Case{"1002", 10, 9, 3}, Case{"1001", 9, 10, 2}}) {
        SCOPED_TRACE(c.Tx);
        const TKVX_UserAdds* entry = FRace.Member(c.Tx);
        const auto points = [entry](int number) {
            for (int i = 0; i < entry->FinalHeatCount(); ++i)
                if (entry->FinalHeat(i)->Number == number)
                    return entry->FinalHeat(i)->Points;
            return quint16(0xffff);
        };
        EXPECT_EQ(points(1), c.Heat1);
        EXPECT_EQ(points(2), c.Heat2);
        EXPECT_EQ(entry->ReportData()->Points, 10);
        EXPECT_EQ(entry->ReportData()->Laps, c.Laps);
    }
}

// Club transponders 5555 at position 2 (the second member), 6666 at position 9 (no member),
// 5556 at position 1.
class Race_ClubTransponderTest : public Race_TrainingFinalRaceTest {
protected:
    void SetUp() override {
        for (auto [number, position] : {std::pair{5555, 2}, {6666, 9}, {5556, 1}}) {
            auto* tx = new TKVX_Transponder;
            tx->Number = number;
            tx->Position = quint16(position);
            FClubList.Add(tx);
        }
        Core->SetTxManager(std::make_unique<TCore_TxManager>());
        Core->TxManager()->SetList(&FClubList);
    }
    TKVX_TransponderList FClubList;
};

TEST_F(Race_ClubTransponderTest, AClubTransponderCountsForTheMemberAtItsPosition) {
    for (const int kind : {2, 4}) {
        SCOPED_TRACE(kind);
        if (kind == 2)
            MakeTraining(1);
        else
            MakeFinal();
        FRace.Config().ClubTxEnabled = true;
        Prepare();
        FRace.Start();
        FRace.PassAt("5555", 1000);
        FRace.PassAt("5555", 21000);
        ASSERT_EQ(FGroup->ParticipantCount(), 2);
        TKVX_UserAdds* second = FGroup->GetParticipant(1);
        EXPECT_EQ(second->CurrentResults()->Laps, 1u);
        EXPECT_EQ(second->ActiveTransponder(), "5555");
        EXPECT_EQ(FGroup->GetParticipant(0)->CurrentResults()->Laps, 0u);
        // A position past the last member matches nothing: the transponder joins on its own.
        FRace.PassAt("6666", 22000);
        ASSERT_EQ(FGroup->ParticipantCount(), 3);
        EXPECT_EQ(FGroup->GetParticipant(2)->Transponder1, "6666");
        // Switched off, a club transponder is an unknown one like any other.
        FRace.Config().ClubTxEnabled = false;
        FRace.PassAt("5556", 23000);
        ASSERT_EQ(FGroup->ParticipantCount(), 4);
        EXPECT_EQ(FGroup->GetParticipant(3)->Transponder1, "5556");
        EXPECT_EQ(FGroup->GetParticipant(0)->CurrentResults()->PassingCount(), 0);
        FRace.Manager().AbortRace();
    }
}

TEST_F(Race_ClubTransponderTest, QualifyingHeatsTakeNoClubTransponders) {
    FRace.Config().ClubTxEnabled = true;
    FRace.Prepare();
    FRace.Start();
    const int members = FRace.Group()->ParticipantCount();
    FRace.PassAt("5556", 1000);
    ASSERT_EQ(FRace.Group()->ParticipantCount(), members + 1);
    EXPECT_EQ(FRace.Group()->GetParticipant(members)->Transponder1, "5556");
    EXPECT_EQ(FRace.Group()->GetParticipant(0)->CurrentResults()->PassingCount(), 0);
}

// Heats run one after the other through the engine.
class Race_TrainingRoundsTest : public Race_TrainingFinalRaceTest, public ::testing::WithParamInterface<int> {
protected:
    void SelectRound(int kind, int round) {
        if (kind == 2)
            FGroup->SelectTrainingHeat(round);
        else
            FGroup->SelectQualyHeat(round);
    }
    TKVX_UserAddsList& Standings(int kind) {
        TKVX_Section* section = FRace.Section();
        if (kind == 2)
            FRace.Manager().TableManager()->CalcTrainingTable(section);
        else
            FRace.Manager().TableManager()->CalcQualyTable(section);
        return kind == 2 ? section->TrainingStandings() : section->QualyStandings();
    }
    TKVX_Heat* MemberHeat(int kind, const QString& tx, int index) const {
        return kind == 2 ? FRace.Member(tx)->TrainingHeat(index) : FRace.Member(tx)->QualyHeat(index);
    }
};

// The reset after a finish prepares the finished heat to run again, for training as for
// qualifying: its live results start over, while the standings after round 2 count round 1 as
// it was finished.
//   round 1: 1001 20 + 22 s, 1002 21 + 19 s; round 2: 1001 18 + 19 s, 1002 25 + 25 s
//   two counted rounds by laps and time: 1001 4 laps 79 s, 1002 4 laps 90 s
TEST_P(Race_TrainingRoundsTest, ResetAfterAFinishRestartsThatHeatButTheStandingsKeepItsRun) {
    const int kind = GetParam();
    if (kind == 2) {
        MakeTraining(2);
        FKind.Training().CountedHeats = 2;
    } else {
        FRace.HScheme().Rounds = 2;
        FRace.HScheme().RankingModeValue = 0;
        FRace.HScheme().CountedRounds = 2;
        FGroup = FRace.Group();
        for (TKVX_UserAdds* entry : FGroup->Members())
            FRace.Section()->ParticipantManager()->Add(entry);
        FGroup->EnsureQualyHeats(2);
        FGroup->SelectQualyHeat(1);
    }
    RunHeatWithLaps({20000, 22000}, {21000, 19000});
    Finish();
    FRace.Manager().ResetHeat();
    EXPECT_EQ(MemberHeat(kind, "1001", 0)->Results()->Laps, 0u);
    EXPECT_TRUE(MemberHeat(kind, "1001", 0)->HasRun);
    SelectRound(kind, 2);
    RunHeatWithLaps({18000, 19000}, {25000, 25000});
    Finish();
    EXPECT_EQ(Names(Standings(kind)), "1001 1002");
    for (const auto& [tx, total] : {std::pair{"1001", 79000u}, std::pair{"1002", 90000u}}) {
        SCOPED_TRACE(tx);
        EXPECT_EQ(FRace.Member(tx)->ReportData()->Laps, 4);
        EXPECT_EQ(FRace.Member(tx)->ReportData()->TotalTime.Value(), total);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Race_TrainingRoundsTest, ::testing::Values(2, 3));

// Three training heats, each next heat selected before the reset, so that the reset prepares
// that heat and the finished ones keep their results. Two counted heats; parameter: the T
// scheme's ranking mode (0 laps and time, 1 best 2 laps).
//   heat 1: 1001 20 + 22 s, 1002 21 + 19 s
//   heat 2: 1001 18 + 19 s, 1002 25 + 25 s
//   heat 3: 1001 30 s (one lap), 1002 18 + 18 + 18 s
// Laps and time: 1002 heats 3, 1 (5 laps, 94 s) [2]; 1001 heats 2, 1 (4 laps, 79 s) [3].
// Best 2 laps: 1002 heats 3 (36 s), 1 (40 s): 4 laps, 76 s [2]; 1001 heats 2 (37 s), 1 (42 s):
// 4 laps, 79 s [3].
class Race_PracticeRankingRoundsTest : public Race_TrainingRoundsTest {};

TEST_P(Race_PracticeRankingRoundsTest, StandingsAndRankingPageCountEveryHeatRun) {
    const int rankingMode = GetParam();
    AttachReports();
    MakeTraining(3);
    FKind.Training().CountedHeats = 2;
    FKind.Training().RankingModeValue = quint8(rankingMode);
    FKind.Training().BestN = 2;
    const std::vector<std::pair<std::vector<qint64>, std::vector<qint64>>> heats = {
        {{20000, 22000}, {21000, 19000}}, {{18000, 19000}, {25000, 25000}}, {{30000}, {18000, 18000, 18000}}};
    for (int h = 0; h < 3; ++h) {
        if (h > 0) {
            FGroup->SelectTrainingHeat(h + 1);
            FRace.Manager().ResetHeat();
        }
        RunHeatWithLaps(heats[size_t(h)].first, heats[size_t(h)].second);
        Finish();
    }
    // The standings of the last finish, which wrote the ranking page.
    EXPECT_EQ(Names(FRace.Section()->TrainingStandings()), "1002 1001");
    struct Row {
        const char* tx;
        qint32 laps;
        quint32 time;
        const char* timeText;
        const char* heatsRun;
    };
    const std::array<Row, 2> rows = rankingMode == 0
                                        ? std::array<Row, 2>{Row{"1002", 5, 94000, "00:01:34.000", "31 [2]"},
                                                             Row{"1001", 4, 79000, "00:01:19.000", "21 [3]"}}
                                        : std::array<Row, 2>{Row{"1002", 4, 76000, "00:01:16.000", "31 [2]"},
                                                             Row{"1001", 4, 79000, "00:01:19.000", "21 [3]"}};
    const QString ranking = Page(ReportFolder("Ranking") + "P_Ranking.html");
    const qsizetype first = ranking.indexOf("Driver 1002");
    const qsizetype second = ranking.indexOf("Driver 1001");
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tx);
        const TKVX_ReportData* data = FRace.Member(row.tx)->ReportData();
        EXPECT_EQ(data->Laps, row.laps);
        EXPECT_EQ(rankingMode == 0 ? data->TotalTime.Value() : data->BestNTime.Value(), row.time);
        const QString line = QString(row.tx) == "1002" ? ranking.mid(first, second - first) : ranking.mid(second);
        EXPECT_TRUE(line.contains(row.timeText));
        EXPECT_TRUE(line.contains(CoreText(TextId::kReportHeats).toHtmlEscaped() + row.heatsRun));
    }
}

INSTANTIATE_TEST_SUITE_P(RankingModes, Race_PracticeRankingRoundsTest, ::testing::Values(0, 1));

} // namespace
