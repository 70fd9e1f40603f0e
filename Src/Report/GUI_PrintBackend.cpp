/*
 * Keeps one process-wide backend pointer. Current returns the installed backend, or a
 * function-local system backend when none is installed; Install(nullptr) goes back to the system
 * one.
 */
#include "GUI_PrintBackend.h"

#include "App_Printer.h"
#include "GUI_Printers.h"

#include <QPrinter>

namespace {
// Not owned; it must stay alive while it is installed.
TGUI_PrintBackend* Installed = nullptr;
} // namespace

TGUI_PrintBackend& TGUI_PrintBackend::Current() {
    static TGUI_SystemPrintBackend system;
    return Installed ? *Installed : system;
}

void TGUI_PrintBackend::Install(TGUI_PrintBackend* backend) {
    Installed = backend;
}

std::unique_ptr<QPagedPaintDevice> TGUI_SystemPrintBackend::OpenJob(const TApp_Printer& printer, bool landscape,
                                                                    const QString& title) {
    auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // When the printer cannot be selected there is no job, and the unused QPrinter is freed.
    if (!SelectConfiguredPrinter(printer, *job, landscape))
        return nullptr;
    job->setFullPage(true);
    // The job's name in the print queue; a PDF printer names its file after it.
    job->setDocName(title);
    return job;
}
