#include "GUI_ReportViewer.h"

#include "App_Config.h"
#include "ConfinedFile.h"
#include "Core.h"
#include "GUI_ReportLineBreaks.h"
#include "Platform_CodePage.h"
#include "Platform_ProgramFolder.h"
#include "Race_ReportManager.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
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
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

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
    doc.setUndoRedoEnabled(false);
    // Lines break at spaces and after hyphens; where a word must break inside is settled when the
    // document is laid out at its width (TGUI_ReportLineBreaks::Fit).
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
// instead (in resources), so that it is read once and its rules are matched once per element,
// not twice.
QString LinkedStyleSheets(const QString& html, const QUrl& base, QList<std::pair<QUrl, QString>>& resources) {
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
            resources.append({url, sheet});
        else if (!sheet.isEmpty())
            css += sheet + '\n';
    }
    return css;
}

// The pictures of the page that are local files, read here from the program folder only: the file
// opened, links resolved, must lie inside it; any other is handed to the document as an empty
// picture, so the document never reads a file itself.
void AddCheckedImages(QTextDocument& doc, const QString& html, const QUrl& base) {
    static const QRegularExpression imgSrc(
        QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString root = TProgramFolder::Path();
    auto images = imgSrc.globalMatch(html);
    while (images.hasNext()) {
        const QRegularExpressionMatch match = images.next();
        QString src = match.captured(1) + match.captured(2) + match.captured(3);
        src.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const QUrl url = base.resolved(QUrl(src));
        if (!url.isLocalFile() && !url.scheme().isEmpty())
            continue;
        QImage image;
        if (const std::optional<QByteArray> bytes = ReadUrlInsideFolder(root, url))
            image.loadFromData(*bytes);
        if (image.isNull())
            image = NoImage();
        doc.addResource(QTextDocument::ImageResource, url, image);
    }
}

void SetHtml(QTextDocument& doc, const QString& html, const QUrl& base, const QString& styleSheet,
             const QList<std::pair<QUrl, QString>>& sheetResources) {
    doc.setBaseUrl(base);
    AddCheckedImages(doc, html, base);
    for (const auto& [url, sheet] : sheetResources)
        doc.addResource(QTextDocument::StyleSheetResource, url, sheet);
    doc.setDefaultStyleSheet(styleSheet);
    // No layout while the HTML is read: the caller sets the width and lays out once.
    doc.setPageSize(QSizeF(0, 0));
    doc.setHtml(html);
}

void SetHtml(QTextDocument& doc, const QString& html, const QUrl& base) {
    QList<std::pair<QUrl, QString>> resources;
    const QString css = LinkedStyleSheets(html, base, resources);
    SetHtml(doc, html, base, css, resources);
}

// Cutting a page between its top-level parts. A cut lies in front of a table, or of a div whose
// content starts with a table, where only div elements are open around it and the content just
// before it ends with text or a line break: there the whole page's layout moves on to a new block
// or table with nothing carried over but the margins between them. Each part repeats the page's
// head and the open div tags around it, and closes them at its end. Pages with scripts, inline
// style sheets in the body, unbalanced elements or anything the scan does not understand are not
// cut.
struct TPageCut {
    qsizetype At = 0;
    QString OpenTags; // the div tags open at the cut, as written
    int Depth = 0;
    bool Table = false;
};

// The lower-case name of the tag at from ("<name" or "</name"), and whether it closes.
QString TagName(const QString& html, qsizetype from, bool& closing) {
    qsizetype i = from + 1;
    closing = i < html.size() && html[i] == '/';
    if (closing)
        ++i;
    const qsizetype start = i;
    while (i < html.size() && html[i].unicode() < 128 && html[i].isLetterOrNumber())
        ++i;
    return i > start && html[start].isLetter() ? html.mid(start, i - start).toLower() : QString();
}

// Where the tag at from ends ('>' outside quotes), or -1.
qsizetype TagEnd(const QString& html, qsizetype from) {
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

// The next tag's start at or after from, skipping white space; -1 when text or the end comes first.
qsizetype NextTag(const QString& html, qsizetype from, qsizetype end) {
    while (from < end && html[from].isSpace())
        ++from;
    return from < end && html[from] == '<' ? from : -1;
}

struct TPagePart {
    QString Html;
    bool LeadingTable = false;
};

// The parts of the page, each at least minLength characters of the body but the last; empty when
// the page is not cut.
std::vector<TPagePart> SplitPage(const QString& html, qsizetype minLength) {
    static const QRegularExpression bodyOpen(QStringLiteral("<body\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QStringList voidTags = {"area", "base",  "basefont", "br",   "col",   "embed",  "frame", "hr",
                                         "img",  "input", "link",     "meta", "param", "source", "track", "wbr"};
    static const QStringList refusedTags = {"script",    "style",    "textarea", "title",   "xmp",      "pre",
                                            "plaintext", "noscript", "iframe",   "noembed", "noframes", "template",
                                            "body",      "html",     "head",     "frameset"};
    const QRegularExpressionMatch open = bodyOpen.match(html);
    if (!open.hasMatch())
        return {};
    const qsizetype begin = open.capturedEnd();
    const qsizetype end = html.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    if (end < begin)
        return {};
    struct TOpen {
        QString Name;
        qsizetype TagStart, TagEnd;
    };
    std::vector<TOpen> stack;
    std::vector<TPageCut> cuts;
    bool breakLast = false; // the content so far ends with text or a line break
    for (qsizetype i = begin; i < end;) {
        if (html[i] != '<') {
            const qsizetype next = html.indexOf('<', i);
            const qsizetype stop = next < 0 || next > end ? end : next;
            for (qsizetype j = i; j < stop && !breakLast; ++j)
                breakLast = !html[j].isSpace();
            i = stop;
            continue;
        }
        if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
            if (close < 0 || close > end)
                return {};
            i = close + 3;
            continue;
        }
        const qsizetype close = TagEnd(html, i);
        if (close < 0 || close > end)
            return {};
        bool closing = false;
        const QString name = TagName(html, i, closing);
        if (name.isEmpty()) {
            if (i + 1 < end && (html[i + 1] == '!' || html[i + 1] == '?')) {
                i = close + 1;
                continue;
            }
            return {}; // a '<' that starts no tag
        }
        if (refusedTags.contains(name))
            return {};
        if (closing) {
            const auto it = std::find_if(stack.rbegin(), stack.rend(), [&](const TOpen& o) { return o.Name == name; });
            if (it != stack.rend())
                stack.erase(std::prev(it.base()), stack.end());
            if (name != QLatin1String("div"))
                breakLast = false;
        } else if (voidTags.contains(name) || html[close - 1] == '/') {
            breakLast = name == QLatin1String("br");
        } else {
            const bool table = name == QLatin1String("table");
            bool divWithTable = false;
            if (name == QLatin1String("div")) {
                const qsizetype inner = NextTag(html, close + 1, end);
                bool innerClosing = false;
                divWithTable =
                    inner >= 0 && TagName(html, inner, innerClosing) == QLatin1String("table") && !innerClosing;
            }
            const bool inDivs =
                std::all_of(stack.begin(), stack.end(), [](const TOpen& o) { return o.Name == QLatin1String("div"); });
            if ((table || divWithTable) && inDivs && breakLast) {
                TPageCut cut{i, {}, int(stack.size()), table};
                for (const TOpen& o : stack)
                    cut.OpenTags += QStringView(html).mid(o.TagStart, o.TagEnd - o.TagStart);
                cuts.push_back(std::move(cut));
            }
            stack.push_back({name, i, close + 1});
            breakLast = false;
        }
        i = close + 1;
    }
    if (!stack.empty() || cuts.empty())
        return {};
    std::vector<TPagePart> parts;
    const QStringView head = QStringView(html).left(begin);
    const QStringView tail = QStringView(html).mid(end);
    TPageCut from;
    from.At = begin;
    const auto addPart = [&](const TPageCut& to) {
        QString text;
        text.reserve(head.size() + from.OpenTags.size() + (to.At - from.At) + 6 * to.Depth + tail.size());
        text += head;
        text += from.OpenTags;
        text += QStringView(html).mid(from.At, to.At - from.At);
        for (int d = 0; d < to.Depth; ++d)
            text += QLatin1String("</div>");
        text += tail;
        parts.push_back({std::move(text), from.Table});
    };
    for (const TPageCut& cut : cuts) {
        if (cut.At - from.At < minLength || end - cut.At < minLength)
            continue;
        addPart(cut);
        from = cut;
    }
    if (parts.empty())
        return {};
    TPageCut last;
    last.At = end;
    addPart(last);
    return parts;
}

// A part shorter than this is not worth a thread of its own.
constexpr qsizetype kMinPartLength = 16 * 1024;

// Runs work(0) ... work(count - 1) on the pool's threads and the calling thread, and
// returns when every call has returned. A helper that the pool starts after the caller has run out
// of work finds the job closed and returns at once: it touches nothing of the caller's.
void RunSideBySide(QThreadPool* pool, int count, const std::function<void(int)>& work) {
    struct TJob {
        std::mutex Lock;
        std::condition_variable Idle;
        bool Closed = false;
        int Active = 0;
        std::atomic<int> Next{0};
        const std::function<void(int)>* Work = nullptr;
        int Count = 0;
        void Drain() {
            for (int i = Next.fetch_add(1); i < Count; i = Next.fetch_add(1))
                (*Work)(i);
        }
    };
    const auto job = std::make_shared<TJob>();
    job->Work = &work;
    job->Count = count;
    const int helpers = std::max(0, std::min(count - 1, pool->maxThreadCount()));
    for (int h = 0; h < helpers; ++h) {
        pool->start([job] {
            {
                const std::lock_guard<std::mutex> lock(job->Lock);
                if (job->Closed)
                    return;
                ++job->Active;
            }
            job->Drain();
            const std::lock_guard<std::mutex> lock(job->Lock);
            if (--job->Active == 0)
                job->Idle.notify_all();
        });
    }
    job->Drain();
    std::unique_lock<std::mutex> lock(job->Lock);
    job->Closed = true;
    job->Idle.wait(lock, [&] { return job->Active == 0; });
}

} // namespace

TGUI_ReportViewer::TGUI_ReportViewer() {
    PrepareDocument(FHeaderDoc);
    PrepareDocument(FFooterDoc);
}

TGUI_ReportViewer::~TGUI_ReportViewer() = default;

QThreadPool& TGUI_ReportViewer::LayoutPool() {
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *pool;
}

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
    FBaseUrl = QUrl::fromLocalFile(folder);
    FSheetResources.clear();
    FStyleSheet = LinkedStyleSheets(html, FBaseUrl, FSheetResources);
    // The parts are read when they are first laid out, side by side.
    FHtml = html;
    std::vector<TPagePart> parts = SplitPage(html, kMinPartLength);
    if (parts.empty())
        parts.push_back({html, false});
    for (TPagePart& part : parts) {
        TBodyPart body;
        body.Html = std::move(part.Html);
        body.LeadingTable = part.LeadingTable;
        FParts.push_back(std::move(body));
    }
    FLoaded = true;
}

