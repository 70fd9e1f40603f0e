// The lap view: time texts, and the passings of one driver, newest first.
#include "Flow_LapList.h"

#include "KVX_Lap.h"
#include "RaceFixture.h"

#include <QTableWidget>
#include <gtest/gtest.h>

TEST(Flow_LapListTest, TimesShowAsTimeOfDayAndAsLapTime) {
    struct Case {
        quint32 Ms;
        const char* Abs;
        const char* Lap;
    };
    const Case cases[] = {
        {0, "00:00:00.000", "00:00.000"},
        {61234, "00:01:01.234", "01:01.234"},
        {3723004, "01:02:03.004", "02:03.004"},
        {90000000, "01:00:00.000", "00:00.000"}, // 25 h wraps to 1 h
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TFlow_LapList::FormatAbsTime(c.Ms), c.Abs) << c.Ms;
        EXPECT_EQ(TFlow_LapList::FormatLapTime(c.Ms), c.Lap) << c.Ms;
    }
    TKVX_Lap lap;
    lap.AMBID_Source = 2;
    EXPECT_EQ(TFlow_LapList::CountingText(lap), "RobiLap");
    lap.ManualLap = true;
    EXPECT_EQ(TFlow_LapList::CountingText(lap), "MANUAL");
    EXPECT_EQ(TFlow_LapList::ClassifyText(4), "Delete");
    EXPECT_EQ(TFlow_LapList::ClassifyText(5), "");
}

TEST(Flow_LapListTest, ListsEveryPassingOfTheDriverNewestFirst) {
    TRaceFixture fx({"1001", "1002"});
    fx.Prepare();
    fx.Start();
    fx.PassAt("1001", 1000);
    fx.PassAt("1001", 2000); // within the minimum lap time: not counted
    fx.PassAt("1002", 3000);
    fx.PassAt("1001", 21000);

    TFlow_LapList empty(nullptr);
    empty.Prepare(TRace_EntryRef(fx.Group(), nullptr));
    empty.LoadLaps();
    empty.Fill();
    EXPECT_EQ(empty.Form()->cxLapTable->rowCount(), 0);

    TFlow_LapList view(nullptr);
    view.Prepare(TRace_EntryRef(fx.Group(), fx.Member("1001")));
    view.LoadLaps();
    view.Fill();
    QTableWidget* table = view.Form()->cxLapTable;
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_GT(table->item(0, TGUI_RaceLapsDlg::kPrimaryKey)->data(Qt::DisplayRole).toInt(),
              table->item(2, TGUI_RaceLapsDlg::kPrimaryKey)->data(Qt::DisplayRole).toInt());
    EXPECT_EQ(table->item(1, TGUI_RaceLapsDlg::kValid)->text(), "NOK");
    EXPECT_EQ(table->item(1, TGUI_RaceLapsDlg::kCounted)->background().color(), QColor("#FF0000"));
    EXPECT_EQ(table->item(0, TGUI_RaceLapsDlg::kValid)->text(), "OK");
}
