#include "GUI_ReportViewer.h"

#include "App_Config.h"
#include "Core.h"
#include "Platform_CodePage.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A device that only answers metrics: documents are laid out at the same resolution whatever
// screen or printer they end on.
QImage& LayoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(TGUI_ReportViewer::kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

void PrepareDocument(QTextDocument& doc) {
    doc.documentLayout()->setPaintDevice(&LayoutDevice());
    doc.setDocumentMargin(0);
    // Lines break between words only: a word wider than its cell widens the cell (and the page
    // is scaled down) instead of being cut, so a driver's name in a narrow grid header stays whole.
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
}

// The page's text in the charset its meta tag names (Windows-1252 when it names none).
QString DecodePage(const QByteArray& bytes) {
    static const QRegularExpression charsetTag(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_.:-]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(2048));
    const QString charset = charsetTag.match(head).captured(1).toLower();
    if (charset.isEmpty() || charset == QLatin1String("windows-1252") || charset == QLatin1String("cp1252"))
        return TCodePage::Decode(bytes);
    if (charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1"))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return TCodePage::Decode(bytes);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? TCodePage::Decode(bytes) : text;
}

// The style sheets that the page links, for the document's default style sheet. The document's
// own HTML import reads only links typed exactly "text/css" (report pages may leave the type
// out), and reads them as UTF-8: a typed sheet is handed to the import as a resource decoded here
// instead, so that it is read once and its rules are matched once per element, not twice.
QString LinkedStyleSheets(QTextDocument& doc, const QString& html, const QUrl& base) {
    static const QRegularExpression linkTag(QStringLiteral("<link\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression relAttr(QStringLiteral("\\brel\\s*=\\s*\"?stylesheet"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hrefAttr(QStringLiteral("\\bhref\\s*=\\s*\"([^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression typeAttr(QStringLiteral("\\b[Tt][Yy][Pp][Ee]\\s*=\\s*\"text/css\""));
    QString css;
    auto links = linkTag.globalMatch(html);
    while (links.hasNext()) {
        const QString tag = links.next().captured(0);
        const QString href = hrefAttr.match(tag).captured(1);
        if (href.isEmpty() || !relAttr.match(tag).hasMatch())
            continue;
        const QUrl url = base.resolved(QUrl(href));
        QFile file(url.toLocalFile());
        const QString sheet = file.open(QIODevice::ReadOnly) ? TCodePage::Decode(file.readAll()) : QString();
        if (typeAttr.match(tag).hasMatch())
            doc.addResource(QTextDocument::StyleSheetResource, url, sheet);
        else if (!sheet.isEmpty())
            css += sheet + '\n';
    }
    return css;
}

void SetHtml(QTextDocument& doc, const QString& html, const QUrl& base) {
    doc.setBaseUrl(base);
    doc.setDefaultStyleSheet(LinkedStyleSheets(doc, html, base));
    // No layout while the HTML is read: the caller sets the width and lays out once.
    doc.setPageSize(QSizeF(0, 0));
    doc.setHtml(html);
}

} // namespace

TGUI_ReportViewer::TGUI_ReportViewer() {
    PrepareDocument(FBody);
    PrepareDocument(FHeaderDoc);
    PrepareDocument(FFooterDoc);
}

TGUI_ReportViewer::~TGUI_ReportViewer() = default;

bool TGUI_ReportViewer::LoadFile(const QString& fileName) {
    Clear();
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    LoadHtml(DecodePage(file.readAll()), QFileInfo(fileName).absolutePath());
    FFileName = fileName;
    return true;
}

void TGUI_ReportViewer::LoadHtml(const QString& html, const QString& baseFolder) {
    Clear();
    QString folder = baseFolder;
    if (!folder.endsWith('/'))
        folder += '/';
    SetHtml(FBody, html, QUrl::fromLocalFile(folder));
    FLoaded = true;
}

void TGUI_ReportViewer::Clear() {
    FBody.clear();
    FFileName.clear();
    FLoaded = false;
    FLaidOut = false;
    FPageCount = 0;
}

void TGUI_ReportViewer::SetPageSetup(const TPageSetup& setup) {
    if (setup == FSetup)
        return;
    FSetup = setup;
    FLaidOut = false;
}

void TGUI_ReportViewer::SetMargins(const TApp_Config& config) {
    TPageSetup setup = FSetup;
    setup.MarginLeftCm = config.GetMarginLeft();
    setup.MarginRightCm = config.GetMarginRight();
    setup.MarginTopCm = config.GetMarginTop();
    setup.MarginBottomCm = config.GetMarginBottom();
    SetPageSetup(setup);
}

QSizeF TGUI_ReportViewer::DefaultPaperPoints(bool landscape) {
    QPageSize size = QPrinterInfo::defaultPrinter().defaultPageSize();
    if (!size.isValid())
        size = QPageSize(QPageSize::A4);
    QSizeF points = size.sizePoints();
    if (landscape)
        points.transpose();
    return points;
}

QSizeF TGUI_ReportViewer::PaperSize() const {
    return FSetup.PaperPoints * (kLayoutDpi / 72.0);
}

QString TGUI_ReportViewer::HeaderHtml() const {
    if (FHeader)
        return FHeader();
    return Core ? Core->PrintHtmlHeader() : QString();
}

QString TGUI_ReportViewer::FooterHtml(int pageNumber) const {
    if (FFooter)
        return FFooter(pageNumber);
    return Core ? Core->PrintHtmlFooter(pageNumber) : QString();
}

void TGUI_ReportViewer::LayoutFooter(int pageNumber) {
    SetHtml(FFooterDoc, FooterHtml(pageNumber), FBody.baseUrl());
    FFooterDoc.setTextWidth(PaperSize().width() - Px(FSetup.MarginLeftCm) - Px(FSetup.MarginRightCm));
}

void TGUI_ReportViewer::Layout() {
    if (FLaidOut)
        return;
    FLaidOut = true;
    FPageCount = 0;
    FPages.clear();
    FBodyScale = 1;
    if (!FLoaded)
        return;
    const QSizeF paper = PaperSize();
    const double width = qMax(10.0, paper.width() - Px(FSetup.MarginLeftCm) - Px(FSetup.MarginRightCm));
    SetHtml(FHeaderDoc, HeaderHtml(), FBody.baseUrl());
    FHeaderDoc.setTextWidth(width);
    FHeaderHeight = FHeaderDoc.isEmpty() ? 0 : FHeaderDoc.size().height();
    LayoutFooter(1);
    FFooterHeight = FFooterDoc.isEmpty() ? 0 : FFooterDoc.size().height();
    // Header and footer never squeeze the body below a quarter of the paper.
    const double free = paper.height() - Px(FSetup.MarginTopCm) - Px(FSetup.MarginBottomCm);
    FBodyHeight = qMax(free - FHeaderHeight - FFooterHeight, paper.height() / 4);
    // The body is laid out once, without pages (the document's own pagination costs a second
    // layout), and cut into pages between text lines. Content wider than the printable width (a
    // lap grid of long names or manual laps) is scaled down onto the paper: nothing is cut off at
    // the edge. A clear overflow is laid out again as wide as it needs, so that every table of
    // 100 % spans it and the page scales alike.
    FBody.setTextWidth(width);
    double bodyWidth = std::max(width, FBody.documentLayout()->documentSize().width());
    if (bodyWidth > width / 0.98) {
        FBody.setTextWidth(std::ceil(bodyWidth));
        bodyWidth = std::max(std::ceil(bodyWidth), FBody.documentLayout()->documentSize().width());
    }
    FBodyWidth = bodyWidth;
    FBodyScale = width / bodyWidth;
    Paginate(FBodyHeight / FBodyScale);
    FPageCount = int(FPages.size());
}

namespace {

struct TUnit {
    double Top, Bottom;
};

void CollectTables(QTextFrame* frame, std::vector<QTextTable*>& tables) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.push_back(table);
        CollectTables(child, tables);
    }
}

// The number of the block that holds position (blockStarts: where each block starts, ascending).
size_t BlockAt(const std::vector<int>& blockStarts, int position) {
    const auto next = std::upper_bound(blockStarts.begin(), blockStarts.end(), position);
    return next == blockStarts.begin() ? 0 : size_t(next - blockStarts.begin() - 1);
}

// The rows of a table from the blocks of their cells (blocks: each block's rectangle by its
// number): the top of the highest first block and the bottom of the lowest last block, widened
// by the cell padding. A cell spanning rows or columns counts in its first row. Cells are told
// apart by where they start: asking a cell for its row and column costs a search of the table
// each time.
std::vector<TUnit> TableRows(const QTextTable& table, const std::vector<TUnit>& blocks,
                             const std::vector<int>& blockStarts) {
    const double padding = table.format().cellPadding();
    const int columns = table.columns();
    std::vector<TUnit> rows;
    rows.reserve(size_t(table.rows()));
    std::vector<int> above(size_t(columns), -1); // where the cell above each column starts
    for (int r = 0; r < table.rows(); ++r) {
        TUnit row{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
        int left = -1;
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            const int first = cell.isValid() ? cell.firstPosition() : -1;
            const bool spanned = first >= 0 && (first == left || first == above[size_t(c)]);
            left = first;
            above[size_t(c)] = first;
            if (first < 0 || spanned)
                continue;
            row.Top = std::min(row.Top, blocks[BlockAt(blockStarts, first)].Top);
            row.Bottom = std::max(row.Bottom, blocks[BlockAt(blockStarts, cell.lastPosition())].Bottom);
        }
        if (row.Top > row.Bottom)
            row = rows.empty() ? TUnit{0, 0} : TUnit{rows.back().Bottom, rows.back().Bottom};
        else
            row = {row.Top - padding, row.Bottom + padding};
        rows.push_back(row);
    }
    return rows;
}

} // namespace

