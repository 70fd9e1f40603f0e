/*
 * Tests of the final-ranking table, which turns standing rows into HTML sections by final type.
 * Ladder finals give one table. Letter finals split rows into two letter sets at the last letter
 * of set 1, then emit a section with points and one without, in an order set by which set counts
 * for points. Helpers build rows for finals and for places still to be run, and the fixture
 * enables the condition column in two shipped templates before loading them. The expected output
 * is either exact HTML with CRLF line ends or the concatenation of the sections' own Build
 * results.
 */
#include "Report_FinalTable.h"
#include "ReportFixtures.h"
#include "Report_ConfigManager.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {
// Puts CRLF after each line, the line end the table writes.
QString Lines(std::initializer_list<QString> lines) {
    QString out;
    for (const QString& line : lines)
        out += line + "\r\n";
    return out;
}

// Defaults to 20 laps and 301000 ms, which prints as 00:05:01.000.
TReport_StandingRow Final(const QString& name, qint32 position, int level, int letter, qint32 laps = 20,
                          quint32 totalMs = 301000) {
    TReport_StandingRow row = FixtureStanding(name, laps, totalMs);
    row.Position = position;
    row.FinalLevel = level;
    row.FinalLetterIndex = letter;
    return row;
}

// A placeholder row has a rank and a final slot but no driver, and the table prints only its rank.
TReport_StandingRow Placeholder(qint32 position, int level, int letter) {
    TReport_StandingRow row;
    row.Placeholder = true;
    row.Position = position;
    row.FinalLevel = level;
    row.FinalLetterIndex = letter;
    return row;
}

TReport_FinalInput Page() {
    TReport_FinalInput in;
    in.Page.EventName = "Spring Cup";
    in.Page.SectionText = "Class Buggy [B]";
    return in;
}

// Letter finals A to E, set 1 ending at C; points and round summaries on every line.
TReport_FinalInput LetterFinals(int counting1, int counting2, const QString& lastLetter = "C") {
    TReport_FinalInput in = Page();
    in.FinalType = 2;
    in.LastLetter = lastLetter;
    in.Counting1 = counting1;
    in.Counting2 = counting2;
    in.FinalGroupCount = 5;
    // Letter indices 0 to 4 show as A to E. With last letter C, lines with index 3 or 4 fall in
    // set 2.
    const QList<std::pair<QString, int>> lines = {{"Meier Hans", 0},  {"Fischer Anna", 0}, {"Rossi Luca", 1},
                                                  {"Blanc Marie", 1}, {"Kurz Tim", 2},     {"Lang Eva", 3},
                                                  {"Berg Ole", 3},    {"Roth Ina", 4}};
    for (int i = 0; i < lines.size(); ++i) {
        TReport_StandingRow row = Final(lines[i].first, i + 1, 1, lines[i].second);
        row.Points = quint32(10 - i);
        row.RoundSummary = QStringLiteral("%1-%2").arg(i + 1).arg(i + 2);
        in.Rows << row;
    }
    return in;
}
} // namespace

class Report_FinalTableTest : public ::testing::Test {
protected:
    TTempProgramFolder folder{false};
    TReport_ConfigManager templates;
    void SetUp() override {
        // The final sections show the heat condition.
        for (const auto& [file, field] : {std::pair{"02_FinalPoints.ini", 16}, std::pair{"03_Ranking.ini", 14}})
            SetTemplateField(folder.File(QStringLiteral("Config/Template/Reports/") + file), field, "Enabled", "1");
        templates.LoadAll();
    }
};

