/*
 * Tests of the report manager, which fills HTML page templates and writes report files under the
 * program folder's Reports tree. The fixture fixes the clock, so every file name stamped from the
 * time is known in advance. It also loads the shipped column templates once per test and supplies
 * a heat whose event and driver names carry markup and placeholder tokens. The tests cover the
 * placeholder pass, file naming and numbering, the logo link, the "-" failure result, page
 * encoding and the lap-grid page size taken from the core.
 */
#include "Race_ReportManager.h"
#include "App_Config.h"
#include "Core.h"
#include "Core_Parameter.h"
#include "Core_StyleSheetManager.h"
#include "Core_WindowHooks.h"
#include "FileSizeLimit.h"
#include "GoldenFile.h"
#include "Platform_FakeClock.h"
#include "ReportFixtures.h"
#include "Report_ConfigManager.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The window side of a core whose default printer holds the paper given, upright.
class TPaperHooks : public TCore_WindowHooks {
public:
    explicit TPaperHooks(QSizeF portrait) : FPortrait(portrait) {}
    // The other hooks do nothing, since only the paper size matters to these tests.
    void SetActionEnabled(const QString&, bool) override {}
    void ShowError(const QString&) override {}
    std::unique_ptr<TSystemMessage::TPanel> CreateMessagePanel(const TSystemMessage&) override { return nullptr; }
    // Landscape swaps width and height, so Letter paper of 612 by 792 points prints 792 points
    // wide.
    QSizeF ReportPaperPoints(bool landscape) override { return landscape ? FPortrait.transposed() : FPortrait; }

private:
    // The paper's upright size in points, with width first.
    QSizeF FPortrait;
};

// Every placeholder the page template knows, with the logo used twice to show that each occurrence
// is filled. An unknown token and an unclosed one follow at the end, so the golden file records
// what happens to text that names no known placeholder.
const char* kAllPlaceholders = "css=[$CSS_REFERENZ] enc=[$REPORT_ENCODING]\r\n"
                               "title=[$REPORT_TITLE] event=[$EVEMT_NAME] credit=[$KVX_INFO]\r\n"
                               "logo=[$REPORT_LOGO] twice=[$REPORT_LOGO]\r\n"
                               "header=[$REPORT_HEADER]\r\ninfo=[$REPORT_INFO]\r\n"
                               "data=[$REPORT_DATA]|1=[$REPORT_ADDON_1]|2=[$REPORT_ADDON_2]|3=[$REPORT_ADDON_3]|"
                               "4=[$REPORT_ADDON_4]|footer=[$REPORT_FOOTER]|[$UNKNOWN] [$REPORT\r\n";
} // namespace

class Race_ReportManagerTest : public ::testing::Test {
protected:
    TTempProgramFolder folder{false};
    TFakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(14, 25, 30))};
    // The scope is declared after the clock it installs, so member order gives it a built clock,
    // and every time-stamped name below follows from this fixed time.
    TClockScope scope{clock};
    TReport_ConfigManager templates;
    // Templates are read from the temporary program folder, which already exists because members
    // are built before SetUp runs.
    void SetUp() override { templates.LoadAll(); }

    // Three drivers with two laps each. The event name and the first driver's name hold markup and
    // placeholder tokens, which the written page must show escaped and never expand.
    TReport_HeatInput Heat() {
        TReport_HeatInput in = FixtureHeat(3, 2);
        in.Page.EventName = "Cup <2026> & [$REPORT_DATA]";
        in.Members[0].FullName = "[$CSS_REFERENZ] <script>x</script>";
        return in;
    }
};

TEST_F(Race_ReportManagerTest, PlaceholdersAreReplacedInOnePassWithEscapedValues) {
    TRace_ReportManager manager(&templates, FixtureText);
    TReport_PageSections s;
    // Section values hold placeholder tokens themselves. Replacing in one pass means a token
    // brought in by a value stays as text instead of pulling in another section.
    s.Title = "T &amp; [$REPORT_INFO]";
    s.EventName = "E";
    s.CreditText = "C";
    s.HeaderHtml = "H[$REPORT_DATA]";
    s.InfoHtml = "I";
    s.Data = "D[$REPORT_FOOTER]";
    s.AddOn1 = "A1";
    s.AddOn4 = "A4";
    const QString file = folder.File("t.html");
    WriteFile(file, kAllPlaceholders);
    ASSERT_TRUE(manager.LoadTemplate(file));
    // The logo must exist under the template's Images folder. Its name holds a space and an
    // ampersand to show how a name that needs escaping reaches the page.
    WriteFile(folder.File("Template/Layout/Images/my logo&.gif"), "GIF89a");
    manager.SetLogoFileName("my logo&.gif");
    // The whole page is compared with a golden file, so any change in escaping or replacement
    // shows up as a difference.
    EXPECT_TRUE(MatchesGolden("Report/golden/page_placeholders.txt", manager.PageText(s, 3)));
}

