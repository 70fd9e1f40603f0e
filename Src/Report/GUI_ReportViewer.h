#pragma once
// One report document laid out for paper: loads a report file with its style sheet and images,
// breaks it into pages for a paper size and margins, and paints each page with a header document
// above and a footer document below the body. It prints page by page on a paged device (printer
// or PDF) with a page event that may stop the job, and records pages as pictures for the preview.
// Every caller owns its own viewer, so a preview, a print and an editor never share a document.
// A long page is cut between its top-level parts (masthead, each result table or lap grid, ...),
// which are read and laid out side by side on the pool's threads and stacked as the single
// document would place them; a page that cannot be cut safely stays one document.
// Threads: window thread (needs the GUI application for fonts); every call returns with no work
// left running in the background.

#include <QList>
#include <QPicture>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QThreadPool;
class QPainter;
class QTextTable;
class TApp_Config;

class TGUI_ReportViewer {
public:
    // Layout units per inch: pages are laid out and recorded at this resolution.
    static constexpr double kLayoutDpi = 96.0;

    struct TPageSetup {
        QSizeF PaperPoints{595.0, 842.0}; // A4 portrait, already turned for landscape
        double MarginLeftCm = 1.0;
        double MarginRightCm = 0.5;
        double MarginTopCm = 3.1;
        double MarginBottomCm = 1.5;
        bool operator==(const TPageSetup&) const = default;
    };

    // The header HTML of a printed page, and the footer HTML of page n (from 1).
    using THeaderSource = std::function<QString()>;
    using TFooterSource = std::function<QString(int pageNumber)>;
    // Raised with 0 while the document is formatted and with each page's number before that page
    // is printed; returning true stops the job.
    using TPageEvent = std::function<bool(int pageNumber)>;

    TGUI_ReportViewer();
    ~TGUI_ReportViewer();
    TGUI_ReportViewer(const TGUI_ReportViewer&) = delete;
    TGUI_ReportViewer& operator=(const TGUI_ReportViewer&) = delete;

    // Header and footer of the core (its print header and footer) unless set otherwise.
    void SetHeaderSource(THeaderSource source) { FHeader = std::move(source); }
    void SetFooterSource(TFooterSource source) { FFooter = std::move(source); }

    // Replaces the document by the file; false (and no document) when it cannot be read.
    bool LoadFile(const QString& fileName);
    // Replaces the document by the text; relative links resolve against baseFolder.
    void LoadHtml(const QString& html, const QString& baseFolder);
    void Clear();
    bool HasDocument() const { return FLoaded; }
    QString FileName() const { return FFileName; }
    // The name of the document's print jobs: the print title the report page carries in its head
    // (<meta name="print-title" content="...">), else the file's name without its folder and suffix.
    QString PrintTitle() const;
    // How many parts the page is read in (1 when it is not cut, 0 without a document); known for
    // sure once laid out.
    int PartCount() const { return int(FParts.size()); }

    void SetPageSetup(const TPageSetup& setup);
    const TPageSetup& PageSetup() const { return FSetup; }
    // Margins (in centimetres) of the user configuration's report page.
    void SetMargins(const TApp_Config& config);

    // Pages of the document for the present setup (0 without a document).
    int PageCount();
    // 1, or below 1 when the document is wider than the printable width and is scaled down to it.
    double BodyScale() {
        Layout();
        return FBodyScale;
    }
    // The paper in layout units.
    QSizeF PaperSize() const;
    // The paper of the default printer (A4 without one) in points, turned for landscape.
    static QSizeF DefaultPaperPoints(bool landscape);
    // The threads that lay out the parts of long pages. They never end while the program runs: a
    // document keeps using the font data of the thread that laid it out, which goes with the thread.
    static QThreadPool& LayoutPool();
    // Paints page index (from 0) with the painter in layout units, origin at the paper's corner.
    void PaintPage(QPainter& painter, int index);
    // Every page as a picture in layout units (the paper fills PaperSize()).
    QList<QPicture> RecordPages();

    // Prints pages first to last (from 1; clamped to the document) on the device, whose full
    // paper is the page; its paper size replaces the setup's. False when the page event stopped
    // the job or nothing could be painted.
    bool Print(QPagedPaintDevice& device, int firstPage, int lastPage, const TPageEvent& pageEvent);

private:
    // A table whose first rows are its header (marked <thead> in the page): where it starts,
    // where its first body row starts and where it ends, in body units.
    struct THeaderTable {
        double Top, HeaderBottom, FirstRowBottom, Bottom;
    };
    // One page: where its slice of the body starts, and the header repeated above the slice
    // (HeaderTop == HeaderBottom when none).
    struct TPageSlice {
        double Top = 0;
        double HeaderTop = 0;
        double HeaderBottom = 0;
    };

    // A stretch of the body from top to bottom.
    struct TSpan {
        double Top, Bottom;
    };
    // The rows of a table and how many of them are its header.
    struct TTableSpans {
        int HeaderRows = 0;
        std::vector<TSpan> Rows;
    };
    // A part of the body, read and laid out as a document of its own, and where it sits in the
    // body (in body units).
    struct TBodyPart {
        QString Html;
        // The part starts with a table inside an open container: its document's first block only
        // stands in front of the table and has no counterpart in the whole page.
        bool LeadingTable = false;
        std::unique_ptr<QTextDocument> Doc;
        double Top = 0;
        double Width = 0, Height = 0;
        double TopMargin = 0, BottomMargin = 0; // of its first and last block
        bool FirstBlockPaints = false;          // the block in front of a leading table has a background
        bool FrameEdges = false;                // the document has a margin, padding or border of its own
        // Where the part's text lines and table rows lie, from the part's top.
        std::vector<TSpan> Lines;
        std::vector<TTableSpans> Tables;
    };

    void Layout();
    // Reads every part afresh and lays it out at width, side by side; returns when all are done.
    void LayoutParts(double width);
    // Finds the lines and rows of the part's laid-out document.
    static void MeasurePart(TBodyPart& part);
    static std::vector<TSpan> TableRows(const QTextTable& table, const std::vector<TSpan>& blocks,
                                        const std::vector<int>& blockStarts);
    void Paginate(double pageHeight);
    // Paints the body's rectangle (in body units) at the painter's origin of the body.
    void DrawBody(QPainter& painter, const QRectF& rect);
    void LayoutFooter(int pageNumber);
    double Px(double cm) const { return cm / 2.54 * kLayoutDpi; }
    QString HeaderHtml() const;
    QString FooterHtml(int pageNumber) const;

    THeaderSource FHeader;
    TFooterSource FFooter;
    TPageSetup FSetup;
    QString FFileName;
    bool FLoaded = false;
    bool FLaidOut = false;
    QString FHtml; // the whole page
    QUrl FBaseUrl;
    QString FStyleSheet;                             // the linked style sheets of the page, untyped
    QList<std::pair<QUrl, QString>> FSheetResources; // the typed ones, handed to each part
    std::vector<TBodyPart> FParts;
    QTextDocument FHeaderDoc;
    QTextDocument FFooterDoc;
    double FHeaderHeight = 0;
    double FFooterHeight = 0;
    double FBodyHeight = 0;         // printable body height of a page, in layout units
    double FBodyScale = 1;          // body units to layout units: below 1 when the body is wider than the paper
    double FBodyWidth = 0;          // in body units
    double FBodyLength = 0;         // in body units
    std::vector<TPageSlice> FPages; // each page's slice of the body, in body units
    int FPageCount = 0;
};
