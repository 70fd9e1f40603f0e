#include "GUI_ReportLineBreaks.h"

#include "GUI_ReportViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

constexpr QChar kZeroWidthSpace(0x200B);

// The report's cell styles as the shipped style sheet and page template give them.
QString Styles() {
    QFile css(QStringLiteral(QUENDRA_DIST_DIR "/Template/Layout/CSS/kvx.css"));
    css.open(QIODevice::ReadOnly);
    return QString::fromLatin1(css.readAll()) +
           "table { border-collapse: collapse; } td { padding: 3px 5px; white-space: normal; }"
           " td[width] { white-space: nowrap; } td.tableheader[width=\"56\"] { white-space: normal; }";
}

// A document laid out as the viewer lays out a report: 96 units per inch.
struct TLaidOut {
    QImage Device{1, 1, QImage::Format_RGB32};
    QTextDocument Doc;
    explicit TLaidOut(const QString& body, double width) {
        const int dotsPerMeter = qRound(TGUI_ReportViewer::kLayoutDpi / 0.0254);
        Device.setDotsPerMeterX(dotsPerMeter);
        Device.setDotsPerMeterY(dotsPerMeter);
        Doc.documentLayout()->setPaintDevice(&Device);
        Doc.setDocumentMargin(0);
        Doc.setHtml("<html><head><style>" + Styles() + "</style></head><body>" + body + "</body></html>");
        TGUI_ReportLineBreaks::Fit(Doc, width);
    }
    double Width() { return Doc.documentLayout()->documentSize().width(); }
    // The text of each laid-out line, zero-width spaces left out.
    QStringList Lines() const {
        QStringList lines;
        for (QTextBlock block = Doc.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i)
                lines << block.text()
                             .mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength())
                             .remove(kZeroWidthSpace)
                             .trimmed();
        }
        return lines;
    }
    // Whether the word stands whole on one line.
    bool Whole(const QString& word) const {
        const QRegularExpression whole("(?<![\\p{L}\\p{N}])" + QRegularExpression::escape(word) + "(?![\\p{L}\\p{N}])");
        for (const QString& line : Lines())
            if (line.contains(whole))
                return true;
        return false;
    }
    // The lines that hold a piece of the word and nothing else of it.
    QStringList Pieces(const QString& word) const {
        QStringList pieces;
        for (const QString& line : Lines())
            for (const QString& token : line.split(QRegularExpression("[\\s\\x{00A0}]+"), Qt::SkipEmptyParts))
                if (word.contains(token) && token != word && token.size() > 1)
                    pieces << token;
        return pieces;
    }
};

// A lap grid as the heat report writes it: ten driver columns of 56 units, the empty ones too.
QString LapGrid(const QStringList& names) {
    QString html = "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><thead><tr>"
                   "<td class=\"tableheader\" width=\"40\" align=\"right\"># Nr.&nbsp;</td>";
    for (int c = 0; c < 10; ++c)
        html += c < names.size() ? QString("<td class=\"tableheader\" width=\"56\" align=\"right\">Nr.&nbsp;%1&nbsp;"
                                           "<br>%2&nbsp;</td>")
                                       .arg(c + 1)
                                       .arg(names[c])
                                 : QString("<td class=\"tableheader\" width=\"56\" align=\"right\">&nbsp;</td>");
    html += "</tr></thead>";
    for (int r = 0; r < 3; ++r) {
        html += QString("<tr><td class=\"tabledata1\" width=\"40\" align=\"right\">%1&nbsp;</td>").arg(r + 1);
        for (int c = 0; c < 10; ++c)
            html += c < names.size() ? QString("<td class=\"tabledata1\" width=\"56\" align=\"right\">"
                                               "1:%1.%2&nbsp;</td>")
                                           .arg(20 + c)
                                           .arg(100 + r)
                                     : QString("<td class=\"tabledata1\" width=\"56\" align=\"right\">&nbsp;</td>");
        html += "</tr>";
    }
    return html + "</table>";
}

} // namespace