void TGUI_ReportViewer::Paginate(double pageHeight) {
    // What must not be cut: every text line of the body, and every table row no taller than half
    // a page. A page ends at the top of the first unit that would not fit whole, so no line or
    // row is cut or printed twice.
    std::vector<TUnit> units;
    std::vector<THeaderTable> headers;
    std::vector<TUnit> blocks;
    std::vector<int> blockStarts;
    blocks.reserve(size_t(FBody.blockCount()));
    blockStarts.reserve(size_t(FBody.blockCount()));
    const QAbstractTextDocumentLayout* layout = FBody.documentLayout();
    for (QTextBlock block = FBody.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        blocks.push_back({rect.top(), rect.bottom()});
        blockStarts.push_back(block.position());
        const QTextLayout* text = block.layout();
        if (!text)
            continue;
        const double top = rect.top();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            units.push_back({top + line.y(), top + line.y() + line.height()});
        }
    }
    std::vector<QTextTable*> tables;
    CollectTables(FBody.rootFrame(), tables);
    for (const QTextTable* table : tables) {
        const std::vector<TUnit> rows = TableRows(*table, blocks, blockStarts);
        for (const TUnit& row : rows)
            if (row.Bottom - row.Top <= pageHeight / 2)
                units.push_back(row);
        const int headerRows = table->format().headerRowCount();
        if (headerRows > 0 && size_t(headerRows) < rows.size() &&
            rows[size_t(headerRows)].Top - rows.front().Top < pageHeight / 2)
            headers.push_back(
                {rows.front().Top, rows[size_t(headerRows)].Top, rows[size_t(headerRows)].Bottom, rows.back().Bottom});
    }
    std::sort(units.begin(), units.end(), [](const TUnit& a, const TUnit& b) { return a.Top < b.Top; });

    FBodyLength = layout->documentSize().height();
    FPages = {TPageSlice{}};
    for (;;) {
        const TPageSlice& page = FPages.back();
        const double pageTop = page.Top;
        const double room = pageHeight - (page.HeaderBottom - page.HeaderTop);
        if (pageTop + room >= FBodyLength)
            break;
        double cut = pageTop + room;
        const auto first = std::lower_bound(units.begin(), units.end(), pageTop + 0.5,
                                            [](const TUnit& u, double top) { return u.Top < top; });
        for (bool moved = true; moved;) {
            moved = false;
            for (auto it = first; it != units.end() && it->Top < cut; ++it) {
                if (it->Bottom > cut + 0.01) {
                    cut = it->Top;
                    moved = true;
                    break;
                }
            }
            // A table header never ends a page: the table starts on the next one.
            for (const THeaderTable& header : headers) {
                if (header.Top > pageTop + 0.5 && header.Top < cut && header.FirstRowBottom > cut + 0.01) {
                    cut = header.Top;
                    moved = true;
                }
            }
        }
        if (cut <= pageTop + 0.5)
            cut = pageTop + room; // a unit taller than a page
        // A table that goes on past the cut repeats its header above the rest of its rows; of
        // nested ones, the innermost.
        TPageSlice next;
        next.Top = cut;
        for (const THeaderTable& header : headers) {
            if (header.Top < cut - 0.5 && header.HeaderBottom <= cut + 0.01 && header.Bottom > cut + 0.5 &&
                header.Top >= next.HeaderTop) {
                next.HeaderTop = header.Top;
                next.HeaderBottom = header.HeaderBottom;
            }
        }
        FPages.push_back(next);
    }
}

