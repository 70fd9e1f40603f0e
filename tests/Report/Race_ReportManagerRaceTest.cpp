#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "KVX_Group.h"
#include "Platform_SaveFile.h"
#include "RaceFixture.h"
#include "Race_ReportManager.h"
#include "Report_ConfigManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Race_ReportManagerRaceTest, FinishedHeatLeavesItsReportAndThenItsRowsGo) {
    TRaceFixture race;
    auto templates = std::make_unique<TReport_ConfigManager>();
    templates->LoadAll();
    race.Db().CoreObject().SetReportConfigManager(std::move(templates));
    TRace_ReportManager::AttachTo(race.Manager());
    race.Config().HostName = "RC Club <Nord>";
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1002", 1500);
    race.PassAt("1001", 22345);
    race.PassAt("1002", 25000);
    race.PassAt("1001", 43000);
    const QString file = race.FinishHeat();
    ASSERT_NE(file, "-");
    EXPECT_TRUE(file.startsWith(race.Db().Folder().File("Reports/")));
    QFile page(file);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("21.345"));
    EXPECT_TRUE(html.contains("<b>20.655&nbsp;</b>")); // the driver's fastest lap
    EXPECT_TRUE(html.contains("23.500"));
    EXPECT_TRUE(html.contains("RC Club &lt;Nord&gt;"));
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 0);
    EXPECT_EQ(race.Count("SELECT count(*) FROM results"), 0);
}

namespace {

// A finished qualifying heat with the program's report writer; every sync to the disk is
// recorded (or failed) with the heat's rows that are still in the database at that moment.
class TSyncedFinish {
public:
    explicit TSyncedFinish(bool syncWorks) {
        auto templates = std::make_unique<TReport_ConfigManager>();
        templates->LoadAll();
        Race.Db().CoreObject().SetReportConfigManager(std::move(templates));
        TRace_ReportManager::AttachTo(Race.Manager());
        SetSyncHook([this, syncWorks](const QString& path) {
            Synced.push_back(
                {path, Race.Count("SELECT count(*) FROM laps") + Race.Count("SELECT count(*) FROM results")});
            return syncWorks;
        });
        Race.Prepare();
        Race.Start();
        Race.PassAt("1001", 1000);
        Race.PassAt("1001", 22345);
        Report = Race.FinishHeat();
    }
    ~TSyncedFinish() { SetSyncHook({}); }
    // The rows present when the path was synced; -1 when it never was.
    qint64 RowsAtSync(const QString& path) const {
        for (const auto& [synced, rows] : Synced)
            if (synced == QFileInfo(path).absoluteFilePath())
                return rows;
        return -1;
    }

    TRaceFixture Race;
    std::vector<std::pair<QString, qint64>> Synced;
    QString Report;
};

} // namespace

TEST(Race_ReportManagerRaceTest, HeatReportAndItsFolderReachTheDiskBeforeTheRowsGo) {
    TSyncedFinish finish(true);
    ASSERT_NE(finish.Report, "-");
    const QString reports = finish.Race.Db().Folder().File("Reports");
    // Synced while the heat's rows (2 laps, 1 result per member) were still all there.
    EXPECT_EQ(finish.RowsAtSync(finish.Report), 2 + finish.Race.Group()->ParticipantCount());
    EXPECT_EQ(finish.RowsAtSync(reports), 2 + finish.Race.Group()->ParticipantCount());
    // The folder that holds "Reports" takes the entry of a "Reports" made for the page.
    EXPECT_GT(finish.RowsAtSync(QFileInfo(reports).path()), 0);
    EXPECT_EQ(finish.Race.Count("SELECT count(*) FROM laps"), 0);
    EXPECT_EQ(finish.Race.Count("SELECT count(*) FROM results"), 0);
}

TEST(Race_ReportManagerRaceTest, AReportThatCannotReachTheDiskIsNoReportAndTheRowsStay) {
    TSyncedFinish finish(false);
    EXPECT_EQ(finish.Report, "-");
    EXPECT_TRUE(QDir(finish.Race.Db().Folder().File("Reports")).entryList({"*.html"}, QDir::Files).isEmpty());
    EXPECT_EQ(finish.Race.Count("SELECT count(*) FROM laps"), 2);
    EXPECT_GT(finish.Race.Count("SELECT count(*) FROM results"), 0);
}
