#pragma once
// A print backend for tests: every job on an "installed" printer is a PDF file in a folder, and
// a hook runs whenever a job starts a new page. Installs itself while it lives.

#include "GUI_PrintBackend.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TFakePrintBackend : public TGUI_PrintBackend {
public:
    struct TJob {
        QString Printer;
        QString File;
        bool Landscape = false;
        QString Title; // the job's name in the print system
    };

    explicit TFakePrintBackend(const QString& folder, const QStringList& installed);
    ~TFakePrintBackend() override;

    std::unique_ptr<QPagedPaintDevice> OpenJob(const TApp_Printer& printer, bool landscape,
                                               const QString& title) override;

    // The jobs opened so far, in order.
    const std::vector<TJob>& Jobs() const { return FJobs; }
    std::vector<TJob> JobsOf(const QString& printer) const;

    // Printers whose jobs cannot be painted on (the device refuses to start).
    QStringList Broken;
    // Runs when job number (from 0) begins page pageIndex (from 1; page 0 never gets here).
    std::function<void(int job, int pageIndex)> OnNewPage;

private:
    QString FFolder;
    QStringList FInstalled;
    std::vector<TJob> FJobs;
};

// The text of every page of a PDF file, by pdftotext; empty when the file has no page. The text
// reads as it was typed, whatever the fonts made of it: see PlainPdfText.
QStringList PdfPages(const QString& file);

// Text read back from a PDF without what the fonts put in: ligatures ("ﬀ") become their letters,
// the no-break and other fixed-width spaces a space, hyphens that share the hyphen's glyph "-",
// and zero-width characters go.
QString PlainPdfText(const QString& text);
