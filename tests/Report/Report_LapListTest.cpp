/*
 * Tests of TReport_LapList, checked through the HTML pieces it builds. A helper makes an input
 * with a chosen number of laps. The report is built either with a given row and column count or
 * with its default grid. The tests then compare the header, title and grid against a golden file
 * and against single expected cells.
 */
#include "Report_LapList.h"
#include "GoldenFile.h"
#include "ReportFixtures.h"

#include <gtest/gtest.h>

namespace {
// Lap i takes 20000 + i * 111 ms, so Input(4) gives 20000, 20111, 20222 and 20333.
TReport_LapListInput Input(int laps) {
    TReport_LapListInput in;
    in.Page.HostName = "RC Club";
    in.Page.TrackName = "Outdoor";
    in.Transponder = "4711";
    in.FullName = " Meier Hans ";
    for (int i = 0; i < laps; ++i)
        in.LapTimes.append(quint32(20000 + i * 111));
    return in;
}
} // namespace

TEST(Report_LapListTest, SmallGridMatchesGolden) {
    TReport_LapList list(FixtureText, 3, 2);
    ASSERT_TRUE(list.Build(Input(4)));
    EXPECT_TRUE(
        MatchesGolden("Report/golden/laplist_3x2.html", list.HeaderHtml + list.TitleHtml() + list.GridSectionHtml()));
    EXPECT_EQ(list.Title, "&nbsp;");
    EXPECT_EQ(list.InfoHtml, "&nbsp;");
}

TEST(Report_LapListTest, LapsRunDownTheColumnsAndStopAtTheGridSize) {
    TReport_LapList list(FixtureText); // 65 rows, 6 columns
    ASSERT_TRUE(list.Build(Input(400)));
    const QString grid = list.GridSectionHtml();
    const QStringList rows = grid.split("<tr>");
    // title row, frame row, grid header, then the 65 grid rows
    ASSERT_EQ(rows.size(), 1 + 3 + 65);
    // Laps run down each column, so the first grid row holds lap 1 and lap 66. With 65 rows and 6
    // columns there are 390 cells, so laps 391 to 400 of the 400 are not shown.
    EXPECT_TRUE(rows[4].contains(">1&nbsp;</td>"));
    EXPECT_TRUE(rows[4].contains(">66&nbsp;</td>")); // lap 66 starts the second column pair
    EXPECT_TRUE(rows[4].contains(R"(class="tabledata2")"));
    EXPECT_TRUE(rows.last().contains(R"(class="tabledata3")"));
    EXPECT_TRUE(grid.contains(">390&nbsp;</td>"));
    EXPECT_FALSE(grid.contains(">391&nbsp;</td>"));
}

TEST(Report_LapListTest, TitleAndEdgeSizes) {
    struct Case {
        const char* transponder;
        const char* name;
        int rows;
        int laps;
        const char* title;
    };
    const Case cases[] = {
        {"4711", "Meier Hans", 1, 0, "<b>Transponder : 4711 - Meier Hans</b>"},
        {"4711", " 4711 ", 1, 0, "<b>Transponder : 4711</b>"}, // provisional driver named after his transponder
        {"9", "O'Neil <Jr>", 2, 1, "<b>Transponder : 9 - O'Neil &lt;Jr&gt;</b>"},
    };
    // Each case builds a grid with 2 columns. The second case shows that a name equal to the
    // transponder leaves only the transponder in the title, and the third shows that < and > in a
    // name are escaped.
    for (const Case& c : cases) {
        TReport_LapList list(FixtureText, c.rows, 2);
        TReport_LapListInput in = Input(c.laps);
        in.Transponder = c.transponder;
        in.FullName = c.name;
        ASSERT_TRUE(list.Build(in));
        EXPECT_TRUE(list.TitleHtml().contains(c.title)) << list.TitleHtml().toStdString();
    }
    // With one row and no laps, the grid still has one empty tabledata3 cell and no tabledata1
    // cell.
    TReport_LapList one(FixtureText, 1, 2);
    ASSERT_TRUE(one.Build(Input(0)));
    EXPECT_TRUE(one.GridSectionHtml().contains(R"(<td class="tabledata3" width="6%" align="right">&nbsp;</td>)"));
    EXPECT_FALSE(one.GridSectionHtml().contains("tabledata1"));
}
