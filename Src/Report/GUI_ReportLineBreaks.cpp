#include "GUI_ReportLineBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

constexpr QChar kZeroWidthSpace(0x200B);
// Laid-out widths are rounded to the pixel: a width within this of another counts as equal.
constexpr double kPlay = TGUI_ReportLineBreaks::kPlay;
// A table of many columns that spans its place comes out up to a few units wider or narrower
// than the place, as the layout rounds each column.
constexpr double kRounding = 8;
// An opened word gets break chances in every piece wider than its line less this, so that the
// layout's own measure of a piece never exceeds the line where this one does not.
constexpr double kOpenMargin = 1.0;

// Widths of a block's text on one line, in layout units. The metrics of each character format
// are looked up once.
class TTextWidths {
public:
    explicit TTextWidths(const QTextDocument& doc)
        : FBase(doc.defaultFont()), FDevice(doc.documentLayout()->paintDevice()) {}

    // Reads the block's runs of one format.
    void SetBlock(const QTextBlock& block) {
        FText = block.text();
        FRuns.clear();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                FRuns.push_back({fragment.position() - block.position(), fragment.length(), &Metrics(fragment)});
        }
    }
    const QString& Text() const { return FText; }
    // The width of the block's text from..to (positions in the block).
    double Width(qsizetype from, qsizetype to) const {
        double width = 0;
        for (const TRun& run : FRuns) {
            const qsizetype a = std::max(from, run.Start);
            const qsizetype b = std::min(to, run.Start + run.Length);
            if (a < b)
                width += run.Metrics->horizontalAdvance(FText.mid(a, b - a));
        }
        return width;
    }
    // The widest letter of the block: the narrowest its text can be when every word may break.
    double WidestLetter() const {
        double widest = 0;
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, FText);
        qsizetype from = 0;
        for (qsizetype at = letters.toNextBoundary(); at > 0; at = letters.toNextBoundary()) {
            widest = std::max(widest, Width(from, at));
            from = at;
        }
        return widest;
    }

private:
    struct TRun {
        qsizetype Start, Length;
        const QFontMetricsF* Metrics;
    };
    const QFontMetricsF& Metrics(const QTextFragment& fragment) {
        const int format = fragment.charFormatIndex();
        auto found = FMetrics.find(format);
        if (found == FMetrics.end()) {
            const QFont font = fragment.charFormat().font().resolve(FBase);
            found = FDevice ? FMetrics.emplace(format, QFontMetricsF(font, FDevice)).first
                            : FMetrics.emplace(format, QFontMetricsF(font)).first;
        }
        return found->second;
    }
    QFont FBase;
    QPaintDevice* FDevice;
    std::unordered_map<int, QFontMetricsF> FMetrics;
    QString FText;
    std::vector<TRun> FRuns;
};

// The places in the block, ascending, where every word of it wider than widest gets a zero-width
// space between each two of its letters, so that it breaks where its line is full.
std::vector<qsizetype> WordBreaks(const QTextBlock& block, TTextWidths& widths, double widest) {
    widths.SetBlock(block);
    const QString& text = widths.Text();
    std::vector<qsizetype> inserts; // ascending
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = lines.toNextBoundary();
        if (end <= start)
            end = text.size();
        qsizetype last = end; // the word without the spaces after it
        while (last > start && text[last - 1].isSpace() && text[last - 1] != QChar::Nbsp)
            --last;
        if (last > start && widths.Width(start, last) > widest) {
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
            letters.setPosition(start);
            for (qsizetype at = letters.toNextBoundary(); at > 0 && at < last; at = letters.toNextBoundary())
                inserts.push_back(at);
        }
        start = end;
    }
    return inserts;
}

// Words of blocks to open: each block with its breaks (WordBreaks).
using TOpenings = std::vector<std::pair<QTextBlock, std::vector<qsizetype>>>;

// Holds the document's layout back while it changes: a document without a page size lays nothing
// out. On the way out it is laid out again, whole, at its width: a table changed alone would start
// from the width its last layout gave it, which was too wide when the change is to make it fit.
class TLayoutHeld {
public:
    explicit TLayoutHeld(QTextDocument& doc) : FDoc(doc), FPageSize(doc.pageSize()) { FDoc.setPageSize(QSizeF(0, 0)); }
    ~TLayoutHeld() { FDoc.setPageSize(FPageSize); }
    TLayoutHeld(const TLayoutHeld&) = delete;
    TLayoutHeld& operator=(const TLayoutHeld&) = delete;

private:
    QTextDocument& FDoc;
    QSizeF FPageSize;
};

