// The lap view: time texts, and the passings of one driver, newest first.
#include "Flow_LapList.h"

#include "KVX_Group.h"
#include "KVX_Lap.h"
#include "KVX_UserAdds.h"
#include "KindRaceFixture.h"
#include "RaceFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <gtest/gtest.h>

TEST(Flow_LapListTest, TimesShowAsTimeOfDayAndAsLapTime) {
    struct Case {
        quint32 Ms;
        const char* Abs;
        const char* Lap;
    };
    // Absolute times wrap at 24 hours, and lap times show only minutes and below: 3723004 ms is
    // 01:02:03.004 as a time of day but 02:03.004 as a lap, and 90000000 ms (25 h) gives
    // 01:00:00.000 and 00:00.000.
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
    // Source 2 reads "RobiLap", but a manual lap reads "MANUAL" whatever its source.
    EXPECT_EQ(TFlow_LapList::CountingText(lap), "RobiLap");
    lap.ManualLap = true;
    EXPECT_EQ(TFlow_LapList::CountingText(lap), "MANUAL");
    // Classify value 4 reads "Delete"; value 5 has no text.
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

    // A reference without a driver lists no rows and does not fail.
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
    // All three passings of 1001 are listed, the uncounted one included, and the passing of 1002
    // is not.
    ASSERT_EQ(table->rowCount(), 3);
    // Rows are ordered by descending primary key, newest on top.
    EXPECT_GT(table->item(0, TGUI_RaceLapsDlg::kPrimaryKey)->data(Qt::DisplayRole).toInt(),
              table->item(2, TGUI_RaceLapsDlg::kPrimaryKey)->data(Qt::DisplayRole).toInt());
    // The middle row is the passing at 2000 ms, inside the minimum lap time: it reads NOK and its
    // counted cell is red, while the newest lap at 21000 ms reads OK.
    EXPECT_EQ(table->item(1, TGUI_RaceLapsDlg::kValid)->text(), "NOK");
    EXPECT_EQ(table->item(1, TGUI_RaceLapsDlg::kCounted)->background().color(), QColor("#FF0000"));
    EXPECT_EQ(table->item(0, TGUI_RaceLapsDlg::kValid)->text(), "OK");
}

TEST(Flow_LapListTest, TrainingAndFinalHeatsListTheLapsWhereTheKindStoresThem) {
    struct Case {
        const char* Name;
        int Kind;
        int FinalTypeValue;
        int Rows;
    };
    // Two rows means both passings of 1001; the final type 2 lists none, although its laps are
    // stored just the same.
    const Case cases[] = {
        {"training: the heat's number", 2, 0, 2},
        {"ladder final: heat number 0", 4, 0, 2},
        {"letter final: the heat's number", 4, 1, 2},
        {"final type without heats: nothing", 4, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TKindRaceFixture kind;
        TRaceFixture& fx = kind.Race();
        TKVX_Group* group = kind.MakeKind(c.Kind, c.FinalTypeValue);
        ASSERT_NE(group, nullptr);
        kind.Start();
        fx.PassAt("1001", 1000);
        fx.PassAt("1001", 21000);
        fx.PassAt("1002", 22000);
        // All three passings are stored under the group, so a row missing from the view comes from
        // where the kind keeps its heat number, not from absent data.
        ASSERT_EQ(fx.Count("SELECT COUNT(*) FROM laps WHERE group_id = ?", {group->Key}), 3);

        TFlow_LapList view(nullptr);
        view.Prepare(TRace_EntryRef(group, fx.Member("1001")));
        view.LoadLaps();
        view.Fill();
        EXPECT_EQ(view.Form()->cxLapTable->rowCount(), c.Rows);
    }
}

// At every grid font each shown cell and header of the lap view has room for its whole text, also
// when the font changes after the laps are listed.
TEST(Flow_LapListTest, EveryTimeAndHeaderShowsWholeAtEachGridFont) {
    TRaceFixture fx({"1001"});
    fx.Prepare();
    fx.Start();
    fx.PassAt("1001", 1000);
    // A passing close to one hour gives the widest times the view shows, e.g. a lap of 59:58.000.
    fx.PassAt("1001", 3599000);
    TFlow_LapList view(nullptr);
    view.Prepare(TRace_EntryRef(fx.Group(), fx.Member("1001")));
    view.LoadLaps();
    view.Fill();
    TGUI_RaceLapsDlg* form = view.Form();
    // A large window that is shown lets the table lay out its columns, so real cell widths can be
    // measured.
    form->resize(1600, 1000);
    form->show();
    QTableWidget* table = form->cxLapTable;
    const QHeaderView* header = table->horizontalHeader();
    // Besides its text, a cell needs the focus frame margin plus one pixel on each side.
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    for (int size : {8, 16, 24}) {
        QFont font = table->font();
        font.setPointSize(size);
        table->setFont(font);
        // Processing events lets the font change reach the layout before anything is measured.
        QApplication::processEvents();
        const QFontMetrics metrics(font);
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->isColumnHidden(c))
                continue;
            // Each header section must be at least as wide as its size hint, so the header text is
            // not cut.
            EXPECT_LE(header->sectionSizeHint(c), header->sectionSize(c)) << size << " column " << c;
            for (int r = 0; r < table->rowCount(); ++r) {
                const QString text = table->item(r, c)->text();
                EXPECT_LE(metrics.horizontalAdvance(text) + margin, table->visualItemRect(table->item(r, c)).width())
                    << size << " " << text.toStdString();
            }
        }
    }
}