int TGUI_ReportViewer::PageCount() {
    Layout();
    return FPageCount;
}

void TGUI_ReportViewer::PaintPage(QPainter& painter, int index) {
    Layout();
    if (index < 0 || index >= FPageCount)
        return;
    const QSizeF paper = PaperSize();
    const double left = Px(FSetup.MarginLeftCm);
    const double top = Px(FSetup.MarginTopCm);
    const double width = FHeaderDoc.textWidth();
    // The page's slice of the body, in body units (FBodyScale to the paper).
    const TPageSlice& page = FPages[size_t(index)];
    const double sliceTop = page.Top;
    const double sliceBottom = size_t(index) + 1 < FPages.size() ? FPages[size_t(index) + 1].Top : FBodyLength;
    const double headerHeight = page.HeaderBottom - page.HeaderTop;

    painter.save();
    painter.translate(left, top);
    FHeaderDoc.drawContents(&painter, QRectF(0, 0, width, FHeaderHeight));
    painter.translate(0, FHeaderHeight);
    painter.save();
    painter.scale(FBodyScale, FBodyScale);
    if (headerHeight > 0) {
        painter.save();
        painter.setClipRect(QRectF(0, 0, FBodyWidth, headerHeight));
        painter.translate(0, -page.HeaderTop);
        FBody.drawContents(&painter, QRectF(0, page.HeaderTop, FBodyWidth, headerHeight));
        painter.restore();
        painter.translate(0, headerHeight);
    }
    const QRectF slice(0, sliceTop, FBodyWidth, sliceBottom - sliceTop);
    painter.setClipRect(QRectF(0, 0, slice.width(), slice.height()));
    painter.translate(0, -slice.top());
    FBody.drawContents(&painter, slice);
    painter.restore();
    painter.restore();

    LayoutFooter(index + 1);
    painter.save();
    painter.translate(left, paper.height() - Px(FSetup.MarginBottomCm) - FFooterHeight);
    FFooterDoc.drawContents(&painter, QRectF(0, 0, width, FFooterDoc.size().height()));
    painter.restore();
}

