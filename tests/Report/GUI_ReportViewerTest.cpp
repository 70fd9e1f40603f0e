#include "GUI_ReportViewer.h"

#include "App_Config.h"
#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_StyleSheetManager.h"
#include "GuiFakePrintBackend.h"
#include "KVX_Section.h"
#include "Platform_Clock.h"
#include "Platform_FakeClock.h"
#include "Race_ReportManager.h"
#include "ReportFixtures.h"
#include "Report_ConfigManager.h"
#include "Report_Footer.h"
#include "Report_FooterManager.h"
#include "Report_TextWidth.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Prints every page of the viewer into an A4 PDF at 300 dpi, the paper's full size as the page.
bool PrintA4(TGUI_ReportViewer& viewer, const QString& pdf, bool landscape = false) {
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    return viewer.Print(writer, 1, 9999, {});
}

// Writes html as Reports/name below the folder; the file's name.
QString WritePage(const TTempProgramFolder& folder, const QString& name, const QString& html) {
    QDir().mkpath(folder.Path() + "Reports");
    const QString file = folder.Path() + "Reports/" + name;
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(html.toUtf8());
    return file;
}

// A report page below Reports/ with rows "Row 001" ... that link the shipped style sheet, and
// extraCss in a sheet of its own linked with the further attributes extraLink.
QString WriteReport(const TTempProgramFolder& folder, int rows, const QString& extraCss = {},
                    const QString& extraLink = {}) {
    QDir().mkpath(folder.Path() + "Reports");
    QString html = "<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset=windows-1252\">"
                   "<link href=\"../Template/Layout/CSS/kvx.css\" rel=\"stylesheet\">";
    if (!extraCss.isEmpty()) {
        QFile css(folder.Path() + "Reports/extra.css");
        css.open(QIODevice::WriteOnly);
        css.write(extraCss.toLatin1());
        html += "<link href=\"extra.css\" rel=\"stylesheet\"" + extraLink + ">";
    }
    html += QString::fromUtf8("</head><body><h1>Lap list Müller</h1><table>");
    for (int i = 1; i <= rows; ++i)
        html += QString("<tr><td>Row %1</td><td>00:%2.123</td></tr>").arg(i, 3, 10, QChar('0')).arg(i % 60);
    html += "</table></body></html>";
    const QString file = folder.Path() + "Reports/report.html";
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(html.toLatin1()); // the charset of the page: Latin-1 matches Windows-1252 here
    return file;
}

// The words of a name as a line may break it: at spaces and after hyphens.
QStringList NameWords(const QString& name) {
    QStringList words;
    for (const QString& part : name.split(' ', Qt::SkipEmptyParts)) {
        qsizetype from = 0;
        for (qsizetype hyphen = part.indexOf('-'); hyphen >= 0; hyphen = part.indexOf('-', from)) {
            words << part.mid(from, hyphen + 1 - from);
            from = hyphen + 1;
        }
        words << part.mid(from);
    }
    return words;
}

// How often the word stands whole in the text: not run on from a letter or digit before it, nor
// into one after it (a word that ends with its hyphen may go on: the name was not broken there).
qsizetype WholeWordCount(const QString& text, const QString& word) {
    const QString pattern = "(?<![\\p{L}\\p{N}])" + QRegularExpression::escape(word) +
                            (word.endsWith('-') ? QString() : QString("(?![\\p{L}\\p{N}])"));
    return text.count(QRegularExpression(pattern));
}

// A place where a heat report prints a name: the font of its cells and how many letters n one of
// its lines holds (found by printing 300 of them there), so its line is at least that many n wide
// and narrower than one more.
struct TNamePlace {
    QFont Font;
    int LineOfN = 0;
    QString After; // what the report writes after the name there

    double Width(const QString& text) const {
        static const QImage device = [] {
            QImage image(1, 1, QImage::Format_RGB32);
            image.setDotsPerMeterX(qRound(TGUI_ReportViewer::kLayoutDpi / 0.0254));
            image.setDotsPerMeterY(qRound(TGUI_ReportViewer::kLayoutDpi / 0.0254));
            return image;
        }();
        return QFontMetricsF(Font, &device).horizontalAdvance(text);
    }
    // The word (last: the name's last) surely fits a line, or surely not; a letter's width of slack.
    bool Fits(const QString& word, bool last) const {
        return Width(last ? word + After : word) <= LineOfN * Width("n") - 1;
    }
    bool Exceeds(const QString& word, bool last) const {
        return Width(last ? word + After : word) > (LineOfN + 1) * Width("n") + 1;
    }
    // Checks that a word wider than the line is broken where the line is full: its first piece
    // stands alone in the text and is as long as a line of this place can hold.
    void ExpectBrokenWhereTheLineIsFull(const QString& text, const QString& word) const {
        qsizetype shortest = 0, longest = 0;
        for (qsizetype n = 1; n < word.size(); ++n) {
            const double width = Width(word.left(n));
            if (width <= LineOfN * Width("n") - 1)
                shortest = n;
            if (width < (LineOfN + 1) * Width("n") + 1)
                longest = n;
        }
        bool found = false;
        for (qsizetype n = std::max<qsizetype>(shortest, 1); n <= longest && !found; ++n)
            found = WholeWordCount(text, word.left(n)) > 0;
        EXPECT_TRUE(found) << word.toStdString() << " is not broken after " << shortest << " to " << longest
                           << " letters";
    }
};

// The font of the report's table cells, at the size the shipped style sheet gives them.
QFont CellFont(bool bold) {
    QFont font;
    font.setFamilies({"Arial", "Helvetica", "Geneva", "Swiss", "SunSans-Regular"});
    font.setPointSizeF(9);
    font.setBold(bold);
    return font;
}

// The lengths of the runs of n that stand alone in the text.
QList<int> RunsOfN(const QString& text) {
    QList<int> runs;
    for (auto it = QRegularExpression("(?<![\\p{L}\\p{N}])n+(?![\\p{L}\\p{N}])").globalMatch(text); it.hasNext();)
        runs << int(it.next().capturedLength());
    return runs;
}

class ReportViewerTest : public ::testing::Test {
protected:
    ReportViewerTest() {
        auto footers = std::make_unique<TReport_FooterManager>();
        TReport_Footer* printed = footers->Add();
        printed->FieldName = "Printed #LEFT#";
        printed->FieldWidth = 40;
        FCore.SetFooterManager(std::move(footers));
    }
    QString Today() const { return QLocale::system().toString(FClock.Now().date(), QLocale::ShortFormat); }