TEST_F(Race_ReportManagerTest, OnlineReportIsWrittenUnderReportsAndNeverOverwritten) {
    TRace_ReportManager manager(&templates, FixtureText);
    // Online reports are named from the clock time as month, day and year, an underscore, then
    // hours, minutes and seconds.
    const QString first = manager.CreateOnlineReport(Heat(), 0);
    EXPECT_EQ(first, folder.File("Reports/03072026_142530.html"));
    // A name that is already taken gets _2 before .html instead of replacing the first file.
    const QString second = manager.CreateOnlineReport(Heat(), 0); // the same second
    EXPECT_EQ(second, folder.File("Reports/03072026_142530_2.html"));
    const QByteArray page = ReadAll(first);
    EXPECT_EQ(ReadAll(second), page);
    // Reports lies one level below the program folder, so template links start with a single ../.
    EXPECT_TRUE(page.contains(R"(href="../Template/Layout/CSS/kvx.css")"));
    EXPECT_TRUE(page.contains(R"(src="../Template/Layout/Images/logo.gif")"));
    // Without SetEncoding, the page declares windows-1252.
    EXPECT_TRUE(page.contains("charset=windows-1252"));
    EXPECT_TRUE(page.contains("&lt;script&gt;"));
    EXPECT_FALSE(page.contains("<script>"));
    // The placeholder token in a driver's name stays literal, while its markup is escaped.
    EXPECT_TRUE(page.contains("[$CSS_REFERENZ] &lt;script"));
    EXPECT_TRUE(page.contains("<h1>Cup &lt;2026&gt; &amp; [$REPORT_DATA]</h1>"));
    // Placeholders that get no value are removed from the page.
    EXPECT_FALSE(page.contains("[$REPORT_ADDON_2]"));
    // The page ends with CRLF after the closing html tag.
    EXPECT_TRUE(page.endsWith("</html>\r\n"));
}

// A browser opens the written page without the program's checks: the page links the logo file
// that was checked, every link resolved, or none at all.
TEST_F(Race_ReportManagerTest, WrittenPageLinksTheCheckedLogoFileOrNone) {
    QTemporaryDir outside;
    WriteFile(outside.filePath("x.gif"), "GIF89a outside");
    const QString images = folder.File("Template/Layout/Images/");
    QDir().mkpath(images + "real");
    WriteFile(images + "real/club.gif", "GIF89a inside");
    // Links made inside Images: a folder link that leads outside, a file link to a file inside,
    // and a file link that leads outside.
    ASSERT_TRUE(QFile::link(outside.path(), images + "sub"));
    ASSERT_TRUE(QFile::link(images + "real/club.gif", images + "linked.gif"));
    ASSERT_TRUE(QFile::link(outside.filePath("x.gif"), images + "away.gif"));
    struct Case {
        const char* Logo;
        const char* Src; // as the page links it
    };
    // A link to a file inside is written as its resolved target. Any name that resolves outside
    // Images, doesn't exist or is empty gives an empty src.
    const Case cases[] = {
        {"logo.gif", "../Template/Layout/Images/logo.gif"},
        {"real/club.gif", "../Template/Layout/Images/real/club.gif"},
        {"linked.gif", "../Template/Layout/Images/real/club.gif"},
        {"sub/x.gif", ""},
        {"away.gif", ""},
        {"missing.gif", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Logo);
        TRace_ReportManager manager(&templates, FixtureText);
        manager.SetLogoFileName(c.Logo);
        const QString file = manager.CreateOnlineReport(Heat(), 0);
        // The page is still written when no usable logo is found.
        ASSERT_NE(file, "-");
        const QByteArray page = ReadAll(file);
        EXPECT_TRUE(page.contains(QByteArray("<img src=\"") + c.Src + "\"")) << page.toStdString();
        EXPECT_FALSE(page.contains("sub/x.gif"));
        EXPECT_FALSE(page.contains("away.gif"));
        // All cases share one clock second, so removing the page lets the next case write under
        // the unsuffixed name.
        QFile::remove(file);
    }
}