// A heat's lap grid of names that fit the page once the empty and the wider-set columns give up
// the room their contents leave: every word stands whole and the grid fits its width.
TEST(ReportLineBreaksTest, LapGridNamesStandWholeWhenThePageHoldsThem) {
    const QStringList names = {"Schmidt Hans",   "Wagner Peter",       "Hoffmann Klaus",
                               "Zimmermann Jan", "Gillicuddy Padraig", "Hohenstaufen Eva"};
    TLaidOut page(LapGrid(names), 650);
    EXPECT_LE(page.Width(), 650 + TGUI_ReportLineBreaks::kPlay);
    for (const QString& name : names)
        for (const QString& word : name.split(' '))
            EXPECT_TRUE(page.Whole(word)) << word.toStdString() << "\n" << page.Lines().join('\n').toStdString();
    EXPECT_FALSE(page.Doc.toPlainText().contains(kZeroWidthSpace));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < names.size(); ++c)
            EXPECT_TRUE(page.Lines().contains(QString("1:%1.%2").arg(20 + c).arg(100 + r)));
}

// Where the page cannot hold every name of the grid, only the word that cannot fit breaks, where
// its line is full: the other columns keep what their names need, a ten-letter one too, and give
// the rest to it. The times are never broken.
TEST(ReportLineBreaksTest, OnlyTheWordThatCannotFitItsColumnBreaksInside) {
    const QString longest = "Wolfeschlegelsteinhausenbergerdorff";
    const QStringList names = {"Schmidt Hans",   "Wagner Peter", longest + " Karl", "Meier Eva", "Voss Kai",
                               "Zimmermann Jan", "Lindner Ole",  "Kurz Max",        "Huber Leo", "Roth Ida"};
    TLaidOut page(LapGrid(names), 760);
    EXPECT_LE(page.Width(), 760 + TGUI_ReportLineBreaks::kPlay);
    EXPECT_FALSE(page.Whole(longest));
    EXPECT_GE(page.Pieces(longest).size(), 2);
    for (const QString& name : names)
        for (const QString& word : name.split(' '))
            if (word != longest) {
                EXPECT_TRUE(page.Whole(word)) << word.toStdString() << "\n" << page.Lines().join('\n').toStdString();
            }
    for (int c = 0; c < names.size(); ++c)
        EXPECT_TRUE(page.Lines().contains(QString("1:%1.100").arg(20 + c))) << c;
}

struct TBreakCase {
    const char* Name;
    const char* Body; // %1: the word
    const char* Word;
    double Width;
    bool Whole;
};

// One word in a result table's name column beside columns of set widths, in a paragraph, and in
// a table of set widths alone: whole where the width its column can have holds it, else broken
// where its line is full; the document never grows wider than its width.
TEST(ReportLineBreaksTest, AWordBreaksInsideOnlyWhereItsColumnCannotHoldIt) {
    // The columns of the shipped heat result template: set widths but for the name.
    const char* const resultTable =
        "<table width=\"100%\"><tr><td class=\"tableheader\" width=\"36\">Pos.</td>"
        "<td class=\"tableheader\" width=\"36\">No.</td><td class=\"tableheader\">Name</td>"
        "<td class=\"tableheader\" width=\"44\">Laps</td><td class=\"tableheader\" width=\"96\">Total time</td>"
        "<td class=\"tableheader\" width=\"80\">Best lap</td><td class=\"tableheader\" width=\"80\">Average</td>"
        "<td class=\"tableheader\" width=\"60\">Corr.</td></tr>"
        "<tr><td class=\"tabledata1\" width=\"36\">1</td><td class=\"tabledata1\" width=\"36\">7</td>"
        "<td class=\"tabledata1\">%1 Anna</td><td class=\"tabledata1\" width=\"44\">14</td>"
        "<td class=\"tabledata1\" width=\"96\">00:05:01.123</td><td class=\"tabledata1\" width=\"80\">20.123</td>"
        "<td class=\"tabledata1\" width=\"80\">21.456</td><td class=\"tabledata1\" width=\"60\">&nbsp;</td></tr>"
        "</table>";
    const TBreakCase cases[] = {
        {"result table, 34 letters", resultTable, "Hohenzollernsigmaringenbachtalheim", 650, true},
        {"result table, 43 letters", resultTable, "Wolfeschlegelsteinhausenbergerdorffmaximil", 650, true},
        {"result table, 136 letters", resultTable, "Modellrennstrecke", 650, false},
        {"paragraph", "<p class=\"tabledata\">Track %1 indoor</p>", "Modellrennstrecke", 300, false},
    };
    for (const TBreakCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QString word = QString::fromLatin1(c.Word);
        if (!c.Whole)
            word = word.repeated(8);
        TLaidOut page(QString::fromLatin1(c.Body).arg(word), c.Width);
        EXPECT_LE(page.Width(), c.Width + TGUI_ReportLineBreaks::kPlay);
        EXPECT_EQ(page.Whole(word), c.Whole) << page.Lines().join('\n').toStdString();
        if (!c.Whole) {
            // Between its first and its last line the word fills every line: the pieces there are
            // as long as each other.
            const QStringList pieces = page.Pieces(word);
            ASSERT_GE(pieces.size(), 3) << page.Lines().join('\n').toStdString();
            for (qsizetype i = 2; i + 1 < pieces.size(); ++i)
                EXPECT_NEAR(pieces[i].size(), pieces[1].size(), 2) << pieces.join('|').toStdString();
        }
        for (const char* kept : {"Anna", "00:05:01.123", "Track", "indoor"})
            if (QString::fromLatin1(c.Body).contains(QLatin1String(kept))) {
                EXPECT_TRUE(page.Whole(kept)) << kept;
            }
    }
}