    struct TPrintout {
        QStringList Pages;
        double Scale = 0;
    };
    // The heat's report as a race director prints it on A4, under the page header of the core
    // naming the track.
    TPrintout PrintHeat(const TReport_HeatInput& heat, const QString& track) {
        if (!FCore.RaceConfig())
            FCore.SetRaceConfig(std::make_unique<TCore_RaceConfig>());
        FCore.RaceConfig()->TrackName = track;
        FCore.SetCurrentSection(&FSection);
        TReport_ConfigManager templates;
        templates.LoadAll();
        TRace_ReportManager reports(&templates, FixtureText);
        const QString report = reports.CreateOnlineReport(heat, 0);
        TGUI_ReportViewer viewer;
        const QString pdf = FFolder.Path() + "heat.pdf";
        if (report == "-" || !viewer.LoadFile(report) || !PrintA4(viewer, pdf))
            return {};
        return {PdfPages(pdf), viewer.BodyScale()};
    }
    // The places of a heat report's names: the page header (as the track), the result table and
    // the lap grid's header.
    // FullGrid: a column of a lap grid of ten drivers whose names are all too long for it.
    struct TNamePlaces {
        TNamePlace Header, Result, Grid, FullGrid;
    };
    TNamePlaces NamePlaces() {
        TNamePlaces places{{CellFont(false), 0, {}},
                           {CellFont(false), 0, {}},
                           {CellFont(true), 0, QString(QChar::Nbsp)},
                           {CellFont(true), 0, QString(QChar::Nbsp)}};
        const QString line(300, 'n');
        TReport_HeatInput heat = FixtureHeat(6, 8);
        heat.Members[2].FullName = line;
        // The grid's lines are the narrowest and the most; the result table's are wider.
        const QList<int> runs = RunsOfN(PrintHeat(heat, "Outdoor track").Pages.join('\n'));
        QMap<int, int> counts;
        for (int run : runs)
            ++counts[run];
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(places.Grid.LineOfN))
                places.Grid.LineOfN = it.key();
        places.Result.LineOfN = runs.isEmpty() ? 0 : *std::max_element(runs.cbegin(), runs.cend());
        const QList<int> header = RunsOfN(PrintHeat(FixtureHeat(6, 8), line).Pages.value(0));
        places.Header.LineOfN = header.isEmpty() ? 0 : *std::max_element(header.cbegin(), header.cend());
        // Ten columns of 300 n share the grid alike; their lines are the shortest runs but the last.
        TReport_HeatInput full = FixtureHeat(10, 2);
        for (TReport_HeatDriver& driver : full.Members)
            driver.FullName = line;
        QMap<int, int> fullCounts;
        for (int run : RunsOfN(PrintHeat(full, "Outdoor track").Pages.join('\n')))
            ++fullCounts[run];
        for (auto it = fullCounts.cbegin(); it != fullCounts.cend(); ++it)
            if (it.value() > fullCounts.value(places.FullGrid.LineOfN))
                places.FullGrid.LineOfN = it.key();
        return places;
    }

    TFakeClock FClock{QDateTime(QDate(2026, 5, 17), QTime(9, 30))};
    TClockScope FScope{FClock};
    TTempProgramFolder FFolder{false};
    TKVX_Section FSection; // the race window's section: the page header names the track
    TCore FCore;
};

TEST_F(ReportViewerTest, EveryPdfPageCarriesHeaderFooterAndItsShareOfTheRows) {
    const QString report = WriteReport(FFolder, 150);
    TGUI_ReportViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(report));

    const QString pdf = FFolder.Path() + "out.pdf";
    int pages = 0;
    ASSERT_TRUE(PrintA4(viewer, pdf));
    pages = viewer.PageCount();
    EXPECT_EQ(viewer.BodyScale(), 1.0); // a page that fits is printed at its size
    const QStringList texts = PdfPages(pdf);
    ASSERT_GE(pages, 3);
    ASSERT_EQ(texts.size(), pages);

    int nextRow = 1;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& text = texts[p];
        EXPECT_TRUE(text.contains("Powered by Trexlin"));
        EXPECT_TRUE(text.contains(QString("Page %1").arg(p + 1)));
        EXPECT_FALSE(text.contains(QString("Page %1").arg(p + 2)));
        EXPECT_TRUE(text.contains("Printed " + Today()));
        EXPECT_FALSE(text.contains("#LEFT#") || text.contains("#RIGHT#"));
        // The rows continue where the last page stopped, none lost or repeated.
        const QRegularExpression row("Row (\\d{3})");
        auto it = row.globalMatch(text);
        int onPage = 0;
        while (it.hasNext()) {
            EXPECT_EQ(it.next().captured(1).toInt(), nextRow);
            ++nextRow;
            ++onPage;
        }
        EXPECT_GT(onPage, 0);
    }
    EXPECT_EQ(nextRow, 151);
    EXPECT_TRUE(texts.first().contains(QString::fromUtf8("Lap list Müller")));
}

// A heat of 25 drivers, each with 14 laps of which two were added by hand and last ten minutes:
// the lap grids of ten are wider than an A4 page with the default margins. The names are short,
// so the grids hold ten drivers each.
TReport_HeatInput WideHeat() {
    TReport_HeatInput in = FixtureHeat(0, 0);
    for (int d = 0; d < 25; ++d) {
        TReport_HeatDriver driver;
        driver.CarNumber = d + 1;
        driver.FullName = QString("Berg%1 Max").arg(d + 1);
        quint32 total = 0;
        for (int l = 0; l < 14; ++l) {
            // Unique lap times; the manual ones (laps 5 and 11) are minutes long, never the best.
            const bool manual = l == 4 || l == 10;
            const quint32 t = manual ? quint32(600000 + d * 1000 + l) : quint32(21000 + d * 100 + l);
            driver.LapList.append({t, manual, false});
            total += t;
        }
        driver.Laps = 14;
        driver.TotalMs = total;
        driver.BestMs = quint32(21000 + d * 100);
        driver.AverageMs = total / 14;
        in.Members.append(driver);
        in.DisplayOrder.append(d);
    }
    return in;
}

TEST_F(ReportViewerTest, WideHeatReportOfTwentyFiveDriversLosesNoLapTimeOnA4) {
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, FixtureText);
    const TReport_HeatInput heat = WideHeat();
    const QString report = reports.CreateOnlineReport(heat, 0);
    ASSERT_NE(report, "-");

    TGUI_ReportViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(report));
    const QString pdf = FFolder.Path() + "wide.pdf";
    ASSERT_TRUE(PrintA4(viewer, pdf));
    EXPECT_LT(viewer.BodyScale(), 1.0); // the case needs the scaling: the grids are wider than the page
    EXPECT_GT(viewer.BodyScale(), 0.5);

    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), viewer.PageCount());
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(pages[p].contains("Powered by Trexlin"));
        EXPECT_TRUE(pages[p].contains(QString("Page %1").arg(p + 1)));
    }
    const QString text = pages.join('\n');
    for (const TReport_HeatDriver& driver : heat.Members) {
        SCOPED_TRACE(driver.FullName.toStdString());
        EXPECT_TRUE(text.contains(QString("Nr. %1").arg(driver.CarNumber)));
        for (const TReport_HeatLap& lap : driver.LapList) {
            const QString time = TReport_Base::FormatLapTime(lap.TimeMs);
            EXPECT_TRUE(text.contains(lap.Manual ? "(" + time + ")" : time)) << time.toStdString();
        }
    }
}