TEST_F(Race_ReportManagerTest, WritersReturnDashWhenNoWholePageCanBeWritten) {
    struct Case {
        const char* what;
        std::function<QString(TRace_ReportManager&, TReport_HeatInput&)> run;
    };
    // Each case breaks one step: the template file, one driver's lap grid, the Reports folder, or
    // one folder of the practice path.
    const Case cases[] = {
        {"template missing",
         [this](TRace_ReportManager& m, TReport_HeatInput& in) {
             m.LoadTemplate(folder.File("Template/Report/none.html"));
             return m.CreateOnlineReport(in, 0);
         }},
        {"grid fails",
         [](TRace_ReportManager& m, TReport_HeatInput& in) {
             // One driver whose laps aren't loaded makes the grid, and with it the whole page,
             // fail.
             in.Members[2].LapsLoaded = false;
             return m.CreateOnlineReport(in, 0);
         }},
        {"reports folder is a file",
         [this](TRace_ReportManager& m, TReport_HeatInput& in) {
             QDir(folder.File("Reports")).removeRecursively();
             WriteFile(folder.File("Reports"), "x");
             return m.CreateOnlineReport(in, 0);
         }},
        {"folder cannot be made",
         [this](TRace_ReportManager& m, TReport_HeatInput& in) {
             QDir().mkpath(folder.File("Reports/EV/B"));
             // A file named Practice sits where the practice report's folder has to be created.
             WriteFile(folder.File("Reports/EV/B/Practice"), "x");
             return m.CreatePracticeHeatReport(in, 0, "EV", "B", 1, 2, QString());
         }},
    };
    for (const Case& c : cases) {
        TRace_ReportManager manager(&templates, FixtureText);
        TReport_HeatInput in = Heat();
        EXPECT_EQ(c.run(manager, in), "-") << c.what;
        // No partial page may be left at the name the online report would have taken.
        EXPECT_FALSE(QFile::exists(folder.File("Reports/03072026_142530.html"))) << c.what;
        // The third case leaves Reports as a file. Removing it lets the fourth case create
        // Reports/EV/B as folders.
        QFile::remove(folder.File("Reports"));
    }
}

TEST_F(Race_ReportManagerTest, LapListFolderIsCleanedAndStaysInReports) {
    struct Case {
        const char* name;
        const char* folder;
    };
    // Names are trimmed, inner spaces become _, each dot becomes _, and slash, backslash and colon
    // become -. An empty name becomes -. So ../../etc turns into __-__-etc and can't climb out of
    // Reports.
    const Case cases[] = {
        {" Meier Hans ", "Reports/07_03_2026/Meier_Hans"},
        {"../../etc", "Reports/07_03_2026/__-__-etc"},
        {"a/b\\c:d", "Reports/07_03_2026/a-b-c-d"},
        {"", "Reports/07_03_2026/-"},
        {"..", "Reports/07_03_2026/__"},
    };
    TRace_ReportManager manager(&templates, FixtureText);
    for (const Case& c : cases) {
        TReport_LapListInput in;
        in.Transponder = "4711";
        in.FullName = c.name;
        in.LapTimes = {20000, 21000};
        const QString file = manager.CreateLapListReport(in);
        // Lap lists go to Reports/<day_month_year>/<name>/ and are named from the clock's hours,
        // minutes and seconds in brackets.
        EXPECT_EQ(file, folder.File(QString(c.folder) + "/LapList [142530].html")) << c.name;
        // The page lies three folders down, so links start with three ../.
        EXPECT_TRUE(ReadAll(file).contains(R"(href="../../../Template/Layout/CSS/kvx.css")"));
    }
    TReport_LapListInput again;
    again.FullName = "Meier Hans";
    // The same cleaned name in the same second gets _2, as the online report does.
    EXPECT_EQ(manager.CreateLapListReport(again), folder.File("Reports/07_03_2026/Meier_Hans/LapList [142530]_2.html"));
}

