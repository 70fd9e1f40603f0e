#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "RaceFixture.h"
#include "Race_ReportManager.h"
#include "Report_ConfigManager.h"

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