// A heat of 25 drivers with 60 laps each (three lap grids that run over several pages), printed
// to PDF on A4 by the viewer; the text of each page.
QStringList PrintLongHeat(const TTempProgramFolder& folder, const TReport_HeatInput& heat) {
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, FixtureText);
    const QString report = reports.CreateOnlineReport(heat, 0);
    if (report == "-")
        return {};
    TGUI_ReportViewer viewer;
    if (!viewer.LoadFile(report))
        return {};
    const QString pdf = folder.Path() + "long.pdf";
    if (!PrintA4(viewer, pdf))
        return {};
    return PdfPages(pdf);
}

// Surnames too long for the column of any lap grid: the grids hold ten drivers each.
TReport_HeatInput LongHeat() {
    TReport_HeatInput in = FixtureHeat(25, 60);
    for (int d = 0; d < 25; ++d)
        in.Members[d].FullName = QString("Hoffmannsthalerbergen%1 Peter").arg(QChar('A' + d));
    return in;
}

struct TGridPages {
    int PagesWithRows = 0;
    int Rows = 0;
};

// Checks that every page's rows of a lap grid (a lap number, then a time) follow a grid header
// ("# Nr.") and that no page ends with a header; how many pages hold rows, and how many rows.
TGridPages ExpectEveryPageOfGridRowsUnderItsHeader(const QStringList& pages) {
    const QRegularExpression gridRow(R"(^\s*\d+\s+\(?\d[\d:]*\.\d{3}\)?\s)");
    int pagesWithRows = 0;
    int rowsSeen = 0;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList lines = pages[p].split('\n');
        int firstHeader = -1, lastHeader = -1, firstRow = -1, lastRow = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].contains("# Nr.")) {
                firstHeader = firstHeader < 0 ? i : firstHeader;
                lastHeader = i;
            } else if (gridRow.match(lines[i]).hasMatch()) {
                firstRow = firstRow < 0 ? i : firstRow;
                lastRow = i;
                ++rowsSeen;
            }
        }
        if (firstRow >= 0) {
            ++pagesWithRows;
            EXPECT_GE(firstHeader, 0) << "lap rows without their header";
            EXPECT_LT(firstHeader, firstRow) << "the page's lap rows start before a header";
        }
        if (lastHeader >= 0) {
            EXPECT_GT(lastRow, lastHeader) << "the page ends with a grid header";
        }
    }
    return {pagesWithRows, rowsSeen};
}

TEST_F(ReportViewerTest, EveryPageOfALapGridStartsWithItsHeaderAndNoHeaderEndsAPage) {
    const QStringList pages = PrintLongHeat(FFolder, LongHeat());
    ASSERT_GE(pages.size(), 4);
    const TGridPages seen = ExpectEveryPageOfGridRowsUnderItsHeader(pages);
    EXPECT_GE(seen.PagesWithRows, 3);
    EXPECT_GE(seen.Rows, 3 * 60); // every row of the three grids, the repeated headers aside
}

TEST_F(ReportViewerTest, LapListGridRepeatsItsHeaderOnEveryPage) {
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, FixtureText);
    reports.SetLapListSize(150, 2);
    TReport_LapListInput laps;
    laps.Transponder = "4711";
    laps.FullName = "Meier Hans";
    for (int i = 0; i < 300; ++i)
        laps.LapTimes.append(quint32(20000 + i * 7));
    const QString report = reports.CreateLapListReport(laps);
    ASSERT_NE(report, "-");

    TGUI_ReportViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(report));
    const QString pdf = FFolder.Path() + "laplist.pdf";
    ASSERT_TRUE(PrintA4(viewer, pdf));
    const QStringList pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), 3);
    const TGridPages seen = ExpectEveryPageOfGridRowsUnderItsHeader(pages);
    EXPECT_GE(seen.PagesWithRows, 3);
    EXPECT_EQ(seen.Rows, 150);
}

TEST_F(ReportViewerTest, DriverNamesInTheLapGridHeadersAreNotBrokenInsideAWord) {
    const TNamePlace grid = NamePlaces().FullGrid;
    ASSERT_GT(grid.LineOfN, 0);
    const TReport_HeatInput heat = LongHeat();
    const QStringList pages = PrintLongHeat(FFolder, heat);
    ASSERT_FALSE(pages.isEmpty());
    const QString text = pages.join('\n');
    for (int d = 0; d < heat.Members.size(); ++d) {
        const QStringList words = NameWords(heat.Members[d].FullName);
        for (qsizetype w = 0; w < words.size(); ++w) {
            const bool last = w + 1 == words.size();
            // The result table names each driver once; the grid header names him again, whole
            // where the word fits a full grid's column, else broken where its line is full. The
            // last grid holds five drivers, whose columns have the room of the empty ones too.
            if (grid.Fits(words[w], last)) {
                EXPECT_GE(WholeWordCount(text, words[w]), 2) << words[w].toStdString();
            } else {
                EXPECT_GE(WholeWordCount(text, words[w]), 1) << words[w].toStdString();
                if (grid.Exceeds(words[w], last) && d < 2 * TReport_Heat::kGridColumns)
                    grid.ExpectBrokenWhereTheLineIsFull(text, words[w]);
            }
        }
    }
}

// Every font-family list of the shipped report templates, style sheets and style sheet settings.
QStringList ShippedFontFamilies() {
    QStringList lists;
    const QRegularExpression css(R"(font-family\s*:\s*([^;}"]+))");
    const QRegularExpression ini(R"(^\s*FontFamiliy\s*=(.+)$)", QRegularExpression::MultilineOption);
    QDirIterator found(QUENDRA_DIST_DIR "/Template", {"*.css", "*.html", "*.htm"}, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList files;
    while (found.hasNext())
        files << found.next();
    files << QUENDRA_DIST_DIR "/Config/StyleSheets/StyleSheet.ini";
    for (const QString& file : files) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(in.readAll());
        for (auto it = (file.endsWith(".ini") ? ini : css).globalMatch(text); it.hasNext();)
            lists << it.next().captured(1).trimmed();
    }
    return lists;
}

TEST_F(ReportViewerTest, EveryFontTheReportPagesNameIsPrintedInAMetricCompatibleFont) {
    // A font a page names is set in one with its widths, so the page is laid out as designed; a
    // generic family takes the machine's default.
    const QMap<QString, QString> metricCompatible = {{"arial", "Liberation Sans"},
                                                     {"helvetica", "Liberation Sans"},
                                                     {"courier new", "Liberation Mono"},
                                                     {"times new roman", "Liberation Serif"}};
    const QStringList generic = {"sans-serif", "serif", "monospace"};
    const QStringList lists = ShippedFontFamilies();
    ASSERT_GE(lists.size(), 3);
    for (const QString& list : lists) {
        SCOPED_TRACE(list.toStdString());
        QStringList families;
        for (const QString& family : list.split(','))
            families << family.trimmed().remove('"').remove('\'');
        const QString first = families.first().toLower();
        if (generic.contains(first))
            continue;
        ASSERT_TRUE(metricCompatible.contains(first)) << "no metric-compatible font is installed for this one";
        QFont font;
        font.setFamilies(families);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), metricCompatible.value(first).toStdString());
    }
}

