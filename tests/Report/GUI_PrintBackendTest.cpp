#include "GUI_PrintBackend.h"

#include "App_Printer.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <gtest/gtest.h>

// The print system learns what a job prints: its queue and a PDF printer's file carry the name.
TEST(PrintBackendTest, SystemJobCarriesItsTitleToThePrintSystem) {
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    if (installed.isEmpty())
        GTEST_SKIP() << "no printer installed";
    TApp_Printer printer;
    printer.PrinterName = installed.first();
    TGUI_SystemPrintBackend backend;
    const std::unique_ptr<QPagedPaintDevice> job =
        backend.OpenJob(printer, false, "Heat results - Group 1 - 07.03.2026 14:20:00");
    ASSERT_NE(job, nullptr);
    auto* printerJob = dynamic_cast<QPrinter*>(job.get());
    ASSERT_NE(printerJob, nullptr);
    EXPECT_EQ(printerJob->docName(), "Heat results - Group 1 - 07.03.2026 14:20:00");
}
