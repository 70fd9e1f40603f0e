/*
 * Checks the practice ranking table that TReport_TrainingTable builds from the ranking templates
 * in a temporary program folder. It covers the title, the info line, the header row, the top-ten
 * and full row lists, and the boxes that wrap them. Each test loads the templates through the
 * fixture's TReport_ConfigManager, then calls Build with a TReport_TrainingInput and compares the
 * strings Build left in the table. A build with nothing loaded fails, so Load has to come before
 * Build. HeatsText is checked on its own as a static helper.
 */
#include "Report_TrainingTable.h"
#include "ReportFixtures.h"
#include "Report_ConfigManager.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {
// Every generated HTML line ends in CR LF, so expected text is built with the same ending.
const char* kCrLf = "\r\n";

// Puts CR LF after each line, the last one included: {"<tr>", "</tr>"} gives "<tr>\r\n</tr>\r\n",
// which matches generated rows joined end to end.
QString Lines(std::initializer_list<const char*> lines) {
    QString out;
    for (const char* line : lines)
        out += QString::fromUtf8(line) + kCrLf;
    return out;
}

// A training of three heats with two counted: twelve lines in standings order, the third
// without laps.
TReport_TrainingInput Training() {
    TReport_TrainingInput in;
    in.Page.EventName = "Spring Cup";
    in.Page.HostName = "RC Club";
    in.Page.TrackName = "Outdoor";
    in.Page.SectionText = "Class Buggy [B]";
    // The first two heats of each line count, and any later heats are shown in brackets in the
    // heats text.
    in.CountedHeats = 2;
    in.BestNCount = 3;
    // Rossi is the third standings line and has zero laps, which makes him the line the ranking
    // leaves out.
    in.Rows << FixtureStanding("Meier Hans", 37, 602500, {2, 1, 3})
            << FixtureStanding("Fischer Anna", 36, 598000, {1, 3}) << FixtureStanding("Rossi Luca", 0, 0, {1});
    // Nine more lines, ranks 4 to 12, each with fewer laps than the one before (40 - i), so the
    // standings order stays plausible.
    for (int i = 4; i <= 12; ++i)
        in.Rows << FixtureStanding(QStringLiteral("Driver%1 X").arg(i), 40 - i, 600000 + quint32(i), {1, 2});
    return in;
}
} // namespace

class Report_TrainingTableTest : public ::testing::Test {
protected:
    // The folder holds the template files that a test may edit before calling Load.
    TTempProgramFolder folder{false};
    TReport_ConfigManager templates;
    // Load is separate from construction so that a test can edit a template first, or build with
    // nothing loaded.
    void Load() { templates.LoadAll(); }
};

TEST_F(Report_TrainingTableTest, RankingSkipsLinesWithoutLapsButKeepsTheirRankAndColour) {
    Load();
    TReport_TrainingTable table(&templates, FixtureText);
    // ASSERT stops the test on a failed build, because every check below reads what Build
    // produced.
    ASSERT_TRUE(table.Build(Training()));

    EXPECT_EQ(table.Title, "Spring Cup  /  Practice ranking");
    EXPECT_EQ(table.InfoHtml, "Practice ranking&nbsp;&nbsp;-&nbsp;&nbsp;Class Buggy [B]");
    EXPECT_EQ(table.BoxHeaderHtml,
              Lines({"<tr>", "<td class=\"tableheader\" width=\"40\" align=\"right\">Pos.&nbsp;</td>",
                     "<td class=\"tableheader\">Name</td>", "<td class=\"tableheader\">Club</td>",
                     "<td class=\"tableheader\" width=\"36\" align=\"center\">Nat.</td>",
                     "<td class=\"tableheader\" width=\"44\" align=\"right\">Laps&nbsp;</td>",
                     "<td class=\"tableheader\" width=\"96\" align=\"right\">Total time&nbsp;</td>",
                     "<td class=\"tableheader\" width=\"80\" align=\"right\">Best 3&nbsp;</td>",
                     "<td class=\"tableheader\" width=\"60\" align=\"center\">Heats</td>", "</tr>"}));
    // The first standings line takes tabledata1. A total of 602500 ms is shown as 00:10:02.500,
    // that is 10 min 2.5 s.
    const QString first =
        Lines({"<tr>", "<td class=\"tabledata1\" width=\"40\" align=\"right\">1&nbsp;</td>",
               "<td class=\"tabledata1\">Meier Hans</td>", "<td class=\"tabledata1\">RC Hochrhein</td>",
               "<td class=\"tabledata1\" width=\"36\" align=\"center\">DE</td>",
               "<td class=\"tabledata1\" width=\"44\" align=\"right\">37&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"96\" align=\"right\">00:10:02.500&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"80\" align=\"right\">00:00:00.000&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"60\" align=\"center\">Heats: 21 [3]</td>", "</tr>"});
    EXPECT_TRUE(table.TopTenRowsHtml.startsWith(first));
    EXPECT_TRUE(table.AllRowsHtml.startsWith(first));
    // Rank 3 has no laps: no row; rank 4 keeps its number and the colour of the fourth line.
    EXPECT_FALSE(table.AllRowsHtml.contains("Rossi"));
    EXPECT_FALSE(table.AllRowsHtml.contains(">3&nbsp;</td>"));
    // The colour follows the standings line (the fourth is even, so tabledata2), not the number of
    // rows already written.
    EXPECT_TRUE(
        table.AllRowsHtml.contains(Lines({"<tr>", "<td class=\"tabledata2\" width=\"40\" align=\"right\">4&nbsp;</td>",
                                          "<td class=\"tabledata2\">Driver4 X</td>"})));
    EXPECT_TRUE(table.AllRowsHtml.contains("<td class=\"tabledata2\" width=\"60\" align=\"center\">Heats: 13</td>"));
    // The top ten are list places 1 to 10 (nine rows here); the full table has all eleven.
    EXPECT_EQ(table.TopTenRowsHtml.count("<tr>"), 9);
    EXPECT_TRUE(table.TopTenRowsHtml.contains(">10&nbsp;</td>"));
    EXPECT_FALSE(table.TopTenRowsHtml.contains(">11&nbsp;</td>"));
    // Twelve standings lines minus Rossi give eleven rows.
    EXPECT_EQ(table.AllRowsHtml.count("<tr>"), 11);
    EXPECT_TRUE(table.AllRowsHtml.contains(">12&nbsp;</td>"));

    // The top-ten box has its title; the full table is the bordered table alone.
    const QString table0 = "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">";
    // The top-ten box is the plain table (opening tag, header, top-ten rows, closing tag) wrapped
    // by TitledBox with the title "Top ten".
    EXPECT_EQ(table.TopTenHtml(), TReport_Base::TitledBox("Top ten", table0 + kCrLf + table.BoxHeaderHtml +
                                                                         table.TopTenRowsHtml + "</table>" + kCrLf));
    // TitledBox puts its heading in a separate table of class tabledata, before the wrapped
    // content.
    EXPECT_TRUE(table.TopTenHtml().startsWith(
        Lines({"<table class=\"tabledata\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">", "<tr>",
               "<td width=\"100%\"><b>Top ten</b></td>", "</tr>", "</table>"})));
    // The full table has the same inner table with all rows, wrapped by BorderedBox, which has no
    // title.
    EXPECT_EQ(table.FullHtml(),
              TReport_Base::BorderedBox(table0 + kCrLf + table.BoxHeaderHtml + table.AllRowsHtml + "</table>" + kCrLf));
    EXPECT_TRUE(table.FullHtml().endsWith(Lines({"</table>", "</td>", "</tr>", "</table>", "<br>"})));
}