TEST_F(Report_FinalTableTest, LadderFinalsShowEveryLineWithStageLetterAndPlaceholders) {
    TReport_FinalInput in = Page();
    // Final type 0 is the ladder layout.
    in.FinalType = 0;
    in.Rows << Final("Meier Hans", 1, 1, 0, 31, 1204500) << Final("Fischer Anna", 2, 1, 0) << Placeholder(3, 1, 0)
            << Final("Rossi Luca", 4, 2, 1);
    // Rating 0 shows Dry and 1 shows Wet. Rating 7 has no condition text, and that row's cell is
    // left out.
    in.Rows[1].Rating = 1;
    in.Rows[3].Rating = 7; // no condition cell
    TReport_FinalTable table(&templates, FixtureText);
    ASSERT_TRUE(table.Build(in));
    // The title joins the event and caption with a slash between two blanks on each side. InfoHtml
    // joins caption and section with two &nbsp; on each side of a dash.
    EXPECT_EQ(table.Title, "Spring Cup  /  Final ranking");
    EXPECT_EQ(table.InfoHtml, "Final ranking&nbsp;&nbsp;-&nbsp;&nbsp;Class Buggy [B]");
    const QString open = "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">";
    // Totals read hours:minutes:seconds.milliseconds, so 1204500 ms is 00:20:04.500. Empty
    // right-aligned cells get two &nbsp;: one for the empty value, one from the alignment. Level 2
    // with letter 1 shows as 1/2 Run - B.
    const QString expected =
        Lines({open, "<tr>", "<td class=\"tableborder\" width=\"100%\">", open, "<tr>",
               "<td class=\"tableheader\" width=\"40\" align=\"right\">Pos.&nbsp;</td>",
               "<td class=\"tableheader\">Name</td>", "<td class=\"tableheader\">Club</td>",
               "<td class=\"tableheader\" width=\"36\" align=\"center\">Nat.</td>",
               "<td class=\"tableheader\" width=\"44\" align=\"right\">Laps&nbsp;</td>",
               "<td class=\"tableheader\" width=\"96\" align=\"right\">Total time&nbsp;</td>",
               // the best-n caption is a format: finals count n = 1, never a bare "%d"
               "<td class=\"tableheader\" width=\"80\" align=\"right\">Best 1&nbsp;</td>",
               "<td class=\"tableheader\" width=\"60\" align=\"center\">Heats</td>",
               "<td class=\"tableheader\" width=\"60\" align=\"center\">Cond.</td>", "</tr>",
               // line 1: the main final's winner
               "<tr>", "<td class=\"tabledata1\" width=\"40\" align=\"right\">1&nbsp;</td>",
               "<td class=\"tabledata1\">Meier Hans</td>", "<td class=\"tabledata1\">RC Hochrhein</td>",
               "<td class=\"tabledata1\" width=\"36\" align=\"center\">DE</td>",
               "<td class=\"tabledata1\" width=\"44\" align=\"right\">31&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"96\" align=\"right\">00:20:04.500&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"80\" align=\"right\">00:00:00.000&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"60\" align=\"center\">Run - A</td>",
               "<td class=\"tabledata1\" width=\"60\" align=\"center\">Dry</td>", "</tr>",
               // line 2: a wet main final
               "<tr>", "<td class=\"tabledata2\" width=\"40\" align=\"right\">2&nbsp;</td>",
               "<td class=\"tabledata2\">Fischer Anna</td>", "<td class=\"tabledata2\">RC Hochrhein</td>",
               "<td class=\"tabledata2\" width=\"36\" align=\"center\">DE</td>",
               "<td class=\"tabledata2\" width=\"44\" align=\"right\">20&nbsp;</td>",
               "<td class=\"tabledata2\" width=\"96\" align=\"right\">00:05:01.000&nbsp;</td>",
               "<td class=\"tabledata2\" width=\"80\" align=\"right\">00:00:00.000&nbsp;</td>",
               "<td class=\"tabledata2\" width=\"60\" align=\"center\">Run - A</td>",
               "<td class=\"tabledata2\" width=\"60\" align=\"center\">Wet</td>", "</tr>",
               // line 3: a place still to be run shows its rank only
               "<tr>", "<td class=\"tabledata1\" width=\"40\" align=\"right\">3&nbsp;</td>",
               "<td class=\"tabledata1\">&nbsp;</td>", "<td class=\"tabledata1\">&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"36\" align=\"center\">&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"44\" align=\"right\">&nbsp;&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"96\" align=\"right\">&nbsp;&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"80\" align=\"right\">&nbsp;&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"60\" align=\"center\">&nbsp;</td>",
               "<td class=\"tabledata1\" width=\"60\" align=\"center\">&nbsp;</td>", "</tr>",
               // line 4: the 1/2 final B, no condition cell for a rating of 7
               "<tr>", "<td class=\"tabledata2\" width=\"40\" align=\"right\">4&nbsp;</td>",
               "<td class=\"tabledata2\">Rossi Luca</td>", "<td class=\"tabledata2\">RC Hochrhein</td>",
               "<td class=\"tabledata2\" width=\"36\" align=\"center\">DE</td>",
               "<td class=\"tabledata2\" width=\"44\" align=\"right\">20&nbsp;</td>",
               "<td class=\"tabledata2\" width=\"96\" align=\"right\">00:05:01.000&nbsp;</td>",
               "<td class=\"tabledata2\" width=\"80\" align=\"right\">00:00:00.000&nbsp;</td>",
               "<td class=\"tabledata2\" width=\"60\" align=\"center\">1/2 Run - B</td>", "</tr>", "</table>", "</td>",
               "</tr>", "</table>", "<br>"});
    EXPECT_EQ(table.ResultHtml, expected);
}

