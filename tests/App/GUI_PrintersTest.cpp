/*
 * Checks how SelectConfiguredPrinter applies the configured printer to a QPrinter job, and how the
 * printer list learns the installed printers from the print system. The test that needs a printer
 * is skipped on a machine without one.
 */
#include "GUI_Printers.h"

#include "App_Printer.h"
#include "App_PrinterList.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <gtest/gtest.h>

TEST(PrintersTest, PrinterThatIsNotInstalledLeavesTheJobUnchanged) {
    TApp_Printer printer;
    printer.PrinterName = "No Such Printer 4711";
    QPrinter job;
    const QString before = job.printerName();
    job.setPageOrientation(QPageLayout::Portrait);
    // An unknown name returns false and must leave the job's printer and orientation as they were.
    EXPECT_FALSE(SelectConfiguredPrinter(printer, job, true));
    EXPECT_EQ(job.printerName(), before);
    EXPECT_EQ(job.pageLayout().orientation(), QPageLayout::Portrait);
}

TEST(PrintersTest, InstalledPrinterIsSelectedWithTheOrientation) {
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    if (installed.isEmpty())
        GTEST_SKIP() << "no printer installed";
    TApp_Printer printer;
    // Upper-cased, so the name must match regardless of case; the job then carries the installed
    // spelling.
    printer.PrinterName = installed.first().toUpper();
    QPrinter job;
    EXPECT_TRUE(SelectConfiguredPrinter(printer, job, true));
    EXPECT_EQ(job.printerName(), installed.first());
    EXPECT_EQ(job.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST(PrintersTest, PrinterListAsksThePrintSystemOnceInstalled) {
    InstallSystemPrinters();
    EXPECT_TRUE(TApp_PrinterList::HasInstalledPrinters());
    EXPECT_EQ(TApp_PrinterList::InstalledPrinters(), QPrinterInfo::availablePrinterNames());
    // Resets the source of installed printers that InstallSystemPrinters gave the list, so later
    // tests start without it.
    TApp_PrinterList::SetInstalledPrinters(nullptr);
}