TEST_F(ReportViewerTest, TextReadBackFromAPdfReadsAsTypedInEveryFont) {
    // DejaVu joins "ff" and "fi" into ligatures; a no-break space may share the space's glyph.
    const QString typed = QString::fromUtf8("Hoffmannsthal official 1\u00A0234 Müller-Lüdenscheidt");
    for (const char* family :
         {"DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Liberation Serif", "Liberation Mono"}) {
        SCOPED_TRACE(family);
        const QString pdf = FFolder.Path() + "typed.pdf";
        {
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            QFont font(QString::fromLatin1(family));
            font.setPointSize(12);
            painter.setFont(font);
            ASSERT_EQ(QFontInfo(painter.font()).family().toStdString(), family);
            painter.drawText(QPointF(200, 400), typed);
        }
        const QStringList pages = PdfPages(pdf);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QString(typed).replace(QChar(0xA0), QChar(' ')))) << pages[0].toStdString();
    }
}

TEST_F(ReportViewerTest, RowsJoinedByASpanningCellAreNotCutApart) {
    // Pairs of rows joined by a cell of four paragraphs spanning both, and cells spanning columns; a
    // page may end between two pairs only.
    QString html = "<html><body><table>";
    for (int k = 1; k <= 150; ++k) {
        const QString joining =
            QString("<td rowspan=\"2\"><div>Pair %1</div><div>a</div><div>b</div><div>c</div></td>");
        html += "<tr>" + joining.arg(k) + QString("<td>Top %1</td><td>x</td></tr>").arg(k);
        html += k % 3 == 0 ? QString("<tr><td colspan=\"2\">Bottom %1</td></tr>").arg(k)
                           : QString("<tr><td>Bottom %1</td><td>y</td></tr>").arg(k);
    }
    html += "</table></body></html>";
    const QString file = WritePage(FFolder, "pairs.html", html);
    TGUI_ReportViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(file));
    const QString pdf = FFolder.Path() + "pairs.pdf";
    {
        QPdfWriter writer(pdf);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        ASSERT_TRUE(viewer.Print(writer, 1, 9999, {}));
    }
    const QStringList pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), 5);
    int pairsSeen = 0;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        auto it = QRegularExpression("Top (\\d+)\\b").globalMatch(pages[p]);
        while (it.hasNext()) {
            const QString k = it.next().captured(1);
            EXPECT_TRUE(pages[p].contains(QRegularExpression("Bottom " + k + "\\b"))) << "pair " << k.toStdString();
            ++pairsSeen;
        }
    }
    EXPECT_EQ(pairsSeen, 150);
}

TEST_F(ReportViewerTest, PageNumberStaysOnOneLineWhenTheFooterFieldsFillTheLine) {
    // Fields of 100 % together, with texts long enough to take all of it.
    struct Case {
        QList<int> widths;
    };
    const Case cases[] = {{{60, 40}}, {{100}}, {{30, 30, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widths.size());
        auto footers = std::make_unique<TReport_FooterManager>();
        for (int width : c.widths) {
            TReport_Footer* field = footers->Add();
            field->FieldName = "Spring Cup of the Hochrhein model car club, run on the outdoor track";
            field->FieldWidth = quint16(width);
        }
        FCore.SetFooterManager(std::move(footers));
        TGUI_ReportViewer viewer;
        ASSERT_TRUE(viewer.LoadFile(WriteReport(FFolder, 150)));
        const QString pdf = FFolder.Path() + "footer.pdf";
        {
            QPdfWriter writer(pdf);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            ASSERT_TRUE(viewer.Print(writer, 1, 9999, {}));
        }
        const QStringList pages = PdfPages(pdf);
        ASSERT_GE(pages.size(), 2);
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(pages[p].contains(QString("Page %1").arg(p + 1))) << pages[p].right(400).toStdString();
    }
}

TEST_F(ReportViewerTest, LandscapePaperAndMarginsChangeThePagination) {
    const QString report = WriteReport(FFolder, 150);
    TGUI_ReportViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(report));
    TGUI_ReportViewer::TPageSetup setup;
    viewer.SetPageSetup(setup);
    const int portrait = viewer.PageCount();
    setup.PaperPoints.transpose();
    viewer.SetPageSetup(setup);
    const int landscape = viewer.PageCount();
    setup.MarginTopCm = 8;
    setup.MarginBottomCm = 6;
    viewer.SetPageSetup(setup);
    const int narrow = viewer.PageCount();
    EXPECT_GT(landscape, portrait);
    EXPECT_GT(narrow, landscape);
}

TEST_F(ReportViewerTest, LinkedStyleSheetOfTheReportIsApplied) {
    // With or without a type, which decides whether the document's own import reads the link.
    for (const QString& link : {QString(), QStringLiteral(" type=\"text/css\"")}) {
        SCOPED_TRACE(link.toStdString());
        TGUI_ReportViewer plain;
        ASSERT_TRUE(plain.LoadFile(WriteReport(FFolder, 40)));
        TGUI_ReportViewer styled;
        ASSERT_TRUE(styled.LoadFile(WriteReport(FFolder, 40, "td { font-size: 40pt; }", link)));
        EXPECT_GT(styled.PageCount(), plain.PageCount());
    }
}

TEST_F(ReportViewerTest, PageEventStopsTheJobBetweenPages) {
    struct Case {
        int stopAt; // page number whose event answers stop (-1: never)
        bool completed;
        int printedPages;
        const char* events;
    };
    const Case cases[] = {
        {-1, true, 3, "0 1 2 3"},
        {0, false, 0, "0"},
        {2, false, 1, "0 1 2"},
    };
    const QString report = WriteReport(FFolder, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        TGUI_ReportViewer viewer;
        ASSERT_TRUE(viewer.LoadFile(report));
        const QString pdf = FFolder.Path() + QString("stop%1.pdf").arg(c.stopAt);
        QStringList events;
        bool completed = false;
        {
            QPdfWriter writer(pdf);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            completed = viewer.Print(writer, 1, 3, [&](int page) {
                events << QString::number(page);
                return page == c.stopAt;
            });
        }
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(events.join(' '), c.events);
        EXPECT_EQ(PdfPages(pdf).size(), c.printedPages);
    }
}

TEST_F(ReportViewerTest, MissingFileLeavesNoDocumentAndPrintsNothing) {
    TGUI_ReportViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(WriteReport(FFolder, 5)));
    EXPECT_FALSE(viewer.LoadFile(FFolder.Path() + "Reports/none.html"));
    EXPECT_FALSE(viewer.HasDocument());
    EXPECT_EQ(viewer.PageCount(), 0);
    EXPECT_TRUE(viewer.RecordPages().isEmpty());
}

} // namespace

namespace {

// The same page with an empty script in its body, which keeps the viewer from cutting it.
QString WriteWholePage(const TTempProgramFolder& folder, const QString& file) {
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    QString html = QString::fromUtf8(in.readAll());
    html.replace(QRegularExpression("(<body[^>]*>)", QRegularExpression::CaseInsensitiveOption),
                 "\\1<script></script>");
    return WritePage(folder, "whole-" + QFileInfo(file).fileName(), html);
}

// A page as recorded by the viewer, painted on white paper at twice the layout resolution into
// image (as large as that).
void PaintAtTwice(const QPicture& page, QImage& image) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(2, 2);
    painter.drawPicture(0, 0, page);
}