QList<QPicture> TGUI_ReportViewer::RecordPages() {
    QList<QPicture> pages;
    const int count = PageCount();
    const QRect bounds(QPoint(0, 0), PaperSize().toSize());
    for (int i = 0; i < count; ++i) {
        QPicture picture;
        picture.setBoundingRect(bounds);
        QPainter painter(&picture);
        PaintPage(painter, i);
        painter.end();
        picture.setBoundingRect(bounds);
        pages.append(picture);
    }
    return pages;
}

bool TGUI_ReportViewer::Print(QPagedPaintDevice& device, int firstPage, int lastPage, const TPageEvent& pageEvent) {
    if (pageEvent && pageEvent(0))
        return false;
    TPageSetup setup = FSetup;
    setup.PaperPoints = device.pageLayout().fullRectPoints().size();
    SetPageSetup(setup);
    const int last = qMin(lastPage, PageCount());
    const int first = qMax(firstPage, 1);
    if (first > last)
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.scale(device.logicalDpiX() / kLayoutDpi, device.logicalDpiY() / kLayoutDpi);
    bool completed = true;
    for (int page = first; page <= last; ++page) {
        if (pageEvent && pageEvent(page)) {
            completed = false;
            break;
        }
        if (page > first && !device.newPage()) {
            completed = false;
            break;
        }
        PaintPage(painter, page - 1);
    }
    painter.end();
    return completed;
}