// Inserts the zero-width spaces of the openings. The blocks' other characters and their formats
// stay as they are.
void Open(QTextDocument& doc, const TOpenings& openings) {
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (const auto& [block, inserts] : openings) {
        // From the end, so that the positions in front stay valid.
        for (auto at = inserts.rbegin(); at != inserts.rend(); ++at) {
            cursor.setPosition(block.position() + int(*at));
            cursor.insertText(QString(kZeroWidthSpace));
        }
    }
    cursor.endEditBlock();
}

double DocumentWidth(const QTextDocument& doc) {
    return doc.documentLayout()->documentSize().width();
}

double Margins(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return format.leftMargin() + format.rightMargin();
}

// The width the block's lines were laid out in; 0 without lines.
double LineWidth(const QTextBlock& block) {
    const QTextLayout* layout = block.layout();
    double width = 0;
    for (int i = 0; layout && i < layout->lineCount(); ++i)
        width = std::max(width, layout->lineAt(i).width());
    return width;
}

// The width the block needs with its words whole, as the layout counts it.
double Minimum(const QTextBlock& block) {
    return std::ceil(block.layout()->minimumWidth());
}

bool HasLines(const QTextBlock& block) {
    return block.layout() && block.layout()->lineCount() > 0;
}

// Paragraphs of the document's own flow (not in a table) with a word wider than their line: the
// word breaks where the line is full. Whether any was opened.
bool OpenOverlongParagraphs(QTextDocument& doc) {
    TTextWidths widths(doc);
    const QTextFrameFormat root = doc.rootFrame()->frameFormat();
    const double flow = doc.textWidth() - root.leftMargin() - root.rightMargin() - 2 * (root.padding() + root.border());
    TOpenings openings;
    for (QTextBlock block = doc.lastBlock(); block.isValid(); block = block.previous()) {
        if (!HasLines(block) || block.blockFormat().nonBreakableLines())
            continue;
        const double line = flow - Margins(block);
        if (Minimum(block) <= line + kPlay || QTextCursor(block).currentFrame() != doc.rootFrame())
            continue;
        std::vector<qsizetype> inserts = WordBreaks(block, widths, line - kOpenMargin);
        if (!inserts.empty())
            openings.emplace_back(block, std::move(inserts));
    }
    if (openings.empty())
        return false;
    const TLayoutHeld held(doc);
    Open(doc, openings);
    return true;
}

void CollectTables(QTextFrame* frame, std::vector<QTextTable*>& tables) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.push_back(table);
        CollectTables(child, tables);
    }
}

// One column of a table as laid out, in content units (a cell's width less its padding).
struct TColumn {
    double Content = 0; // the width its cells' lines were laid out in
    double Need = 0;    // with every word whole
    double Floor = 0;   // with every word that may break opened
    double Padding = 0; // the widest left and right padding of its cells
    bool Known = false; // a cell of this column alone has laid-out lines
    bool Rigid = false; // a cell holds a table or frame of its own: the column keeps its width
};

// The cells of the table that lie in one column, each once, with the blocks that belong to the cell
// itself (not to a table inside it).
template <typename TVisit> void ForEachColumnCell(const QTextTable& table, int column, TVisit visit) {
    int previous = -1;
    for (int r = 0; r < table.rows(); ++r) {
        const QTextTableCell cell = table.cellAt(r, column);
        if (!cell.isValid() || cell.columnSpan() > 1 || cell.firstPosition() == previous)
            continue;
        previous = cell.firstPosition();
        std::vector<QTextBlock> blocks;
        bool rigid = false;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            if (it.currentFrame())
                rigid = true;
            else if (it.currentBlock().isValid())
                blocks.push_back(it.currentBlock());
        }
        visit(cell, blocks, rigid);
    }
}