// Every page of the viewer painted at twice the layout resolution.
std::vector<QImage> PageImages(TGUI_ReportViewer& viewer) {
    std::vector<QImage> images;
    for (const QPicture& picture : viewer.RecordPages()) {
        QImage image(viewer.PaperSize().toSize() * 2, QImage::Format_RGB32);
        PaintAtTwice(picture, image);
        images.push_back(image);
    }
    return images;
}

// A page of its own making: sections (with margins or without), each a table with a header row
// and a note below, then a second table after a line break; long enough to be cut several times.
QString SectionPage(const QString& bodyExtra = {}, bool margins = false) {
    QString html = QString("<html><head><style>.sec { margin-top: %1px; margin-bottom: %2px; } "
                           "td { padding: 2px 4px; }</style></head><body><div class=\"page\">")
                       .arg(margins ? 9 : 0)
                       .arg(margins ? 5 : 0) +
                   "<h1>Sections</h1><div class=\"info\" style=\"margin: 7px 0 3px 0\">Info line</div>" + bodyExtra;
    for (int s = 1; s <= 6; ++s) {
        html += "<div class=\"sec\">\n<table width=\"100%\" border=\"1\" cellspacing=\"0\">"
                "<thead><tr><td>Section</td><td>Lap</td><td>Time</td></tr></thead>";
        for (int r = 1; r <= 70; ++r)
            html += QString("<tr><td>S%1</td><td>%2</td><td>00:%3.456</td></tr>")
                        .arg(s)
                        .arg(r)
                        .arg(r % 60, 2, 10, QChar('0'));
        html += QString("</table>\n<br>Note %1\n<table width=\"100%\"><tr><td>Below %1</td></tr>").arg(s);
        for (int r = 1; r <= 60; ++r)
            html += QString("<tr><td>Below %1 row %2 with a few more words</td></tr>").arg(s).arg(r);
        html += "</table><br>\n</div>\n";
    }
    html += "<div class=\"credit\" style=\"margin-top: 14px\">Credit line</div></div></body></html>";
    return html;
}

} // namespace

TEST_F(ReportViewerTest, PageReadInPartsPrintsExactlyAsTheWholePage) {
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, FixtureText);
    struct Case {
        const char* name;
        QString file;
        bool cut; // printed from parts (else the cut page was read whole after all)
    };
    const Case cases[] = {
        {"long heat", reports.CreateOnlineReport(LongHeat(), 0), true}, // grids that run over pages, scaled
        {"wide heat", reports.CreateOnlineReport(WideHeat(), 0), true}, // laid out again wider
        {"sections", WritePage(FFolder, "sections.html", SectionPage()), true},
        // A margin between two parts would be placed otherwise in a part of its own.
        {"sections with margins", WritePage(FFolder, "margins.html", SectionPage({}, true)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.file, "-");
        TGUI_ReportViewer parts;
        ASSERT_TRUE(parts.LoadFile(c.file));
        TGUI_ReportViewer whole;
        ASSERT_TRUE(whole.LoadFile(WriteWholePage(FFolder, c.file)));
        EXPECT_GT(parts.PartCount(), 1); // as read
        EXPECT_EQ(whole.PartCount(), 1);
        ASSERT_EQ(parts.PageCount(), whole.PageCount());
        EXPECT_EQ(parts.PartCount() > 1, c.cut); // as laid out
        EXPECT_GT(parts.PageCount(), 1);
        EXPECT_EQ(parts.BodyScale(), whole.BodyScale());
        // Page by page, in two images painted over and over: one of each for every page would
        // be fresh memory to clear each time.
        const QList<QPicture> expected = whole.RecordPages();
        const QList<QPicture> printed = parts.RecordPages();
        ASSERT_EQ(printed.size(), expected.size());
        QImage expectedImage(whole.PaperSize().toSize() * 2, QImage::Format_RGB32);
        QImage printedImage(parts.PaperSize().toSize() * 2, QImage::Format_RGB32);
        for (qsizetype p = 0; p < printed.size(); ++p) {
            PaintAtTwice(expected[p], expectedImage);
            PaintAtTwice(printed[p], printedImage);
            EXPECT_TRUE(printedImage == expectedImage) << "page " << p + 1 << " differs";
        }
    }
}

