/*
 * Turns print jobs for tests into PDF files. OpenJob checks the printer against the installed
 * list, records a TJob and returns a PDF writer whose newPage calls OnNewPage with the job's
 * index. PdfPages reads a written file back through pdftotext and PlainPdfText, split into pages
 * at form feeds.
 */
#include "GuiFakePrintBackend.h"

#include "App_Printer.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>

namespace {

class TFakePdfJob : public QPdfWriter {
public:
    TFakePdfJob(const QString& file, std::function<void(int)> onNewPage) : QPdfWriter(file), FOnNewPage(onNewPage) {}
    bool newPage() override {
        // The first page needs no newPage call, so, counting pages from 0, the hook sees 1 for the
        // second page and never sees 0.
        ++FPage;
        if (FOnNewPage)
            FOnNewPage(FPage);
        return QPdfWriter::newPage();
    }

private:
    std::function<void(int)> FOnNewPage;
    int FPage = 0;
};

} // namespace

TFakePrintBackend::TFakePrintBackend(const QString& folder, const QStringList& installed)
    : FFolder(folder), FInstalled(installed) {
    // Installs itself as the print backend until it is destroyed.
    Install(this);
}

TFakePrintBackend::~TFakePrintBackend() {
    Install(nullptr);
}

std::unique_ptr<QPagedPaintDevice> TFakePrintBackend::OpenJob(const TApp_Printer& printer, bool landscape,
                                                              const QString& title) {
    // Printers not in the installed list, compared without regard to case, get no job and nothing
    // is recorded.
    if (!FInstalled.contains(printer.PrinterName, Qt::CaseInsensitive))
        return nullptr;
    // The index is the job's place in FJobs and names the file: the third job on printer Front
    // writes job2_Front.pdf.
    const int index = int(FJobs.size());
    QString file = FFolder + QString("/job%1_%2.pdf").arg(index).arg(printer.PrinterName);
    if (Broken.contains(printer.PrinterName))
        file = FFolder + "/missing-folder/none.pdf";
    FJobs.push_back({printer.PrinterName, file, landscape, title});
    // The hook captures this and the index, and reads OnNewPage only when a page begins, so
    // OnNewPage can be set after OpenJob; the backend must outlive the job.
    auto job = std::make_unique<TFakePdfJob>(file, [this, index](int page) {
        if (OnNewPage)
            OnNewPage(index, page);
    });
    job->setResolution(300);
    job->setTitle(title);
    job->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    return job;
}

std::vector<TFakePrintBackend::TJob> TFakePrintBackend::JobsOf(const QString& printer) const {
    std::vector<TJob> jobs;
    for (const TJob& job : FJobs)
        if (job.Printer == printer)
            jobs.push_back(job);
    return jobs;
}

QStringList PdfPages(const QString& file) {
    // A missing or empty file gives no pages, and pdftotext is not started.
    if (!QFileInfo(file).isFile() || QFileInfo(file).size() == 0)
        return {};
    QProcess process;
    process.start("pdftotext", {"-layout", file, "-"});
    // If pdftotext cannot start or does not finish within 30 s, the result is no pages.
    if (!process.waitForFinished(30000))
        return {};
    const QString text = PlainPdfText(QString::fromUtf8(process.readAllStandardOutput()));
    QStringList pages = text.split('\f');
    // pdftotext ends the last page with a form feed as well.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString PlainPdfText(const QString& text) {
    // The compatibility decomposition takes ligatures apart and turns the fixed-width spaces into
    // plain ones; form feeds and line breaks stay.
    QString plain = text.normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(plain.size());
    for (const QChar c : plain) {
        switch (c.unicode()) {
        case 0x00AD: // soft hyphen
        case 0x2010: // hyphen
        case 0x2011: // non-breaking hyphen
            out += QLatin1Char('-');
            break;
        case 0x200B: // zero-width space
        case 0x200C: // zero-width non-joiner
        case 0x200D: // zero-width joiner
        case 0x2060: // word joiner
        case 0xFEFF: // zero-width no-break space
            break;
        default:
            out += c;
        }
    }
    return out;
}
