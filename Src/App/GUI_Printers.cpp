/*
 * Connects the configured printers to the print system: the printer list asks it for the installed
 * names, and a configured entry is matched against them regardless of case before a job uses it.
 */
#include "GUI_Printers.h"

#include "App_Printer.h"
#include "App_PrinterList.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

void InstallSystemPrinters() {
    TApp_PrinterList::SetInstalledPrinters([] { return QPrinterInfo::availablePrinterNames(); });
}

bool SelectConfiguredPrinter(const TApp_Printer& printer, QPrinter& job, bool landscape) {
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        if (name.compare(printer.PrinterName, Qt::CaseInsensitive) == 0) {
            // The installed spelling of the name is set, not the configured one.
            job.setPrinterName(name);
            job.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            return true;
        }
    return false;
}