TEST_F(ReportViewerTest, PageIsCutOnlyBetweenWholeTopLevelParts) {
    QString inOneTable = "<html><body><table><tr><td>";
    for (int s = 1; s <= 6; ++s) {
        inOneTable += "<div><table width=\"100%\">";
        for (int r = 1; r <= 120; ++r)
            inOneTable += QString("<tr><td>S%1 row %2</td><td>00:12.345</td></tr>").arg(s).arg(r);
        inOneTable += "</table><br>Note</div>";
    }
    inOneTable += "</td></tr></table></body></html>";
    QString unclosed = SectionPage();
    unclosed.replace("<div class=\"credit\"", "<div><div class=\"credit\"");
    QString openComment = SectionPage();
    openComment.replace("<div class=\"credit\"", "<!-- <div class=\"credit\"");
    struct Case {
        const char* name;
        QString html;
        bool cut;
    };
    const Case cases[] = {
        {"sections", SectionPage(), true},
        {"comment in the body", SectionPage("<!-- <table> <div> -->"), true},
        {"short page",
         "<html><body><div><table><tr><td>a</td></tr></table><br>x<table><tr><td>b</td></tr>"
         "</table></div></body></html>",
         false},
        {"everything inside one table", inOneTable, false},
        {"script in the body", SectionPage("<script>var t = '<div>';</script>"), false},
        {"style sheet in the body", SectionPage("<style>td { color: red; }</style>"), false},
        {"div left open", unclosed, false},
        {"comment left open", openComment, false},
        {"no body", QString(SectionPage()).remove(QRegularExpression("</?body>")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGUI_ReportViewer viewer;
        ASSERT_TRUE(viewer.LoadFile(WritePage(FFolder, "case.html", c.html)));
        EXPECT_EQ(viewer.PartCount() > 1, c.cut) << viewer.PartCount();
        EXPECT_GT(viewer.PageCount(), 0);
    }
}

TEST_F(ReportViewerTest, PagesPaintAfterTheProgramsOtherWorkerThreadsEnded) {
    // Worker threads that end take their font data with them; a page laid out in parts is painted
    // long after its layout, so its parts must not have been laid out on such threads.
    QThreadPool* shared = QThreadPool::globalInstance();
    const int expiry = shared->expiryTimeout();
    shared->setExpiryTimeout(1);
    TGUI_ReportViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(WritePage(FFolder, "sections.html", SectionPage())));
    ASSERT_GT(viewer.PartCount(), 1);
    const int pages = viewer.PageCount();
    shared->waitForDone();
    QThread::msleep(200);
    EXPECT_EQ(shared->activeThreadCount(), 0);
    const QList<QPicture> pictures = viewer.RecordPages();
    shared->setExpiryTimeout(expiry);
    EXPECT_EQ(pictures.size(), pages);
}

TEST_F(ReportViewerTest, LayoutFinishesAloneWhenThePoolHasNoThreadFree) {
    // Every thread of the pool waits for a release that comes only after the layout: a viewer
    // that waited for helpers that cannot start would never finish.
    QThreadPool* pool = &TGUI_ReportViewer::LayoutPool();
    const int threads = pool->maxThreadCount();
    QSemaphore release;
    QSemaphore started;
    for (int t = 0; t < threads; ++t)
        pool->start([&] {
            started.release();
            release.acquire();
        });
    // Also when an assertion ends the test early.
    auto releaseAll = qScopeGuard([&] {
        release.release(threads);
        pool->waitForDone();
    });
    started.acquire(threads);
    const QString file = WritePage(FFolder, "sections.html", SectionPage());
    int pages = 0;
    {
        TGUI_ReportViewer viewer;
        ASSERT_TRUE(viewer.LoadFile(file));
        EXPECT_GT(viewer.PartCount(), 1);
        pages = viewer.PageCount();
    }
    releaseAll.dismiss();
    release.release(threads);
    pool->waitForDone();
    TGUI_ReportViewer again;
    ASSERT_TRUE(again.LoadFile(file));
    EXPECT_EQ(again.PageCount(), pages);
}

namespace {

// The print header shows the logo of the images folder. A logo whose link leads out of the
// program folder is never read: its pixels do not reach the page. One whose link stays inside
// is shown.
TEST_F(ReportViewerTest, PrintHeaderLogoLinkedOutOfTheProgramFolderIsNeverRead) {
    QTemporaryDir outside;
    QImage green(129, 49, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(outside.filePath("green.png"), "PNG"));
    ASSERT_TRUE(green.save(FFolder.File("Template/Layout/Images/green.png"), "PNG"));
    const QString logo = FFolder.File("Template/Layout/Images/logo.gif");
    struct Case {
        const char* name;
        QString target;
        bool shown;
    };
    const Case cases[] = {{"link out", outside.filePath("green.png"), false}, {"link inside", "green.png", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(logo);
        ASSERT_TRUE(QFile::link(c.target, logo));
        TGUI_ReportViewer viewer;
        ASSERT_TRUE(viewer.LoadFile(WriteReport(FFolder, 5)));
        const std::vector<QImage> pages = PageImages(viewer);
        ASSERT_FALSE(pages.empty());
        int greenPixels = 0;
        for (int y = 0; y < pages[0].height() / 3; ++y)
            for (int x = 0; x < pages[0].width(); ++x)
                greenPixels += pages[0].pixelColor(x, y) == QColor(0, 255, 0);
        EXPECT_EQ(greenPixels > 1000, c.shown) << greenPixels;
    }
}

} // namespace

TEST_F(ReportViewerTest, OverlongWordBreaksInsideItsCellAndThePageKeepsItsScale) {
    // 300 characters without a space, as a track name or a driver's name may be typed.
    const QString word = QString("Modellrennstrecke").repeated(18).left(300);
    struct Case {
        const char* Field;
        std::function<void(TReport_HeatInput&)> Put;
    };
    const Case cases[] = {
        {"track name", [&](TReport_HeatInput& in) { in.Page.TrackName = word; }},
        {"driver name", [&](TReport_HeatInput& in) { in.Members[2].FullName = word; }},
    };
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, FixtureText);
    TGUI_ReportViewer plain;
    ASSERT_TRUE(plain.LoadFile(reports.CreateOnlineReport(FixtureHeat(6, 8), 0)));
    const double plainScale = plain.BodyScale();
    ASSERT_GT(plainScale, 0.99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        TReport_HeatInput heat = FixtureHeat(6, 8);
        c.Put(heat);
        const QString report = reports.CreateOnlineReport(heat, 0);
        ASSERT_NE(report, "-");

        TGUI_ReportViewer viewer;
        // The page header names the track as the core's does: a label cell and a value cell.
        viewer.SetHeaderSource([&] {
            return "<html><body><table width=\"100%\"><tr><td width=\"100\">Track</td><td>" + word +
                   "</td></tr></table><br></body></html>";
        });
        ASSERT_TRUE(viewer.LoadFile(report));
        EXPECT_EQ(viewer.BodyScale(), plainScale); // the same page without the long word

        // Nothing is painted past the printable width, neither by the header nor by the body.
        const std::vector<QImage> pages = PageImages(viewer);
        ASSERT_FALSE(pages.empty());
        const int edge = int(2 * (viewer.PaperSize().width() - viewer.PageSetup().MarginRightCm / 2.54 * 96)) + 4;
        for (size_t p = 0; p < pages.size(); ++p) {
            int inked = 0;
            for (int y = 0; y < pages[p].height(); ++y)
                for (int x = edge; x < pages[p].width(); ++x)
                    inked += qGray(pages[p].pixel(x, y)) < 200;
            EXPECT_EQ(inked, 0) << "page " << p + 1;
        }

        // The word is printed whole, over as many lines as it needs.
        const QString pdf = FFolder.Path() + "overlong.pdf";
        ASSERT_TRUE(PrintA4(viewer, pdf));
        // The text of the cells beside the word's lines stands between its pieces: left out.
        QString text;
        for (const QString& token : PdfPages(pdf).join('\n').split(QRegularExpression("[\\s\\x{200B}]+")))
            if (!token.isEmpty() && word.contains(token))
                text += token;
        EXPECT_GE(text.count(word), 2); // in the page header and in the report
    }
}

// Names of 25 to 62 characters, with spaces, hyphens or neither.
const char* const kLongNames[] = {
    "von Wolfeschlegelsteinhausen-Bergerdorff Maximilian Alexander",
    "Fernández de Córdoba María José",
    "Wolfeschlegelsteinhausen-Bergerdorff",
    "Anna-Katharina Oberhuber-Lindenthal",
    "Leutheusser-Schnarrenberger Sabine",
    "Schmidt-Rottluff Karl Ole",
    "Hohenzollernsigmaringenbachtal",                // 30 letters
    "Hohenzollernsigmaringenbachtals",               // 31
    "Wolfeschlegelsteinhausenbergerdorffmaximilian", // 45
    "Ana Sol de la Paz y Ruiz Lopez Mateo Diaz Luz Eva Rios Cano",
};

// Every word of each name stands whole in each place where it fits that place's line, and is
// broken where the line is full where it does not; the page keeps the scale it has with short
// names.
TEST_F(ReportViewerTest, EveryWordOfANameThatFitsItsColumnStandsWholeAndThePageKeepsItsScale) {
    const TNamePlaces places = NamePlaces();
    ASSERT_GT(places.Grid.LineOfN, 0);
    ASSERT_GT(places.Result.LineOfN, places.Grid.LineOfN);
    ASSERT_GT(places.Header.LineOfN, places.Result.LineOfN);
    const TPrintout plain = PrintHeat(FixtureHeat(6, 8), "Outdoor track");
    ASSERT_GT(plain.Scale, 0.99);
    for (const char* name : kLongNames) {
        const QString full = QString::fromUtf8(name);
        SCOPED_TRACE(name);
        TReport_HeatInput heat = FixtureHeat(6, 8);
        heat.Members[2].FullName = full;
        const TPrintout printed = PrintHeat(heat, full);
        ASSERT_FALSE(printed.Pages.isEmpty());
        EXPECT_EQ(printed.Scale, plain.Scale);
        const QString text = printed.Pages.join('\n');
        const QStringList words = NameWords(full);
        for (qsizetype w = 0; w < words.size(); ++w) {
            const QString& word = words[w];
            const bool last = w + 1 == words.size();
            // The page header stands on every page.
            const qsizetype headers = printed.Pages.size();
            qsizetype least = headers * places.Header.Fits(word, last);
            qsizetype most = headers * !places.Header.Exceeds(word, last);
            for (const TNamePlace* place : {&places.Result, &places.Grid}) {
                least += place->Fits(word, last);
                most += !place->Exceeds(word, last);
            }
            for (const TNamePlace* place : {&places.Header, &places.Result, &places.Grid})
                if (place->Exceeds(word, last))
                    place->ExpectBrokenWhereTheLineIsFull(text, word);
            const qsizetype whole = WholeWordCount(text, word);
            EXPECT_GE(whole, least) << word.toStdString() << "\n" << text.toStdString();
            EXPECT_LE(whole, most) << word.toStdString() << "\n" << text.toStdString();
        }
    }
}

// A heat of 25 drivers with long names prints at the scale it has with short names, every word
// whole where it fits its column.
TEST_F(ReportViewerTest, TwentyFiveDriversWithLongNamesPrintAtTheScaleOfShortNames) {
    const TNamePlaces places = NamePlaces();
    ASSERT_GT(places.FullGrid.LineOfN, 0);
    TReport_HeatInput heat = FixtureHeat(25, 14);
    // With the report's fonts (Liberation Sans) the page prints at its size; with DejaVu alone it
    // is a little smaller already. Long names never make it smaller.
    const TPrintout plain = PrintHeat(heat, "Outdoor track");
    ASSERT_GT(plain.Scale, 0.9);
    QMap<QString, int> least;
    for (int d = 0; d < heat.Members.size(); ++d) {
        heat.Members[d].FullName = QString::fromUtf8(kLongNames[d % std::size(kLongNames)]);
        const QStringList words = NameWords(heat.Members[d].FullName);
        for (qsizetype w = 0; w < words.size(); ++w)
            least[words[w]] += places.Result.Fits(words[w], w + 1 == words.size()) +
                               places.FullGrid.Fits(words[w], w + 1 == words.size());
    }
    const TPrintout printed = PrintHeat(heat, "Outdoor track");
    ASSERT_FALSE(printed.Pages.isEmpty());
    EXPECT_EQ(printed.Scale, plain.Scale);
    const QString text = printed.Pages.join('\n');
    for (auto it = least.cbegin(); it != least.cend(); ++it)
        EXPECT_GE(WholeWordCount(text, it.key()), it.value()) << it.key().toStdString();
}

namespace {
// Surnames of six to twelve letters, as a race day has them.
const char* const kEverydayNames[] = {
    "Schmidt Hans",       "Wagner Peter",     "Hoffmann Klaus", "Zimmermann Jan",
    "Gillicuddy Padraig", "Hohenstaufen Eva", "Lindqvist Ola",
};
} // namespace

// The lap grid of a heat of drivers with everyday surnames names every driver whole, as the result
// table does, at the scale of the page with short names: the grid's empty columns and the room
// its set widths hold beyond the times give way to the names.
TEST_F(ReportViewerTest, EverydaySurnamesStandWholeInTheLapGridAtTheFullScale) {
    const TPrintout plain = PrintHeat(FixtureHeat(int(std::size(kEverydayNames)), 8), "Outdoor track");
    ASSERT_GT(plain.Scale, 0.99);
    TReport_HeatInput heat = FixtureHeat(int(std::size(kEverydayNames)), 8);
    for (int d = 0; d < heat.Members.size(); ++d)
        heat.Members[d].FullName = QString::fromUtf8(kEverydayNames[d]);
    const TPrintout printed = PrintHeat(heat, "Outdoor track");
    ASSERT_FALSE(printed.Pages.isEmpty());
    EXPECT_EQ(printed.Scale, plain.Scale);
    const QString text = printed.Pages.join('\n');
    for (const char* name : kEverydayNames)
        for (const QString& word : NameWords(QString::fromUtf8(name)))
            EXPECT_EQ(WholeWordCount(text, word), 2) << word.toStdString() << "\n" << text.toStdString();
}

// A name of one word of 34 to 43 letters stands whole in the result table, whose columns of set
// widths give it the room their contents leave, and the page keeps its scale.
TEST_F(ReportViewerTest, OneWordNamesOfUpToFortyThreeLettersStandWholeInTheResultTable) {
    const TPrintout plain = PrintHeat(FixtureHeat(6, 8), "Outdoor track");
    ASSERT_GT(plain.Scale, 0.99);
    const char* const names[] = {
        "Hohenzollernsigmaringenbachtalheim",          // 34 letters
        "Wolfeschlegelsteinhausenbergerdorff",         // 35
        "Wolfeschlegelsteinhausenbergerdorffmaximil",  // 42
        "Wolfeschlegelsteinhausenbergerdorffmaximili", // 43
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TReport_HeatInput heat = FixtureHeat(6, 8);
        heat.Members[2].FullName = QString::fromLatin1(name);
        const TPrintout printed = PrintHeat(heat, "Outdoor track");
        ASSERT_FALSE(printed.Pages.isEmpty());
        EXPECT_EQ(printed.Scale, plain.Scale);
        EXPECT_GE(WholeWordCount(printed.Pages.join('\n'), name), 1);
    }
}

// A heat of 7 to 25 drivers with surnames of twelve letters names every driver whole in the lap
// grid as in the result table, on A4 at the page's full scale.
TEST_F(ReportViewerTest, HeatsOfTwelveLetterSurnamesStandWholeInTheLapGridAtTheFullScale) {
    for (const int drivers : {7, 10, 12, 25}) {
        SCOPED_TRACE(drivers);
        const TPrintout plain = PrintHeat(FixtureHeat(drivers, 8), "Outdoor track");
        ASSERT_GT(plain.Scale, 0.99);
        TReport_HeatInput heat = FixtureHeat(drivers, 8);
        QStringList names;
        for (int d = 0; d < drivers; ++d) {
            names << QString::fromUtf8(kTwelveLetterNames[d % std::size(kTwelveLetterNames)]);
            heat.Members[d].FullName = names.last();
        }
        const TPrintout printed = PrintHeat(heat, "Outdoor track");
        ASSERT_FALSE(printed.Pages.isEmpty());
        EXPECT_EQ(printed.Scale, plain.Scale);
        const QString text = printed.Pages.join('\n');
        for (const QString& name : names)
            for (const QString& word : NameWords(name))
                EXPECT_EQ(WholeWordCount(text, word), 2 * names.count(name)) << word.toStdString() << "\n"
                                                                             << text.toStdString();
    }
}

// The report builder counts with the letter widths of Arial Bold; the printed page sets the grid's
// headers in Liberation Sans Bold, whose letters are as wide.
TEST_F(ReportViewerTest, LetterWidthsTheReportBuilderCountsWithAreThoseOfThePrintedHeaderFont) {
    QFont font = CellFont(true);
    font.setPixelSize(1000);
    font.setHintingPreference(QFont::PreferNoHinting);
    ASSERT_EQ(QFontInfo(font).family().toStdString(), "Liberation Sans");
    const QFontMetricsF metrics(font);
    QString letters;
    for (char16_t c = 32; c < 127; ++c)
        letters += QChar(c);
    for (char16_t c = 0xA0; c <= 0xFF; ++c)
        if (QChar(c).isLetter() || c == 0xA0)
            letters += QChar(c);
    letters += QString::fromUtf8("ĄąĆćČčĎďĐđĘęĚěĞğĦħİıĽľŁłŃńŇňŐőŒœŘřŚśŞşŠšŢţŤťŮůŰűŸŹźŻżŽž");
    for (const QChar c : letters)
        EXPECT_NEAR(TReport_TextWidth::BoldMilliEm(c), metrics.horizontalAdvance(c), 1.0)
            << QString(c).toStdString() << " U+" << std::hex << int(c.unicode());
    // A name as a whole: no pair of its letters is set closer than their widths.
    for (const char* name : kTwelveLetterNames) {
        const QString text = QString::fromUtf8(name);
        EXPECT_GE(TReport_TextWidth::BoldMilliEm(text), metrics.horizontalAdvance(text) - 1.0) << name;
    }
}

// The lap grids are counted for the page the report prints on: the report page's margins and
// orientation and the style sheet's header font. Every word of an ordinary name stands whole in
// the lap grid as in the result table, at the scale of the same page with short names; a word of
// 40 letters beside them takes no room they need.
TEST_F(ReportViewerTest, LapGridNamesStandWholeOnThePageTheReportIsPrintedOn) {
    const QString overlong = "Wolfeschlegelsteinhausenbergerdorffmaxim"; // 40 letters
    const auto raceDay = [](int d) { return QString::fromUtf8(kRaceDayNames[d % std::size(kRaceDayNames)]); };
    // Ten drivers, one of them with a word of 40 letters: the others' names fill a grid of ten
    // all but exactly.
    const char* const beside[] = {"Hoffmann Max",       "Schmidt Jan",  "Schwarzkopf Max", "Warmuth Wilhelm",
                                  "Hoffmann Sebastian", "Hoffmann Tim", "Bauer Hans",      nullptr,
                                  "Wojciechow Max",     "Lindqvist Max"};
    const auto besideLong = [&](int d) { return beside[d % 10] ? QString(beside[d % 10]) : overlong; };
    struct Case {
        const char* what;
        double marginLeftCm, marginRightCm;
        bool landscape;
        int headerFontPt;
        int drivers;
        std::function<QString(int)> name; // of the driver at an index
        int grids;                        // how many lap grids the heat has; 0 any
    };
    const Case cases[] = {
        {"left margin 30 mm", 3.0, 0.5, false, 9, 25, raceDay, 0},
        {"margins 25 mm", 2.5, 2.5, false, 9, 25, raceDay, 0},
        // Ten twelve-letter surnames stand side by side on landscape paper.
        {"landscape", 1.0, 0.5, true, 9, 10, [](int d) { return QString::fromUtf8(kTwelveLetterNames[d]); }, 1},
        {"12 pt header font", 1.0, 0.5, false, 12, 25, raceDay, 0},
        {"11 pt header font, twelve letters", 1.0, 0.5, false, 11, 12,
         [](int d) { return QString::fromUtf8(kTwelveLetterNames[d % 10]); }, 0},
        {"beside 40 letters", 1.0, 0.5, false, 9, 10, besideLong, 0},
        {"beside 40 letters, 25 drivers", 1.0, 0.5, false, 9, 25, besideLong, 0},
    };
    TReport_ConfigManager* templates = nullptr;
    {
        auto catalogue = std::make_unique<TReport_ConfigManager>();
        catalogue->LoadAll();
        templates = catalogue.get();
        FCore.SetReportConfigManager(std::move(catalogue));
    }
    FCore.SetRaceConfig(std::make_unique<TCore_RaceConfig>());
    FCore.SetCurrentSection(&FSection);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The report editor's page and the style sheet editor's header font, as saved there.
        TApp_Config config;
        config.SetMarginLeft(c.marginLeftCm);
        config.SetMarginRight(c.marginRightCm);
        config.SetLandscape(c.landscape);
        FCore.SetAppConfig(&config);
        auto styles = std::make_unique<TCore_StyleSheetManager>();
        for (int i = 0; i < styles->Count(); ++i)
            if (styles->Item(i)->ClassName == "tableheader") {
                styles->Item(i)->FontSize = c.headerFontPt;
                ASSERT_TRUE(styles->Save(*styles->Item(i)));
            }
        ASSERT_TRUE(styles->ExportCss());
        FCore.SetStyleSheetManager(std::move(styles));
        const auto print = [&](const TReport_HeatInput& heat, QString* html) -> TPrintout {
            TRace_ReportManager reports(templates, FixtureText);
            reports.TakeCoreSettings();
            const QString report = reports.CreateOnlineReport(heat, 0);
            TGUI_ReportViewer viewer;
            if (report == "-" || !viewer.LoadFile(report))
                return {};
            viewer.SetMargins(config);
            const QString pdf = FFolder.Path() + "director.pdf";
            if (!PrintA4(viewer, pdf, c.landscape))
                return {};
            QFile file(report);
            if (html && file.open(QIODevice::ReadOnly))
                *html = QString::fromLatin1(file.readAll());
            return {PdfPages(pdf), viewer.BodyScale()};
        };
        const TPrintout plain = print(FixtureHeat(c.drivers, 8), nullptr);
        ASSERT_GT(plain.Scale, 0.99);
        TReport_HeatInput heat = FixtureHeat(c.drivers, 8);
        for (int d = 0; d < c.drivers; ++d)
            heat.Members[d].FullName = c.name(d);
        QString html;
        const TPrintout printed = print(heat, &html);
        ASSERT_FALSE(printed.Pages.isEmpty());
        EXPECT_EQ(printed.Scale, plain.Scale);
        if (c.grids > 0) {
            EXPECT_EQ(html.count("# Nr.&nbsp;"), c.grids);
        }
        const QString text = printed.Pages.join('\n');
        QMap<QString, int> drivers; // of each word
        for (const TReport_HeatDriver& driver : heat.Members)
            for (const QString& word : NameWords(driver.FullName))
                ++drivers[word];
        for (auto it = drivers.cbegin(); it != drivers.cend(); ++it) {
            if (it.key() == overlong) {
                EXPECT_GE(WholeWordCount(text, it.key()), it.value()) << it.key().toStdString();
            } else {
                EXPECT_EQ(WholeWordCount(text, it.key()), 2 * it.value()) << it.key().toStdString() << "\n"
                                                                          << text.toStdString();
            }
        }
    }
    FCore.SetAppConfig(nullptr);
}