void TGUI_ReportViewer::Clear() {
    FParts.clear();
    FHtml.clear();
    FBaseUrl.clear();
    FStyleSheet.clear();
    FSheetResources.clear();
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

QString TGUI_ReportViewer::PrintTitle() const {
    static const QRegularExpression metaTag(QStringLiteral("<meta\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nameAttr(
        QStringLiteral("\\bname\\s*=\\s*\"%1\"").arg(QLatin1String(TRace_ReportManager::kPrintTitleMeta)),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression contentAttr(QStringLiteral("\\bcontent\\s*=\\s*\"([^\"]*)\""),
                                                QRegularExpression::CaseInsensitiveOption);
    const qsizetype headEnd = FHtml.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    auto tags = metaTag.globalMatch(headEnd < 0 ? FHtml : FHtml.left(headEnd));
    while (tags.hasNext()) {
        const QString tag = tags.next().captured(0);
        if (!nameAttr.match(tag).hasMatch())
            continue;
        const QString title = QTextDocumentFragment::fromHtml(contentAttr.match(tag).captured(1)).toPlainText();
        if (!title.trimmed().isEmpty())
            return title.simplified();
    }
    return QFileInfo(FFileName).completeBaseName();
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
    SetHtml(FFooterDoc, FooterHtml(pageNumber), FBaseUrl);
    TGUI_ReportLineBreaks::Fit(FFooterDoc, PaperSize().width() - Px(FSetup.MarginLeftCm) - Px(FSetup.MarginRightCm));
}

void TGUI_ReportViewer::LayoutParts(double width) {
    // Each part is read and laid out by one thread from start to end, and its document is then
    // handed to this thread. A laid-out document is not laid out again elsewhere: the layout's own
    // timers belong to one thread at a time, so a new width reads the part again.
    QThread* owner = QThread::currentThread();
    for (TBodyPart& part : FParts)
        part.Doc.reset();
    RunSideBySide(&LayoutPool(), int(FParts.size()), [&](int index) {
        TBodyPart& part = FParts[size_t(index)];
        auto doc = std::make_unique<QTextDocument>();
        PrepareDocument(*doc);
        SetHtml(*doc, part.Html, FBaseUrl, FStyleSheet, FSheetResources);
        TGUI_ReportLineBreaks::Fit(*doc, width);
        const QSizeF size = doc->documentLayout()->documentSize();
        part.Width = size.width();
        part.Height = size.height();
        part.TopMargin = doc->begin().blockFormat().topMargin();
        part.BottomMargin = doc->lastBlock().blockFormat().bottomMargin();
        part.FirstBlockPaints = part.LeadingTable && doc->begin().blockFormat().background().style() != Qt::NoBrush;
        const QTextFrameFormat root = doc->rootFrame()->frameFormat();
        part.FrameEdges = root.topMargin() + root.bottomMargin() + root.padding() + root.border() != 0;
        part.Doc = std::move(doc);
        MeasurePart(part);
        part.Doc->moveToThread(owner);
    });
    // The timers of a moved document are started again here by a queued call: deliver it now, so
    // that no document is freed with the call still pending.
    for (TBodyPart& part : FParts) {
        QCoreApplication::sendPostedEvents(part.Doc.get(), QEvent::MetaCall);
        for (QObject* object : part.Doc->findChildren<QObject*>())
            QCoreApplication::sendPostedEvents(object, QEvent::MetaCall);
    }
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
    SetHtml(FHeaderDoc, HeaderHtml(), FBaseUrl);
    TGUI_ReportLineBreaks::Fit(FHeaderDoc, width);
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
    // The widest part decides for all of them.
    const auto widest = [this] {
        double widest = 0;
        for (const TBodyPart& part : FParts)
            widest = std::max(widest, part.Width);
        return widest;
    };
    LayoutParts(width);
    // Parts are stacked one under the other, which matches the whole page only where no margin
    // lies between them (a margin around a leading table is placed otherwise by the document at
    // its top), where the block a leading table needs in front of it paints nothing, and where the
    // document itself has no margin, padding or border that each part would repeat. A page
    // cut anywhere else is read as one document after all.
    const auto stackable = [this] {
        for (const TBodyPart& part : FParts)
            if (part.FrameEdges)
                return false;
        for (size_t i = 1; i < FParts.size(); ++i)
            if (FParts[i - 1].BottomMargin != 0 || FParts[i].TopMargin != 0 || FParts[i].FirstBlockPaints)
                return false;
        return true;
    };
    if (FParts.size() > 1 && !stackable()) {
        TBodyPart whole;
        whole.Html = FHtml;
        FParts.clear();
        FParts.push_back(std::move(whole));
        LayoutParts(width);
    }
    double bodyWidth = std::max(width, widest());
    if (bodyWidth > width / 0.98) {
        LayoutParts(std::ceil(bodyWidth));
        bodyWidth = std::max(std::ceil(bodyWidth), widest());
    }
    double top = 0;
    for (TBodyPart& part : FParts) {
        part.Top = top;
        top += part.Height;
    }
    FBodyLength = top;
    FBodyWidth = bodyWidth;
    FBodyScale = width / bodyWidth;
    Paginate(FBodyHeight / FBodyScale);
    FPageCount = int(FPages.size());
}

namespace {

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

} // namespace

// The rows of a table from the blocks of their cells (blocks: each block's rectangle by its
// number): the top of the highest first block and the bottom of the lowest last block, widened
// by the cell padding. A cell spanning rows or columns counts in its first row. Cells are told
// apart by where they start: asking a cell for its row and column costs a search of the table
// each time.
std::vector<TGUI_ReportViewer::TSpan> TGUI_ReportViewer::TableRows(const QTextTable& table,
                                                                   const std::vector<TSpan>& blocks,
                                                                   const std::vector<int>& blockStarts) {
    const double padding = table.format().cellPadding();
    const int columns = table.columns();
    std::vector<TSpan> rows;
    rows.reserve(size_t(table.rows()));
    std::vector<int> above(size_t(columns), -1); // where the cell above each column starts
    for (int r = 0; r < table.rows(); ++r) {
        TSpan row{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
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
            row = rows.empty() ? TSpan{0, 0} : TSpan{rows.back().Bottom, rows.back().Bottom};
        else
            row = {row.Top - padding, row.Bottom + padding};
        rows.push_back(row);
    }
    // A row reaches down to the next one: the borders and spacing between them go with the row
    // above, so no page starts with a strip of it.
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        rows[r].Bottom = std::max(rows[r].Bottom, rows[r + 1].Top);
    return rows;
}

void TGUI_ReportViewer::MeasurePart(TBodyPart& part) {
    const QTextDocument& doc = *part.Doc;
    std::vector<TSpan> blocks;
    std::vector<int> blockStarts;
    blocks.reserve(size_t(doc.blockCount()));
    blockStarts.reserve(size_t(doc.blockCount()));
    part.Lines.clear();
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        blocks.push_back({rect.top(), rect.bottom()});
        blockStarts.push_back(block.position());
        const QTextLayout* text = block.layout();
        if (!text || (part.LeadingTable && block == doc.begin()))
            continue;
        const double top = rect.top();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            part.Lines.push_back({top + line.y(), top + line.y() + line.height()});
        }
    }
    std::vector<QTextTable*> tables;
    CollectTables(doc.rootFrame(), tables);
    part.Tables.clear();
    for (const QTextTable* table : tables)
        part.Tables.push_back({table->format().headerRowCount(), TableRows(*table, blocks, blockStarts)});
}

void TGUI_ReportViewer::Paginate(double pageHeight) {
    // What must not be cut: every text line of the body, and every table row no taller than half
    // a page. A page ends at the top of the first unit that would not fit whole, so no line or
    // row is cut or printed twice.
    std::vector<TSpan> units;
    std::vector<THeaderTable> headers;
    for (const TBodyPart& part : FParts) {
        const double offset = part.Top;
        for (const TSpan& line : part.Lines)
            units.push_back({offset + line.Top, offset + line.Bottom});
        for (const TTableSpans& table : part.Tables) {
            const std::vector<TSpan>& rows = table.Rows;
            for (const TSpan& row : rows)
                if (row.Bottom - row.Top <= pageHeight / 2)
                    units.push_back({offset + row.Top, offset + row.Bottom});
            const size_t headerRows = size_t(table.HeaderRows);
            if (headerRows > 0 && headerRows < rows.size() && rows[headerRows].Top - rows.front().Top < pageHeight / 2)
                headers.push_back({offset + rows.front().Top, offset + rows[headerRows].Top,
                                   offset + rows[headerRows].Bottom, offset + rows.back().Bottom});
        }
    }
    std::sort(units.begin(), units.end(), [](const TSpan& a, const TSpan& b) { return a.Top < b.Top; });

    FPages = {TPageSlice{}};
    for (;;) {
        const TPageSlice& page = FPages.back();
        const double pageTop = page.Top;
        const double room = pageHeight - (page.HeaderBottom - page.HeaderTop);
        if (pageTop + room >= FBodyLength)
            break;
        double cut = pageTop + room;
        const auto first = std::lower_bound(units.begin(), units.end(), pageTop + 0.5,
                                            [](const TSpan& u, double top) { return u.Top < top; });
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
        DrawBody(painter, QRectF(0, page.HeaderTop, FBodyWidth, headerHeight));
        painter.restore();
        painter.translate(0, headerHeight);
    }
    const QRectF slice(0, sliceTop, FBodyWidth, sliceBottom - sliceTop);
    painter.setClipRect(QRectF(0, 0, slice.width(), slice.height()));
    painter.translate(0, -slice.top());
    DrawBody(painter, slice);
    painter.restore();
    painter.restore();

    LayoutFooter(index + 1);
    painter.save();
    painter.translate(left, paper.height() - Px(FSetup.MarginBottomCm) - FFooterHeight);
    FFooterDoc.drawContents(&painter, QRectF(0, 0, width, FFooterDoc.size().height()));
    painter.restore();
}

void TGUI_ReportViewer::DrawBody(QPainter& painter, const QRectF& rect) {
    for (const TBodyPart& part : FParts) {
        if (part.Top >= rect.bottom() || part.Top + part.Height <= rect.top())
            continue;
        if (part.Top == 0) {
            part.Doc->drawContents(&painter, rect);
            continue;
        }
        painter.save();
        painter.translate(0, part.Top);
        part.Doc->drawContents(&painter, rect.translated(0, -part.Top));
        painter.restore();
    }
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