TEST_F(Race_ReportManagerTest, PracticeFinalAndRankingPagesLieFourLevelsDown) {
    TRace_ReportManager manager(&templates, FixtureText);
    // The event and class strings become the first two folders as given, and heat 2 with run 3
    // gives P_h2_r3.
    const QString practice = manager.CreatePracticeHeatReport(Heat(), 0, "AB_C_05032024", "-", 2, 3, "<p>top</p>");
    EXPECT_EQ(practice, folder.File("Reports/AB_C_05032024/-/Practice/P_h2_r3.html"));
    const QByteArray page = ReadAll(practice);
    EXPECT_TRUE(page.contains(R"(href="../../../../Template/Layout/CSS/kvx.css")"));
    EXPECT_TRUE(page.contains("<p>top</p>"));
    EXPECT_TRUE(page.contains("<b>Remarks</b>"));
    // The slash in the final name A/1 becomes - in the file name.
    EXPECT_EQ(manager.CreateFinalHeatReport(Heat(), 0, "EV", "B", "A/1", 1),
              folder.File("Reports/EV/B/Final/F_A-1_r1.html"));
    TReport_Base ranking(FixtureText);
    const QString r1 = manager.CreatePracticeRanking(ranking, "<p>one</p>", "EV", "B");
    EXPECT_EQ(r1, folder.File("Reports/EV/B/Ranking/P_Ranking.html"));
    // Ranking pages keep a fixed name and are overwritten, unlike heat reports, which get a
    // numbered suffix.
    EXPECT_EQ(manager.CreatePracticeRanking(ranking, "<p>two</p>", "EV", "B"), r1); // the ranking is kept current
    EXPECT_TRUE(ReadAll(r1).contains("<p>two</p>"));
    EXPECT_EQ(manager.CreateFinalRanking(ranking, "<p>f</p>", "EV", "B"),
              folder.File("Reports/EV/B/Ranking/F_Ranking.html"));
}

TEST_F(Race_ReportManagerTest, ARankingPageThatCannotBeWrittenWholeKeepsThePreviousOneAndFails) {
    TRace_ReportManager manager(&templates, FixtureText);
    TReport_Base ranking(FixtureText);
    const QString file = manager.CreatePracticeRanking(ranking, "<p>one</p>", "EV", "B");
    ASSERT_EQ(file, folder.File("Reports/EV/B/Ranking/P_Ranking.html"));
    const QByteArray before = ReadAll(file);
    QString result;
    {
        // While the size limit object lives, the new page can't be written whole. The limit ends
        // with the block.
        TFileSizeLimit disk(64);
        result = manager.CreatePracticeRanking(ranking, "<p>two</p>", "EV", "B");
    }
    EXPECT_EQ(result, "-");
    // The earlier page's bytes are unchanged after the failed write.
    EXPECT_EQ(ReadAll(file), before);
}

TEST_F(Race_ReportManagerTest, PageUsesTheConfiguredCharset) {
    struct Case {
        const char* charset;
        QByteArray expected;
    };
    // Characters the charset can't hold become decimal character references. Ł and the emoji
    // become references in every single-byte case, while UTF-8 keeps everything as encoded bytes.
    const Case cases[] = {
        {"windows-1252", QByteArray("\x80 M\xfcller &#321;&#128512;")},
        {"ISO-8859-1", QByteArray("&#8364; M\xfcller &#321;&#128512;")},
        {"UTF-8", QString::fromUtf8("€ Müller Ł😀").toUtf8()},
        {"windows-1250", QByteArray("&#8364; M&#252;ller &#321;&#128512;")},
    };
    for (const Case& c : cases) {
        TRace_ReportManager manager(&templates, FixtureText);
        manager.SetEncoding(c.charset);
        EXPECT_EQ(manager.EncodePage(QString::fromUtf8("€ Müller Ł😀")), c.expected) << c.charset;
    }
    // RelativePrefix(n) is n copies of ../, the prefix for pages n folders below the program
    // folder.
    EXPECT_EQ(TRace_ReportManager::RelativePrefix(3), "../../../");
}