// Modes 0 and 1 must read different templates. Only the best-n file is edited, so the club column
// can show up only in mode 0.
TEST_F(Report_TrainingTableTest, RankingModeChoosesTheTemplate) {
    // The best-n template hides the club.
    SetTemplateField(folder.File("Config/Template/Reports/04_RankingBestN.ini"), 7, "Enabled", "0");
    Load();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TReport_TrainingInput in = Training();
        in.RankingMode = mode;
        // The best-n count shows in the header label in both modes.
        in.BestNCount = 5;
        TReport_TrainingTable table(&templates, FixtureText);
        ASSERT_TRUE(table.Build(in));
        EXPECT_EQ(table.AllRowsHtml.contains("RC Hochrhein"), mode == 0);
        EXPECT_EQ(table.BoxHeaderHtml.contains(">Club</td>"), mode == 0);
        EXPECT_TRUE(table.BoxHeaderHtml.contains(">Best 5&nbsp;</td>"));
    }
}

// HeatsText joins heat numbers with no separator: the first `counted` ones come after "Heats: ",
// and the rest go in brackets after one space.
TEST_F(Report_TrainingTableTest, HeatsTextCountsTheFirstHeatsAndBracketsTheRest) {
    struct Case {
        QList<quint32> heats;
        int counted;
        QString text;
    };
    // {10, 11, 12} counted 1 gives "10" and " [1112]". An empty list leaves "Heats: " with its
    // trailing space, and counted 0 gives an empty first part, hence two spaces.
    const Case cases[] = {
        {{1, 2, 3}, 2, "Heats: 12 [3]"},
        {{3, 1}, 2, "Heats: 31"},
        {{}, 2, "Heats: "},
        {{1, 2}, 0, "Heats:  [12]"},
        {{10, 11, 12}, 1, "Heats: 10 [1112]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReport_TrainingTable::HeatsText(FixtureText, c.heats, c.counted), c.text);
}

TEST_F(Report_TrainingTableTest, MissingTemplateOrCountedHeatsOutOfRangeFailTheBuild) {
    // Load has not run yet, so there are no templates to build from.
    TReport_TrainingTable withoutTemplates(&templates, FixtureText);
    EXPECT_FALSE(withoutTemplates.Build(Training()));
    // A template that lacks a column of the ranking.
    SetTemplateField(folder.File("Config/Template/Reports/03_Ranking.ini"), 13, "Name", "Heat info");
    Load();
    TReport_TrainingTable lacking(&templates, FixtureText);
    EXPECT_FALSE(lacking.Build(Training()));
    // Mode 1 reads the best-n template, which this test leaves as it is, so the build succeeds.
    TReport_TrainingInput bestN = Training();
    bestN.RankingMode = 1;
    TReport_TrainingTable ok(&templates, FixtureText);
    EXPECT_TRUE(ok.Build(bestN));
    // The builder that just succeeded is reused, so both out-of-range counts are shown to fail
    // after a good build too.
    for (qint64 counted : {256ll, -1ll}) {
        bestN.CountedHeats = counted;
        EXPECT_FALSE(ok.Build(bestN)) << counted;
    }
}
