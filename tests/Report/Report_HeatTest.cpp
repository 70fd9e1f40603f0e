/*
 * Checks how TReport_Heat turns a heat's drivers, laps and report templates into HTML. It covers
 * the lap-marking helpers, the result table, and the lap grids, which hold up to kGridColumns
 * drivers each, and fewer when names or the page leave less room. Whole sections are compared with
 * golden files, while smaller checks count cells, headers and escapes. Each fixture test loads all
 * templates in a temporary program folder first, and the failure cases spoil either the input or a
 * private template set so that Build returns false. The TReport_Base tests cover lap-time text,
 * titles by race kind and the common header table.
 */
#include "GoldenFile.h"
#include "ReportFixtures.h"
#include "Report_ConfigManager.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {
// Lists each lap's Marked flag in order, so a case compares all marks at once.
QList<bool> Marks(const QList<TReport_HeatLap>& laps) {
    QList<bool> marks;
    for (const TReport_HeatLap& lap : laps)
        marks.append(lap.Marked);
    return marks;
}

// Each lap is built with its time, Manual false and Marked already true, so every false expected
// in a case shows that the marking cleared it.
QList<TReport_HeatLap> Laps(std::initializer_list<quint32> times) {
    QList<TReport_HeatLap> laps;
    for (quint32 t : times)
        laps.append({t, false, true}); // stale marks must not survive
    return laps;
}

// Three drivers: a name that tries markup and a placeholder, a manual fastest lap, equal
// fastest laps, a driver without laps, corrections.
TReport_HeatInput SmallHeat() {
    // Starts from a fixture heat without members and fills in three by hand.
    TReport_HeatInput in = FixtureHeat(0, 0);
    TReport_HeatDriver a = FixtureDriver(7, "Meier <b>Hans</b> [$REPORT_INFO]", {65123, 21500, 20900, 20900});
    a.CorrectionText = "L, P";
    TReport_HeatDriver b = FixtureDriver(3, "Rossi & Figli", {125123, 22000, 19950, 23000});
    // Lap 2, at 19950 ms, is the fastest lap of the whole heat.
    b.LapList[2].Manual = true; // the fastest lap was added by hand
    b.LapList[3].Manual = true;
    TReport_HeatDriver c = FixtureDriver(12, "Dupont Luc", {});
    in.Members = {a, b, c};
    // Puts member 1 (Rossi) first, then member 0, then member 2. Build rejects an index beyond
    // Members, as the failing case with index 3 shows.
    in.DisplayOrder = {1, 0, 2};
    return in;
}
} // namespace

class Report_HeatTest : public ::testing::Test {
protected:
    TTempProgramFolder folder{false};
    TReport_ConfigManager templates;
    // The templates are a fixture member so that a test can change them before Builder hands their
    // address to the heat, as the disabled-column test does.
    void SetUp() override { templates.LoadAll(); }
    TReport_Heat Builder() { return TReport_Heat(&templates, FixtureText); }
};

TEST(Report_HeatMarkTest, BestLapMarksTheFirstOfEqualFastestLaps) {
    struct Case {
        std::initializer_list<quint32> times;
        bool skipFirst;
        QList<bool> marks;
    };
    // The first of two equal fastest laps is marked. With skipFirst the first passing is left out,
    // so 24000 wins rather than 20000. An empty list marks nothing, and a single lap of the
    // highest quint32 stays unmarked.
    const Case cases[] = {
        {{30000, 29000, 29000, 31000}, false, {false, true, false, false}},
        {{20000, 25000, 24000}, false, {true, false, false}},
        {{20000, 25000, 24000}, true, {false, false, true}}, // final: the first passing is no lap
        {{}, false, {}},
        {{4294967295u}, false, {false}},
    };
    for (const Case& c : cases) {
        QList<TReport_HeatLap> laps = Laps(c.times);
        TReport_Heat::MarkBestLap(laps, c.skipFirst);
        EXPECT_EQ(Marks(laps), c.marks);
    }
}