TEST_F(Report_FinalTableTest, PointsOfTheFirstSetOnlyGivePointsSectionThenTheOthers) {
    TReport_FinalTable table(&templates, FixtureText);
    // Counting 2 for set 1 and 0 for set 2 puts A to C in a points section and D and E in one
    // without points.
    ASSERT_TRUE(table.Build(LetterFinals(2, 0)));
    const QString& html = table.ResultHtml;
    // Two boxes: A to C with points, then D and E without.
    ASSERT_EQ(html.count("<td class=\"tableborder\""), 2);
    // The second box starts at the second tableborder cell, and everything before it is the points
    // section.
    const qsizetype second = html.indexOf("<td class=\"tableborder\"", html.indexOf("tableborder") + 1);
    const QString points = html.left(second);
    const QString others = html.mid(second);
    for (const char* name : {"Meier Hans", "Fischer Anna", "Rossi Luca", "Blanc Marie", "Kurz Tim"})
        EXPECT_TRUE(points.contains(name)) << name;
    for (const char* name : {"Lang Eva", "Berg Ole", "Roth Ina"}) {
        EXPECT_FALSE(points.contains(name)) << name;
        EXPECT_TRUE(others.contains(name)) << name;
    }
    EXPECT_TRUE(points.contains(">Points&nbsp;</td>"));
    EXPECT_FALSE(others.contains(">Points&nbsp;</td>"));
    // The points section: points right-aligned, the summary left, the letter with its summary.
    EXPECT_TRUE(points.contains(Lines({"<td class=\"tabledata1\" width=\"50\" align=\"right\">6&nbsp;</td>",
                                       "<td class=\"tabledata1\" width=\"80\">5-6</td>",
                                       "<td class=\"tabledata1\" width=\"60\" align=\"center\">C 5-6</td>"})));
    // Each section colours its own lines from the first: Lang Eva opens the second with tabledata1.
    EXPECT_TRUE(others.contains("<td class=\"tabledata1\" width=\"40\" align=\"right\">6&nbsp;</td>"));
    EXPECT_TRUE(others.contains("<td class=\"tabledata2\" width=\"40\" align=\"right\">7&nbsp;</td>"));
    EXPECT_TRUE(others.contains("<td class=\"tabledata1\" width=\"40\" align=\"right\">8&nbsp;</td>"));
    EXPECT_TRUE(others.contains("<td class=\"tabledata1\" width=\"60\" align=\"center\">E 8-9</td>"));
}

TEST_F(Report_FinalTableTest, LetterFinalsComposeTheirSectionsBySetsAndPoints) {
    enum Part { kPoints, kNoPoints };
    struct Case {
        const char* what;
        TReport_FinalInput input;
        bool ok;
        QList<Part> parts;
    };
    TReport_FinalInput noGroupBeyond = LetterFinals(0, 2, "E");
    TReport_FinalInput fewGroups = LetterFinals(0, 2, "C");
    fewGroups.FinalGroupCount = 3; // C is the last group
    TReport_FinalInput noStandings = LetterFinals(1, 0);
    // Final type 3 yields no sections but still succeeds.
    noStandings.FinalType = 3;
    // Each expectation is the named sections built alone and concatenated. Unknown counting 3 and
    // final type 3 give nothing but succeed, while an empty last letter makes Build fail.
    const Case cases[] = {
        {"all in set 1", LetterFinals(1, 0, "Z"), true, {kPoints}},
        {"no group beyond E", noGroupBeyond, true, {kNoPoints}},
        {"no group beyond C", fewGroups, true, {kNoPoints}},
        {"equal counting", LetterFinals(2, 2), true, {kPoints}},
        {"set 2 gives points", LetterFinals(0, 1), true, {kNoPoints, kPoints}},
        {"set 1 gives points", LetterFinals(1, 0), true, {kPoints, kNoPoints}},
        {"unknown counting", LetterFinals(3, 0), true, {}},
        {"no standings", noStandings, true, {}},
        {"no last letter", LetterFinals(1, 0, ""), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TReport_FinalTable table(&templates, FixtureText);
        EXPECT_EQ(table.Build(c.input), c.ok);
        QString expected;
        for (Part part : c.parts)
            expected += part == kPoints ? TReport_Final_Points(&templates, FixtureText).Build(c.input)
                                        : TReport_Final_NoPoints(&templates, FixtureText).Build(c.input);
        EXPECT_EQ(table.ResultHtml, expected);
    }
}

TEST_F(Report_FinalTableTest, LetterSetOfALine) {
    struct Case {
        int letter;
        QString last;
        int set;
    };
    // An index up to the last letter's is set 1 and past it set 2, so 3 with C gives 2. Index 26
    // with C gives 1, and no last letter gives 0.
    const Case cases[] = {{0, "C", 1}, {2, "C", 1}, {3, "C", 2}, {26, "C", 1}, {25, "Z", 1}, {3, "", 0}};
    for (const Case& c : cases) {
        TReport_StandingRow row;
        row.FinalLetterIndex = c.letter;
        EXPECT_EQ(TReport_FinalSection::SetOf(row, c.last), c.set) << c.letter << " " << c.last.toStdString();
    }
}

TEST_F(Report_FinalTableTest, SectionWithoutItsTemplateGivesNoText) {
    // An empty catalogue that was never loaded has no section templates.
    TReport_ConfigManager none;
    TReport_FinalTable table(&none, FixtureText);
    TReport_FinalInput in = LetterFinals(1, 0);
    // Build still succeeds with no HTML, and a sub-final section on its own gives none either.
    EXPECT_TRUE(table.Build(in));
    EXPECT_EQ(table.ResultHtml, "");
    EXPECT_EQ(TReport_SubFinal(&none, FixtureText).Build(in), "");
}