namespace {

// The document's width, then each laid-out line with where it breaks: "|" a zero-width space the
// document was given, "_" a no-break space.
QString LinesOf(TLaidOut& page) {
    QStringList lines{QString::number(page.Width())};
    for (QTextBlock block = page.Doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i)
            lines << block.text()
                         .mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength())
                         .replace(kZeroWidthSpace, '|')
                         .replace(QChar::Nbsp, '_')
                         .trimmed();
    }
    return lines.join(" / ");
}

} // namespace

// Names with hyphens and words too long for their column, in a lap grid, a result table and a
// paragraph, at widths that hold them or not: every line laid out, as the fitting has always
// given it.
TEST(ReportLineBreaksTest, LongAndHyphenatedNamesBreakWhereTheyAlwaysBroke) {
    const QString longest = "Wolfeschlegelsteinhausenbergerdorff";
    const QString resultRow = "<table width=\"100%\"><tr><td class=\"tabledata1\" width=\"36\">1</td>"
                              "<td class=\"tabledata1\">%1</td><td class=\"tabledata1\" width=\"96\">00:05:01.123</td>"
                              "<td class=\"tabledata1\" width=\"80\">20.123</td></tr></table>";
    const QStringList hyphenated = {"Hohenzollern-Sigmaringen Karl-Theodor", "Meier-Luedenscheid Eva-Maria",
                                    longest + "-" + longest, "Kurz Max"};
    struct TCase {
        const char* Name;
        QString Body;
        double Width;
        const char* Lines;
    };
    const TCase cases[] = {
        {"grid of hyphenated names, wide", LapGrid(hyphenated), 760,
         "760 /  / #_Nr._ / Nr._1_ / Hohenzollern- / Sigmaringen Karl- / Theodor_ / Nr._2_ / Meier- / Luedenscheid "
         "Eva- / Maria_ / Nr._3_ / Wolfeschlegelsteinhausenbergerdorff- / Wolfeschlegelsteinhausenbergerdorff_ / "
         "Nr._4_ / Kurz Max_ / _ / _ / _ / _ / _ / _ / 1_ / 1:20.100_ / 1:21.100_ / 1:22.100_ / 1:23.100_ / _ / _ / _ "
         "/ _ / _ / _ / 2_ / 1:20.101_ / 1:21.101_ / 1:22.101_ / 1:23.101_ / _ / _ / _ / _ / _ / _ / 3_ / 1:20.102_ / "
         "1:21.102_ / 1:22.102_ / 1:23.102_ / _ / _ / _ / _ / _ / _ / "},
        {"grid of hyphenated names, narrow", LapGrid(hyphenated), 420,
         "420 /  / #_Nr._ / Nr._1_ / H|o|h|e|n|z|o|l|l| / e|r|n|-S|i|g|m|a| / r|i|n|g|e|n / Karl- / Theodor_ / Nr._2_ "
         "/ Meier-L|u|e| / d|e|n|s|c|h|e|i|d / Eva- / Maria_ / Nr._3_ / W|o|l|f|e|s|c|h|l| / e|g|e|l|s|t|e|i|n| / "
         "h|a|u|s|e|n|b|e| / r|g|e|r|d|o|r|f|f|- / W|o|l|f|e|s|c|h|l| / e|g|e|l|s|t|e|i|n| / h|a|u|s|e|n|b|e| / "
         "r|g|e|r|d|o|r|f|f|_ / Nr._4_ / Kurz / Max_ / _ / _ / _ / _ / _ / _ / 1_ / 1:20.100_ / 1:21.100_ / 1:22.100_ "
         "/ 1:23.100_ / _ / _ / _ / _ / _ / _ / 2_ / 1:20.101_ / 1:21.101_ / 1:22.101_ / 1:23.101_ / _ / _ / _ / _ / _ "
         "/ _ / 3_ / 1:20.102_ / 1:21.102_ / 1:22.102_ / 1:23.102_ / _ / _ / _ / _ / _ / _ / "},
        {"grid with one overlong word", LapGrid({"Schmidt Hans", longest + " Karl", "Meier Eva", "Voss Kai"}), 500,
         "500 /  / #_Nr._ / Nr._1_ / Schmidt / Hans_ / Nr._2_ / W|o|l|f|e|s|c|h|l|e|g|e|l|s|t|e|i|n|h|a|u|s|e|n| / "
         "b|e|r|g|e|r|d|o|r|f|f Karl_ / Nr._3_ / Meier / Eva_ / Nr._4_ / Voss / Kai_ / _ / _ / _ / _ / _ / _ / 1_ / "
         "1:20.100_ / 1:21.100_ / 1:22.100_ / 1:23.100_ / _ / _ / _ / _ / _ / _ / 2_ / 1:20.101_ / 1:21.101_ / "
         "1:22.101_ / 1:23.101_ / _ / _ / _ / _ / _ / _ / 3_ / 1:20.102_ / 1:21.102_ / 1:22.102_ / 1:23.102_ / _ / _ / "
         "_ / _ / _ / _ / "},
        {"result row, hyphenated", resultRow.arg("Modell-rennstrecke-Hohen-zollern-sigmaringen Karl-Heinz"), 300,
         "300 /  / 1 / Modell- / rennstrecke- / Hohen- / zollern- / sigmaringen / Karl-Heinz / 00:05:01.123 / 20.123 "
         "/ "},
        {"result row, overlong", resultRow.arg(longest.repeated(3) + " Anna-Lena"), 420,
         "420 /  / 1 / W|o|l|f|e|s|c|h|l|e|g|e|l|s|t|e|i|n|h|a|u|s|e|n|b|e|r|g|e|r|d|o|r|f|f|W|o|l|f|e|s|c| / "
         "h|l|e|g|e|l|s|t|e|i|n|h|a|u|s|e|n|b|e|r|g|e|r|d|o|r|f|f|W|o|l|f|e|s|c|h|l|e|g|e|l|s|t| / "
         "e|i|n|h|a|u|s|e|n|b|e|r|g|e|r|d|o|r|f|f Anna-Lena / 00:05:01.123 / 20.123 / "},
        {"paragraph", "<p class=\"tabledata\">Track " + longest.repeated(2) + "-Ring in-door</p>", 260,
         "260 / Track W|o|l|f|e|s|c|h|l|e|g|e|l|s|t|e|i|n|h|a|u|s|e|n|b|e|r|g|e|r|d|o|r|f|f|W|o|l| / "
         "f|e|s|c|h|l|e|g|e|l|s|t|e|i|n|h|a|u|s|e|n|b|e|r|g|e|r|d|o|r|f|f|-Ring in-door"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLaidOut page(c.Body, c.Width);
        EXPECT_EQ(LinesOf(page).toStdString(), c.Lines);
    }
}
