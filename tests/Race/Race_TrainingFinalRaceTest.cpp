#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_TxManager.h"
#include "KVX_Event.h"
#include "KVX_F_Scheme.h"
#include "KVX_Group.h"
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
#include "Race_TrainingRaceManager.h"
#include "Race_Utils.h"
#include "Report_ConfigManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

namespace {

// Heats of race kind 2 or 4 run through the race manager in virtual time.
class Race_TrainingFinalRaceTest : public ::testing::Test {
protected:
    void MakeTraining(int rounds) { FGroup = FKind.MakeTraining(rounds); }
    void MakeFinal() { FGroup = FKind.MakeFinal(); }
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
    // Individual starts at 1.0 s and 2.0 s, then two laps each of the given lengths.
    void RunHeatWithLaps(std::array<qint64, 2> laps1001, std::array<qint64, 2> laps1002) {
        Prepare();
        FRace.Start();
        FRace.PassAt("1001", 1000);
        FRace.PassAt("1002", 2000);
        std::vector<std::pair<qint64, QString>> passings = {{1000 + laps1001[0], "1001"},
                                                            {1000 + laps1001[0] + laps1001[1], "1001"},
                                                            {2000 + laps1002[0], "1002"},
                                                            {2000 + laps1002[0] + laps1002[1], "1002"}};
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

    // Round 2 with one counted heat: 1001 18 + 19 s (37 s), 1002 25 + 25 s (50 s). The reset
    // after round 1 restarted its results, so round 2 counts and round 1 follows in brackets.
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
    EXPECT_TRUE(ranking.mid(second).contains("00:00:50.000"));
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

} // namespace