std::vector<TColumn> MeasureColumns(const QTextTable& table, TTextWidths* widths) {
    std::vector<TColumn> columns(size_t(table.columns()));
    for (int c = 0; c < table.columns(); ++c) {
        TColumn& column = columns[size_t(c)];
        ForEachColumnCell(table, c, [&](const QTextTableCell& cell, const std::vector<QTextBlock>& blocks, bool rigid) {
            column.Rigid = column.Rigid || rigid;
            const QTextTableCellFormat format = cell.format().toTableCellFormat();
            const double padding = table.format().cellPadding();
            column.Padding = std::max(
                column.Padding,
                (format.hasProperty(QTextFormat::TableCellLeftPadding) ? format.leftPadding() : padding) +
                    (format.hasProperty(QTextFormat::TableCellRightPadding) ? format.rightPadding() : padding));
            for (const QTextBlock& block : blocks) {
                if (!HasLines(block))
                    continue;
                const double margins = Margins(block);
                column.Known = true;
                column.Content = std::max(column.Content, LineWidth(block) + margins);
                if (!widths)
                    continue;
                const double need = Minimum(block) + margins;
                column.Need = std::max(column.Need, need);
                if (block.blockFormat().nonBreakableLines()) {
                    column.Floor = std::max(column.Floor, need);
                } else {
                    widths->SetBlock(block);
                    column.Floor = std::max(column.Floor, std::ceil(widths->WidestLetter()) + margins);
                }
            }
        });
        if (column.Rigid)
            column.Need = column.Floor = column.Content;
        column.Floor = std::min(column.Floor, column.Need);
    }
    return columns;
}

double ContentSum(const std::vector<TColumn>& columns) {
    double sum = 0;
    for (const TColumn& column : columns)
        sum += column.Content;
    return sum;
}

bool AllKnown(const std::vector<TColumn>& columns) {
    return std::all_of(columns.begin(), columns.end(), [](const TColumn& c) { return c.Known; });
}

// The width each column gets of budget: its need while the needs fit; else the columns whose words
// may break are cut down to one level, each no further than its floor, so that the narrow ones keep
// every word whole.
std::vector<double> Share(const std::vector<TColumn>& columns, double budget) {
    std::vector<double> shares;
    double needs = 0;
    double highest = 0;
    for (const TColumn& column : columns) {
        needs += column.Need;
        highest = std::max(highest, column.Need);
    }
    const auto at = [&](double level) {
        std::vector<double> widths;
        for (const TColumn& column : columns)
            widths.push_back(std::clamp(level, column.Floor, column.Need));
        return widths;
    };
    if (needs <= budget)
        return at(highest);
    double low = 0, high = highest;
    for (int i = 0; i < 40; ++i) {
        const double level = (low + high) / 2;
        double total = 0;
        for (double width : at(level))
            total += width;
        (total <= budget ? low : high) = level;
    }
    return at(low);
}

// Fits a table that is wider than its place, the sum of its columns' widths where it spans it. While
// their contents fit, the columns lose their set widths and keep what their contents need, sharing
// the rest. Else each column gets its share at a set width, and the words wider than their column's
// share are opened. The table's new format goes to refits, its words to open to openings; whether a
// word is to be opened or a width changes.
bool FitTable(QTextTable& table, const std::vector<TColumn>& columns, double place, TTextWidths& widths,
              std::vector<std::pair<QTextTable*, QTextTableFormat>>& refits, TOpenings& openings) {
    // The columns' share leaves room for the rounding of the table's layout.
    const std::vector<double> shares = Share(columns, place - kRounding / 2);
    bool capped = false;
    double paddings = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        capped = capped || (!columns[c].Rigid && shares[c] < columns[c].Need - kPlay);
        paddings += columns[c].Padding;
    }
    // A share in percent of the columns' widths with their paddings, as the layout counts them.
    QList<QTextLength> constraints;
    for (size_t c = 0; c < columns.size(); ++c)
        constraints << (capped ? QTextLength(QTextLength::PercentageLength,
                                             100 * (shares[c] + columns[c].Padding) / (place + paddings))
                               : QTextLength(QTextLength::VariableLength, 0));
    QTextTableFormat format = table.format();
    bool changed = format.columnWidthConstraints() != constraints;
    if (changed) {
        format.setColumnWidthConstraints(constraints);
        refits.emplace_back(&table, format);
    }
    for (int c = 0; capped && c < table.columns(); ++c) {
        const double share = shares[size_t(c)];
        if (columns[size_t(c)].Rigid || share >= columns[size_t(c)].Need - kPlay)
            continue;
        ForEachColumnCell(table, c, [&](const QTextTableCell&, const std::vector<QTextBlock>& blocks, bool) {
            for (const QTextBlock& block : blocks) {
                if (!HasLines(block) || block.blockFormat().nonBreakableLines())
                    continue;
                const double margins = Margins(block);
                if (Minimum(block) + margins <= share + kPlay)
                    continue;
                std::vector<qsizetype> inserts = WordBreaks(block, widths, share - margins - kOpenMargin);
                if (!inserts.empty()) {
                    openings.emplace_back(block, std::move(inserts));
                    changed = true;
                }
            }
        });
    }
    return changed;
}

} // namespace

