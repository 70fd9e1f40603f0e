#pragma once
// Where print jobs go: a job is a paged device on a configured printer. The program prints on
// the system's printers (CUPS); a test installs a backend of its own that writes PDF files.
// Threads: window thread.

#include <QPagedPaintDevice>
#include <QString>
#include <memory>

class TApp_Printer;

class TGUI_PrintBackend {
public:
    virtual ~TGUI_PrintBackend() = default;

    // A new job on the entry's printer, turned to landscape or portrait, whose full paper is
    // the page, named title in the print system; nullptr when the printer is not installed. The
    // job is sent when it is freed.
    virtual std::unique_ptr<QPagedPaintDevice> OpenJob(const TApp_Printer& printer, bool landscape,
                                                       const QString& title) = 0;

    // The installed backend, or the system's.
    static TGUI_PrintBackend& Current();
    static void Install(TGUI_PrintBackend* backend);
};

// Prints on the system's printers through QPrinter.
class TGUI_SystemPrintBackend : public TGUI_PrintBackend {
public:
    std::unique_ptr<QPagedPaintDevice> OpenJob(const TApp_Printer& printer, bool landscape,
                                               const QString& title) override;
};