TEST(Report_HeatMarkTest, BestNMarksFastestOrConsecutiveLaps) {
    struct Case {
        std::initializer_list<quint32> times;
        int n;
        int variant;
        QList<bool> marks;
    };
    // Variant 1 marks the fastest run of n consecutive laps: here 31000+28000+28000 = 87000 beats
    // 29000+31000+28000 = 88000. Variant 0 marks the n fastest laps wherever they lie: here 29000
    // and the two 28000s.
    const Case cases[] = {
        {{30000, 29000, 31000, 28000, 28000}, 3, 1, {false, false, true, true, true}}, // 87 s beats 88 s
        {{30000, 29000, 31000, 28000, 28000}, 3, 0, {false, true, false, true, true}},
        {{30000, 29000, 29000, 30000}, 2, 1, {false, true, true, false}},
        {{30000, 30000, 30000}, 2, 1, {true, true, false}}, // the earliest window wins ties
        {{30000, 29000}, 3, 1, {true, true}},               // fewer laps than n: all
        {{30000, 29000}, 3, 0, {true, true}},
        {{30000, 29000}, 2, 7, {false, false}}, // unknown variant: none
        // sums of long laps do not wrap into a small best
        {{4000000000u, 4000000000u, 1000, 1000}, 2, 1, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        QList<TReport_HeatLap> laps = Laps(c.times);
        TReport_Heat::MarkBestN(laps, c.n, c.variant);
        EXPECT_EQ(Marks(laps), c.marks) << c.n << "/" << c.variant;
    }
}

TEST_F(Report_HeatTest, SmallHeatSectionsMatchGolden) {
    TReport_Heat heat = Builder();
    ASSERT_TRUE(heat.Build(SmallHeat(), 0));
    // Three drivers fill less than one grid, so there is one.
    EXPECT_EQ(heat.LapGridHtml.size(), 1);
    EXPECT_TRUE(MatchesGolden("Report/golden/heat_small_sections.html",
                              heat.HeaderHtml + heat.InfoHtml + heat.DataHtml() + heat.LapGridsHtml()));
    // the markup and the placeholder of the name arrive as text
    EXPECT_TRUE(heat.DataHtml().contains("Meier &lt;b&gt;Hans&lt;/b&gt; [$REPORT_INFO]"));
    // The titles come from the fixture, and the group title keeps its bold markup, unlike driver
    // names.
    EXPECT_EQ(heat.Title, "Spring Cup 2026");
    EXPECT_EQ(heat.GroupTitle, "<b>Group 1</b>");
}

TEST_F(Report_HeatTest, BestNTableWithConsecutiveMarkingMatchesGolden) {
    TReport_HeatInput in = SmallHeat();
    // Best of 2 laps, marked as consecutive laps, with each driver's sum given. The result table
    // header then reads Best 2.
    in.BestNCount = 2;
    in.BestNVariant = 1;
    in.Members[0].BestNMs = 41800;
    in.Members[1].BestNMs = 41950;
    TReport_Heat heat = Builder();
    ASSERT_TRUE(heat.Build(in, 1));
    EXPECT_TRUE(MatchesGolden("Report/golden/heat_bestn_sections.html", heat.DataHtml() + heat.LapGridsHtml()));
    EXPECT_TRUE(heat.ResultTableHtml.contains(">Best 2&nbsp;</td>"));
}

TEST_F(Report_HeatTest, ElevenDriversMakeSecondGridWithOneColumnAndAllRows) {
    TReport_HeatInput in = FixtureHeat(11, 2);
    // This third lap makes every grid three rows deep, even the first grid, whose drivers have
    // only two laps.
    in.Members[10].LapList.append({18000, false, false}); // the longest list is the 11th driver's
    TReport_Heat heat = Builder();
    ASSERT_TRUE(heat.Build(in, 0));
    ASSERT_EQ(heat.LapGridHtml.size(), 2);
    EXPECT_TRUE(MatchesGolden("Report/golden/heat_grid_11_drivers.html", heat.LapGridsHtml()));
    EXPECT_EQ(heat.LapGridHtml[0].count("<tr>"), 4); // header and three rows in both grids
    EXPECT_EQ(heat.LapGridHtml[1].count("<tr>"), 4);
    EXPECT_EQ(heat.LapGridHtml[1].count("&nbsp;<br>"), 1); // one driver column
    // The second grid holds one driver and fills its other nine columns with empty headers.
    EXPECT_EQ(heat.LapGridHtml[1].count(R"(<td class="tableheader" width="56" align="right">&nbsp;</td>)"), 9);
    EXPECT_TRUE(heat.LapGridHtml[1].contains("<b>18.000&nbsp;</b></td>"));
}

TEST_F(Report_HeatTest, TenDriversMakeOneGrid) {
    TReport_Heat heat = Builder();
    ASSERT_TRUE(heat.Build(FixtureHeat(10, 3), 0));
    ASSERT_EQ(heat.LapGridHtml.size(), 1);
    EXPECT_EQ(heat.LapGridHtml[0].count("&nbsp;<br>"), 10);
    EXPECT_TRUE(MatchesGolden("Report/golden/heat_grid_10_drivers.html", heat.LapGridsHtml()));
}

TEST_F(Report_HeatTest, EveryDriverGetsALapGridColumnHeadedByHisCarNumberAndName) {
    struct Case {
        int drivers;
        int grids;
    };
    // The grid count is the driver count divided by kGridColumns, rounded up, with one grid even
    // for no drivers; 21 drivers give 3.
    const Case cases[] = {{0, 1}, {1, 1}, {20, 2}, {21, 3}, {25, 3}, {50, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drivers);
        TReport_HeatInput in = FixtureHeat(c.drivers, 2);
        for (int i = 0; i < c.drivers; ++i) {
            in.Members[i].CarNumber = 100 + i;
            // Replaces lap 1 with a manual lap of 30000 + i ms, which the grid shows in brackets,
            // e.g. (30.005) for driver 5.
            in.Members[i].LapList[1] = {quint32(30000 + i), true, false}; // a manual lap each
        }
        TReport_Heat heat = Builder();
        ASSERT_TRUE(heat.Build(in, 0));
        ASSERT_EQ(heat.LapGridHtml.size(), c.grids);
        const QString all = heat.LapGridsHtml();
        EXPECT_EQ(all.count("Lap times"), 1); // one title above the first block
        for (int i = 0; i < c.drivers; ++i) {
            // Driver i must sit in grid i / kGridColumns, e.g. driver 13 in grid 1.
            const QString& grid = heat.LapGridHtml[i / TReport_Heat::kGridColumns];
            const QString header = QString("Nr.&nbsp;%1&nbsp;<br>Driver%2 First&nbsp;</td>").arg(100 + i).arg(i + 1);
            EXPECT_EQ(all.count(header), 1) << i;
            EXPECT_TRUE(grid.contains(header)) << i;
            EXPECT_TRUE(grid.contains(QString("(30.%1)&nbsp;</td>").arg(i, 3, 10, QChar('0')))) << i;
        }
        // The last block fills up with empty columns.
        const int empty = c.drivers == 0 ? 10 : (10 - c.drivers % 10) % 10;
        // E.g. 25 drivers leave 5 empty columns, 20 leave none, and an empty heat fills its one
        // grid with ten.
        EXPECT_EQ(heat.LapGridHtml.last().count(R"(<td class="tableheader" width="56" align="right">&nbsp;</td>)"),
                  empty);
    }
}

TEST_F(Report_HeatTest, LapGridsHoldFewerDriversWhereTheNamesOfTenDoNotStandWholeSideBySide) {
    const QString twelve = QString::fromUtf8(kTwelveLetterNames[0]);
    struct Case {
        const char* what;
        int drivers;
        std::function<QString(int)> name; // of the driver at an index
        int columns;                      // of each grid
        QList<int> grids;                 // drivers per grid
    };
    const QString overlong(300, 'n');
    // Twelve-letter names do not fit ten columns, so the grids narrow to five columns for ten
    // drivers and seven for 25. Five such names keep a grid of ten, because its empty columns give
    // up their room.
    const Case cases[] = {
        {"short names", 10, [](int d) { return QString("Driver%1 First").arg(d + 1); }, 10, {10}},
        {"short names, 25", 25, [](int d) { return QString("Driver%1 First").arg(d + 1); }, 10, {10, 10, 5}},
        {"twelve letters", 10, [](int d) { return QString::fromUtf8(kTwelveLetterNames[d]); }, 5, {5, 5}},
        {"twelve letters, 12", 12, [](int d) { return QString::fromUtf8(kTwelveLetterNames[d % 10]); }, 6, {6, 6}},
        {"twelve letters, 25",
         25,
         [](int d) { return QString::fromUtf8(kTwelveLetterNames[d % 10]); },
         7,
         {7, 7, 7, 4}},
        // A heat of fewer than ten drivers leaves out the empty columns before it takes two grids.
        {"twelve letters, 7", 7, [](int d) { return QString::fromUtf8(kTwelveLetterNames[d]); }, 7, {7}},
        {"twelve letters, 9", 9, [](int d) { return QString::fromUtf8(kTwelveLetterNames[d]); }, 5, {5, 4}},
        // The empty columns of a grid of ten give their room to the names.
        {"twelve letters, 5", 5, [](int d) { return QString::fromUtf8(kTwelveLetterNames[d]); }, 10, {5}},
        {"one of twelve letters",
         10,
         [&](int d) { return d == 3 ? twelve : QString("Driver%1 First").arg(d + 1); },
         10,
         {10}},
        {"hyphenated", 10, [](int d) { return QString("Mayer-Berg%1 Anna-Lena").arg(d + 1); }, 10, {10}},
        // A word too wide for the column of any grid breaks in a grid of ten.
        {"overlong", 10, [&](int) { return overlong; }, 10, {10}},
        {"one overlong", 10, [&](int d) { return d == 3 ? overlong : QString("Driver%1 First").arg(d + 1); }, 10, {10}},
        {"overlong and twelve letters",
         10,
         [&](int d) { return d % 2 ? overlong : QString::fromUtf8(kTwelveLetterNames[d]); },
         5,
         {5, 5}},
        {"no drivers", 0, [](int) { return QString(); }, 10, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TReport_HeatInput in = FixtureHeat(c.drivers, 2);
        for (int d = 0; d < c.drivers; ++d)
            in.Members[d].FullName = c.name(d);
        TReport_Heat heat = Builder();
        ASSERT_TRUE(heat.Build(in, 0));
        QList<int> grids;
        for (const QString& grid : heat.LapGridHtml) {
            // Each driver's column header holds &nbsp;<br>, so the count gives the drivers in that
            // grid.
            grids << int(grid.count("&nbsp;<br>"));
            // Every grid has as many columns as the first; the last fills up with empty ones.
            EXPECT_EQ(grid.count("<td class=\"tableheader\""), c.columns + 1);
        }
        EXPECT_EQ(grids, c.grids);
        // Each driver once, in the order of the member list.
        const QString all = heat.LapGridsHtml();
        qsizetype at = 0;
        for (int d = 0; d < c.drivers; ++d) {
            // Searching on from the last hit checks that the fixture car numbers 1, 2, ... appear
            // in this order.
            at = all.indexOf(QString("Nr.&nbsp;%1&nbsp;<br>").arg(d + 1), at);
            EXPECT_GE(at, 0) << d;
        }
    }
}

// The grids are counted for the page the report prints on: its width between the margins and the
// fonts of the grid's header and lap times. No column is narrower than its lap times, and a word of
// 40 letters gets no more room than the widest name beside it.
TEST_F(Report_HeatTest, LapGridsAreCountedForThePageTheReportIsPrintedOn) {
    // Builds a page from its printable width in centimetres and its header and lap-time font sizes
    // in points, all converted to pixels.
    const auto page = [](double widthCm, double headerPt, double timePt) {
        TReport_GridPage p;
        p.WidthPx = TReport_GridPage::CmPx(widthCm);
        p.HeaderFontPx = TReport_GridPage::PointsPx(headerPt);
        p.TimeFontPx = TReport_GridPage::PointsPx(timePt);
        return p;
    };
    const auto raceDay = [](int d) { return QString::fromUtf8(kRaceDayNames[d % std::size(kRaceDayNames)]); };
    const auto twelve = [](int d) { return QString::fromUtf8(kTwelveLetterNames[d % 10]); };
    const char* const beside[] = {"Hoffmann Max",       "Schmidt Jan",  "Schwarzkopf Max", "Warmuth Wilhelm",
                                  "Hoffmann Sebastian", "Hoffmann Tim", "Bauer Hans",      nullptr,
                                  "Wojciechow Max",     "Lindqvist Max"};
    const auto besideLong = [&](int d) {
        // The empty slot at index 7 becomes a 40-letter word, so every tenth driver carries it.
        return beside[d % 10] ? QString(beside[d % 10]) : QString("Wolfeschlegelsteinhausenbergerdorffmaxim");
    };
    struct Case {
        const char* what;
        TReport_GridPage page;
        int drivers;
        std::function<QString(int)> name; // of the driver at an index
        quint32 lapMs;                    // each lap's time
        int columns;                      // of each grid
    };
    const auto numbered = [](int d) { return QString("Driver%1 First").arg(d + 1); };
    // Widths are an A4 or landscape sheet less its margins in centimetres. A narrower page or a
    // larger header font cuts the columns; the 12 pt header gives 7.
    const double a4 = 21.0, margins = 1.5;
    const Case cases[] = {
        {"shipped page", {}, 25, numbered, 21000, 10},
        {"left margin 30 mm", page(a4 - 3.5, 9, 9), 25, numbered, 21000, 9},
        {"margins 25 mm", page(a4 - 5.0, 9, 9), 25, numbered, 21000, 7},
        {"12 pt header", page(a4 - margins, 12, 9), 25, numbered, 21000, 7},
        {"twelve letters", {}, 25, twelve, 21000, 7},
        {"twelve letters, landscape", page(29.7 - margins, 9, 9), 25, twelve, 21000, 10},
        {"race-day names", {}, 25, raceDay, 21000, 7},
        {"race-day names, left margin 30 mm", page(a4 - 3.5, 9, 9), 25, raceDay, 21000, 7},
        // Lap times too wide for a grid of ten on their own: it is printed smaller whatever its names.
        {"laps of ten minutes", {}, 25, raceDay, 600123, 10},
        {"beside 40 letters", {}, 10, besideLong, 21000, 5},
        {"beside 40 letters, 25", {}, 25, besideLong, 21000, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TReport_HeatInput in = FixtureHeat(c.drivers, 8);
        for (int d = 0; d < c.drivers; ++d) {
            in.Members[d].FullName = c.name(d);
            for (TReport_HeatLap& lap : in.Members[d].LapList)
                lap.TimeMs = c.lapMs + quint32(d);
        }
        // The static column count must agree with what Build lays out. Grids are drivers divided
        // by columns, rounded up: 25 drivers in 7 columns give 4.
        EXPECT_EQ(TReport_Heat::GridColumns(in, c.page), c.columns);
        TReport_Heat heat(&templates, FixtureText, c.page);
        ASSERT_TRUE(heat.Build(in, 0));
        EXPECT_EQ(heat.LapGridHtml.size(), (c.drivers + c.columns - 1) / c.columns);
    }
}

TEST_F(Report_HeatTest, DriverNameInAColumnHeaderArrivesAsText) {
    TReport_HeatInput in = SmallHeat();
    TReport_Heat heat = Builder();
    ASSERT_TRUE(heat.Build(in, 0));
    EXPECT_TRUE(
        heat.LapGridHtml[0].contains("Nr.&nbsp;7&nbsp;<br>Meier &lt;b&gt;Hans&lt;/b&gt; [$REPORT_INFO]&nbsp;</td>"));
    EXPECT_TRUE(heat.LapGridHtml[0].contains("Nr.&nbsp;3&nbsp;<br>Rossi &amp; Figli&nbsp;</td>"));
}

TEST_F(Report_HeatTest, DisabledColumnLeavesHeaderAndRows) {
    // Turns off the Mediumzeit column of report template 1, whose header reads Average.
    templates.Find(TReport_ConfigManager::kReports, 1)->FindItem("Mediumzeit")->Enabled = false;
    TReport_Heat heat = Builder();
    ASSERT_TRUE(heat.Build(SmallHeat(), 0));
    EXPECT_FALSE(heat.ResultTableHtml.contains("Average"));
    // the rows have as many cells as the header
    const QStringList rows = heat.ResultTableHtml.split("<tr>");
    const qsizetype headerCells = rows[1].count("<td");
    for (qsizetype i = 2; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].count("<td"), headerCells);
}

TEST_F(Report_HeatTest, BuildFailsWithoutUsablePage) {
    struct Case {
        const char* what;
        std::function<void(TReport_HeatInput&, TReport_ConfigManager&)> spoil;
    };
    // Each case spoils one thing: a renamed Korrektur column, no templates, a driver without
    // results, unreadable laps, a best-n count of 256 in race kind 2, or display index 3 among
    // three members.
    const Case cases[] = {
        {"missing column",
         [](TReport_HeatInput&, TReport_ConfigManager& t) {
             t.Find(TReport_ConfigManager::kReports, 1)->FindItem("Korrektur")->Name = "Other";
         }},
        {"missing template", [](TReport_HeatInput&, TReport_ConfigManager& t) { t.Clear(); }},
        {"driver without results",
         [](TReport_HeatInput& in, TReport_ConfigManager&) { in.Members[1].HasResults = false; }},
        {"laps not readable", [](TReport_HeatInput& in, TReport_ConfigManager&) { in.Members[2].LapsLoaded = false; }},
        {"best-n count out of range",
         [](TReport_HeatInput& in, TReport_ConfigManager&) {
             in.RaceKind = 2;
             in.BestNCount = 256;
         }},
        {"display order out of range", [](TReport_HeatInput& in, TReport_ConfigManager&) { in.DisplayOrder << 3; }},
    };
    for (const Case& c : cases) {
        // A fresh template set for each case keeps one spoiled template from reaching the next
        // case or the fixture.
        TReport_ConfigManager local;
        local.LoadAll();
        TReport_HeatInput in = SmallHeat();
        c.spoil(in, local);
        TReport_Heat heat(&local, FixtureText);
        EXPECT_FALSE(heat.Build(in, 0)) << c.what;
    }
}

TEST(Report_BaseTest, LapTimeTexts) {
    struct Case {
        quint32 ms;
        const char* text;
    };
    // A time under a minute shows seconds only. One minute shows as 1:, two minutes as 02:, and
    // whole hours drop off, so 3605123 ms gives 05.123.
    const Case cases[] = {
        {5123, "05.123"}, {65123, "1:05.123"},    {125123, "02:05.123"}, {3605123, "05.123"},
        {0, "00.000"},    {3599999, "59:59.999"}, {60000, "1:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReport_Base::FormatLapTime(c.ms), c.text) << c.ms;
}

TEST(Report_BaseTest, TitlesByRaceKind) {
    struct Case {
        int kind;
        int finalType;
        const char* text;
    };
    // Kind 2 names both group and heat, kind 3 the group alone, and kind 4 the final, adding the
    // run when finalType is 2. finalType 1 and the unknown kind 9 give no title.
    const Case cases[] = {
        {0, 0, "Online Report"},
        {2, 0, "Group 2 - Heat 3"},
        {3, 0, "Group 2"},
        {4, 0, "A-Final"},
        {4, 2, "A-Final - Run 3"},
        {4, 1, ""},
        {9, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReport_Base::GroupTitleText(FixtureText, c.kind, "Group 2", "A-Final", c.finalType, 3), c.text);
    EXPECT_EQ(TReport_Base::SectionTitleText(FixtureText, "Buggy", "B"), "Class Buggy [B]");
}

TEST(Report_BaseTest, HeaderWithoutHeatShowsDashAndEscapesSettings) {
    TReport_Base base(FixtureText);
    TReport_PageInfo page;
    page.HostName = "Club <Nord> & Süd";
    page.TrackName = "Track 1";
    // InitCommon runs before BuildHeaderTable. With no heat set, the heat cell shows a dash, and
    // the host name arrives escaped.
    base.InitCommon(page);
    ASSERT_TRUE(base.BuildHeaderTable(page));
    EXPECT_TRUE(base.HeaderHtml.contains("<td>-</td>"));
    EXPECT_TRUE(base.HeaderHtml.contains("<td>Club &lt;Nord&gt; &amp; Süd</td>"));
    EXPECT_EQ(base.HeaderHtml.count("\r\n"), 18);
}