TEST_F(Race_ReportManagerTest, ManagerFromCoreTakesCharsetLogoGridAndTemplates) {
    TCore core;
    auto catalogue = std::make_unique<TReport_ConfigManager>();
    catalogue->LoadAll();
    core.SetReportConfigManager(std::move(catalogue));
    auto parameter = std::make_unique<TCore_Parameter>();
    parameter->Rows = 2;
    parameter->Cols = 1;
    core.SetParameter(std::move(parameter));
    TApp_Config config;
    config.Encoding = "UTF-8";
    config.SetLogoFileName("club.gif");
    core.SetAppConfig(&config);

    // CreateFromCore takes the encoding, logo name, lap-grid rows and columns, and template
    // catalogue from the core.
    const std::unique_ptr<TRace_ReportManager> manager = TRace_ReportManager::CreateFromCore();
    EXPECT_EQ(manager->Encoding(), "UTF-8");
    EXPECT_EQ(manager->LogoFileName(), "club.gif");
    EXPECT_NE(manager->CreateOnlineReport(Heat(), 0), "-"); // the core's column templates
    TReport_LapListInput list;
    list.FullName = "Meier Hans";
    list.LapTimes = {20000, 21000, 22000};
    const QByteArray page = ReadAll(manager->CreateLapListReport(list));
    EXPECT_TRUE(page.contains(">2&nbsp;</td>"));
    // Two rows by one column give two lap cells, so lap number 3 never appears as a cell even
    // though three laps were given.
    EXPECT_FALSE(page.contains(">3&nbsp;</td>")); // two rows, one column
    EXPECT_TRUE(page.contains("charset=UTF-8"));
    // config is a local destroyed before core, so clearing the pointer keeps the core from holding
    // it afterwards.
    core.SetAppConfig(nullptr);
}

// The lap grids are counted for the page the reports print on: the default printer's paper (A4
// without one) turned as the report page is, less its left and right margins, with the font sizes
// of the style sheet's table header and lap-time rows.
TEST_F(Race_ReportManagerTest, LapGridPageIsThePaperMarginsAndTableFontsTheReportsPrintWith) {
    TCore core;
    // With no config, styles or hooks set, the core gives the default grid page.
    EXPECT_EQ(TRace_ReportManager::CoreGridPage().WidthPx, TReport_GridPage().WidthPx); // nothing set: shipped
    TApp_Config config;
    // Margins count in centimetres: 3.0 + 0.7 = 3.7 cm, or 3.7 / 2.54 inches, taken off the paper
    // width.
    config.SetMarginLeft(3.0);
    config.SetMarginRight(0.7);
    core.SetAppConfig(&config);
    auto styles = std::make_unique<TCore_StyleSheetManager>();
    // Only the three grid classes get small fonts. Every other class gets 30, so picking a wrong
    // class would show in the results.
    for (int i = 0; i < styles->Count(); ++i) {
        TStyleSheet* style = styles->Item(i);
        if (style->ClassName == "tableheader")
            style->FontSize = 12;
        else if (style->ClassName == "tabledata1")
            style->FontSize = 10;
        else if (style->ClassName == "tabledata2")
            style->FontSize = 11;
        else
            style->FontSize = 30; // no other class sets the grid's fonts
    }
    core.SetStyleSheetManager(std::move(styles));
    TPaperHooks letter(QSizeF(612, 792));
    struct Case {
        const char* what;
        TCore_WindowHooks* hooks;
        bool landscape;
        double paperPoints; // the paper's width as it prints
    };
    // A null hook means there is no default printer, so A4 at 595 by 842 points is used.
    const Case cases[] = {
        {"A4", nullptr, false, 595},
        {"A4 landscape", nullptr, true, 842},
        {"Letter of the default printer", &letter, false, 612},
        {"Letter landscape", &letter, true, 792},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core.SetWindowHooks(c.hooks);
        config.SetLandscape(c.landscape);
        const TReport_GridPage page = TRace_ReportManager::CoreGridPage();
        // Width in px is (paper points / 72 − 3.7 / 2.54) × 96. For upright A4 that is (8.264 −
        // 1.457) × 96 ≈ 653.5.
        EXPECT_NEAR(page.WidthPx, (c.paperPoints / 72 - 3.7 / 2.54) * 96, 0.01);
        // The 12 pt header font × 96 / 72 gives 16 px.
        EXPECT_DOUBLE_EQ(page.HeaderFontPx, 16);
        // The time font is the larger of the two row styles, 11 pt, which is ≈ 14.67 px.
        EXPECT_NEAR(page.TimeFontPx, 11 * 96 / 72.0, 1e-9);
        // A manager on the core counts with it.
        EXPECT_EQ(TRace_ReportManager::CreateFromCore()->GridPage().WidthPx, page.WidthPx);
    }
    // The hooks and config are locals destroyed before core, so both are cleared first.
    core.SetWindowHooks(nullptr);
    core.SetAppConfig(nullptr);
}