void TGUI_ReportLineBreaks::Fit(QTextDocument& doc, double width) {
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    doc.setTextWidth(width);
    if (DocumentWidth(doc) > width + kPlay)
        OpenOverlongWords(doc, width);
    // What the rounding added is taken off the text width.
    for (int i = 0; i < 3; ++i) {
        const double over = DocumentWidth(doc) - width;
        if (over <= 0 || over > kRounding)
            break;
        doc.setTextWidth(doc.textWidth() - std::ceil(over));
    }
}

void TGUI_ReportLineBreaks::OpenOverlongWords(QTextDocument& doc, double width) {
    if (OpenOverlongParagraphs(doc) && DocumentWidth(doc) <= width + kPlay)
        return;
    std::vector<QTextTable*> tables;
    CollectTables(doc.rootFrame(), tables);
    if (tables.empty())
        return;

    // What each table may take: laid out with every column free and every word breakable, a table
    // spans its place, and its columns' widths add up to that, give or take the rounding.
    // The formats and the wrap mode change with the layout held, so that the document is laid out
    // once for all of them, not once more for each table.
    const QTextOption option = doc.defaultTextOption();
    std::vector<QTextTableFormat> formats;
    {
        const TLayoutHeld held(doc);
        for (QTextTable* table : tables) {
            formats.push_back(table->format());
            QTextTableFormat format = formats.back();
            format.setColumnWidthConstraints(
                QList<QTextLength>(table->columns(), QTextLength(QTextLength::VariableLength, 0)));
            table->setFormat(format);
        }
        QTextOption anywhere = option;
        anywhere.setWrapMode(QTextOption::WrapAnywhere);
        doc.setDefaultTextOption(anywhere);
    }
    DocumentWidth(doc);
    std::vector<double> places;
    for (const QTextTable* table : tables) {
        const std::vector<TColumn> free = MeasureColumns(*table, nullptr);
        places.push_back(AllKnown(free) ? ContentSum(free) : -1);
    }
    {
        const TLayoutHeld held(doc);
        for (size_t t = 0; t < tables.size(); ++t)
            tables[t]->setFormat(formats[t]);
        doc.setDefaultTextOption(option);
    }

    // The tables wider than that give way, until the document fits or nothing is left to give; a
    // second round catches what the first one's measures missed.
    TTextWidths widths(doc);
    for (int round = 0; round < 3 && DocumentWidth(doc) > width + kPlay; ++round) {
        // Every table is measured as laid out before any of them changes.
        std::vector<std::pair<QTextTable*, QTextTableFormat>> refits;
        TOpenings openings;
        bool changed = false;
        for (size_t t = 0; t < tables.size(); ++t) {
            const std::vector<TColumn> laidOut = MeasureColumns(*tables[t], nullptr);
            if (places[t] < 0 || !AllKnown(laidOut) || ContentSum(laidOut) <= places[t] + kPlay)
                continue;
            const std::vector<TColumn> columns = MeasureColumns(*tables[t], &widths);
            if (std::all_of(columns.begin(), columns.end(), [](const TColumn& c) { return c.Rigid; }))
                continue;
            changed |= FitTable(*tables[t], columns, places[t], widths, refits, openings);
        }
        if (!changed)
            break;
        const TLayoutHeld held(doc);
        for (const auto& [table, format] : refits)
            table->setFormat(format);
        Open(doc, openings);
    }
}
