/*
 * Checks the print wizard from loading a report through to print jobs, using a fake print backend
 * that records each job as a file and a title. Three printers are configured, but only the first
 * two are installed in the backend, so the tests can cover disabled, uninstalled and broken
 * printers. Tests start a print either with PrintClick, which returns a result counting printers
 * and completions, or through the form's OK button, which reports problems through the ShowError
 * callback. Cancelling goes through the modal status form that the backend's per-page hook finds
 * while a job is running. Other tests cover the printer list and copy count on the form, saving
 * the report, running the wizard alongside a preview, and how print jobs are named.
 */
#include "Flow_PrintWizard.h"

#include "App_Config.h"
#include "App_Printer.h"
#include "App_PrinterList.h"
#include "Core.h"
#include "Core_Language.h"
#include "Flow_PrintPreview.h"
#include "GUI_PrintDialogDlg.h"
#include "GUI_PrintPreviewDlg.h"
#include "GUI_PrnStatusForm.h"
#include "GuiFakePrintBackend.h"
#include "MAIN.h"
#include "Platform_Clock.h"
#include "Platform_FakeClock.h"
#include "Platform_IniFile.h"
#include "Race_ReportManager.h"
#include "ReportFixtures.h"
#include "Report_ConfigManager.h"
#include "TempProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Writes an HTML report whose heading and every row carry the marker, so page text taken from a
// printed PDF shows which document was printed and whether its last row was reached.
QString WriteReport(const TTempProgramFolder& folder, const QString& name, const QString& marker, int rows) {
    QDir().mkpath(folder.Path() + "Reports");
    QString html = "<html><body><h1>" + marker + "</h1><table>";
    for (int i = 1; i <= rows; ++i)
        html += QString("<tr><td>%1 row %2</td></tr>").arg(marker).arg(i);
    html += "</table></body></html>";
    const QString file = folder.Path() + "Reports/" + name;
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(html.toLatin1());
    return file;
}

// The members are built in declaration order: the folder comes before the backend that uses its
// path, and the report is written last into that folder.
class PrintWizardTest : public ::testing::Test {
protected:
    // The printers are added in the order Alpha, Beta, Gamma, and Enable and the cases rely on
    // that order through their indexes.
    PrintWizardTest() {
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            FConfig.PrinterList()->AddPrinter(name);
    }
    // Sets the enabled flag of the printer at each index and saves it to the printer ini file
    // right away. Printers past the end of the list are left as they are.
    void Enable(const QList<bool>& enabled) {
        for (int i = 0; i < enabled.size(); ++i) {
            TApp_Printer* printer = FConfig.PrinterList()->Items(i);
            printer->Enabled = enabled[i];
            FConfig.PrinterList()->SavePrinter(*printer);
        }
    }
    // Finds the ini section whose PrinterName matches and reads its Enabled key. A missing key
    // counts as enabled, and a printer with no section counts as disabled.
    bool SavedEnabled(const QString& name) const {
        const TIniFile ini(TApp_PrinterList::IniFileName());
        for (const QString& section : ini.ReadSections())
            if (ini.ReadString(section, "PrinterName", "") == name)
                return ini.ReadBool(section, "Enabled", true);
        return false;
    }

    TTempProgramFolder FFolder{false};
    TApp_Config FConfig;
    // Gamma is configured but not installed.
    TFakePrintBackend FBackend{FFolder.Path(), {"Alpha", "Beta"}};
    // 150 rows, so a report spans several pages.
    QString FReport = WriteReport(FFolder, "heat.html", "HeatMarker", 150);
};

// For every printer that is both enabled and installed, the wizard creates one job per copy, in
// the orientation that was set. Each job holds all pages of the report.
TEST_F(PrintWizardTest, PrintsEveryCopyOnEveryEnabledInstalledPrinter) {
    struct Case {
        const char* name;
        QList<bool> enabled; // Alpha, Beta, Gamma
        int copies;
        bool landscape;
        int alphaJobs;
        int betaJobs;
    };
    const Case cases[] = {
        {"two printers three copies", {true, true, false}, 3, false, 3, 3},
        {"first disabled", {false, true, false}, 2, true, 0, 2},
        {"none enabled", {false, false, false}, 2, false, 0, 0},
        {"uninstalled one skipped", {true, false, true}, 1, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts jobs on a backend created for that case only, so jobs from earlier
        // cases do not add up.
        TFakePrintBackend backend(FFolder.Path(), {"Alpha", "Beta"});
        Enable(c.enabled);
        FConfig.DefaultCopies = c.copies;
        FConfig.SetLandscape(c.landscape);
        TFlow_PrintWizard wizard(nullptr, &FConfig);
        wizard.Load(FReport, true);
        const TFlow_PrintWizard::TPrintResult result = wizard.PrintClick();
        // Laid out for the paper of the jobs.
        const int pages = wizard.Viewer().PageCount();

        EXPECT_TRUE(wizard.Done());
        EXPECT_EQ(int(backend.JobsOf("Alpha").size()), c.alphaJobs);
        EXPECT_EQ(int(backend.JobsOf("Beta").size()), c.betaJobs);
        EXPECT_TRUE(backend.JobsOf("Gamma").empty());
        // A print counts as complete only when at least one job was produced.
        EXPECT_EQ(result.Complete(), c.alphaJobs + c.betaJobs > 0);
        for (const TFakePrintBackend::TJob& job : backend.Jobs()) {
            EXPECT_EQ(job.Landscape, c.landscape);
            const QStringList texts = PdfPages(job.File);
            // The count comes from PageCount read after printing, so each job's PDF must have
            // exactly as many pages as the viewer laid out for the paper.
            ASSERT_EQ(texts.size(), pages);
            EXPECT_TRUE(texts.last().contains("HeatMarker row 150"));
        }
    }
}

// Cancel stops the remaining copies on the printer that was running, while the next printer still
// prints all of its copies.
TEST_F(PrintWizardTest, CancelStopsTheRestOfThatPrinterOnlyAndIsReported) {
    Enable({true, true, false});
    FConfig.DefaultCopies = 3;
    TFlow_PrintWizard wizard(nullptr, &FConfig);
    wizard.Load(FReport, true);
    const int pages = wizard.Viewer().PageCount();
    ASSERT_GE(pages, 3);
    QString statusText;
    // The hook receives the job's index and the index of the page being started. Page index 1 is
    // the second page, which is why the status form then shows "Page Number 2".
    FBackend.OnNewPage = [&](int job, int newPages) {
        // While Alpha's first copy turns to its second page, the user presses Cancel.
        if (job == 0 && newPages == 1) {
            auto* status = qobject_cast<TPrnStatusForm*>(QApplication::activeModalWidget());
            ASSERT_NE(status, nullptr);
            statusText = status->StatusLabel()->text();
            status->CancelButton()->click();
        }
    };
    const TFlow_PrintWizard::TPrintResult result = wizard.PrintClick();

    EXPECT_EQ(statusText, "Page Number 2");
    const auto alpha = FBackend.JobsOf("Alpha");
    const auto beta = FBackend.JobsOf("Beta");
    ASSERT_EQ(alpha.size(), 3u);
    ASSERT_EQ(beta.size(), 3u);
    // Alpha's first copy ends after the two pages it had begun, and its two later copies come out
    // empty. All three of Beta's copies are full.
    EXPECT_EQ(PdfPages(alpha[0].File).size(), 2);
    EXPECT_EQ(PdfPages(alpha[1].File).size(), 0);
    EXPECT_EQ(PdfPages(alpha[2].File).size(), 0);
    for (const auto& job : beta)
        EXPECT_EQ(PdfPages(job.File).size(), pages);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_FALSE(result.Complete());
    EXPECT_TRUE(wizard.Done());
}

// A broken printer still counts among the printers but not among the completed ones, so the result
// is incomplete.
TEST_F(PrintWizardTest, PrinterThatCannotPrintMakesTheResultIncomplete) {
    Enable({true, true, false});
    FBackend.Broken = QStringList{"Beta"};
    TFlow_PrintWizard wizard(nullptr, &FConfig);
    wizard.Load(FReport, true);
    const TFlow_PrintWizard::TPrintResult result = wizard.PrintClick();
    EXPECT_EQ(result.Printers, 2);
    EXPECT_EQ(result.Completed, 1);
    EXPECT_FALSE(result.Complete());
}

// The list shows all three configured printers, including the uninstalled one, and each check box
// reflects the saved enabled flag.
TEST_F(PrintWizardTest, ListShowsConfiguredPrintersAndSavesACheckChangeAtOnce) {
    Enable({true, false, true});
    FConfig.DefaultCopies = 4;
    TFlow_PrintWizard wizard(nullptr, &FConfig);
    QListWidget* list = wizard.Form()->cbPrinters;
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Alpha");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(wizard.Form()->sedtNrOfPrints->value(), 4);

    // Changing a check box writes the printer's ini entry at once, with no OK needed. Gamma was
    // not touched and stays enabled.
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(SavedEnabled("Alpha"));
    EXPECT_TRUE(SavedEnabled("Beta"));
    EXPECT_TRUE(SavedEnabled("Gamma"));

    // A copy count outside 1..20 is stored as the nearest limit: 25 becomes 20 and 0 becomes 1.
    wizard.Form()->sedtNrOfPrints->setValue(25);
    EXPECT_EQ(FConfig.DefaultCopies, 20);
    wizard.Form()->sedtNrOfPrints->setValue(0);
    EXPECT_EQ(FConfig.DefaultCopies, 1);
}

TEST_F(PrintWizardTest, SaveCopiesTheReportOverAnExistingFile) {
    TFlow_PrintWizard wizard(nullptr, &FConfig);
    wizard.Load(FReport, true);
    const QString target = FFolder.Path() + "copy.html";
    QFile old(target);
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    // Saving replaces the old contents of an existing target with the report itself.
    EXPECT_TRUE(wizard.SaveTo(target));
    QFile copy(target);
    copy.open(QIODevice::ReadOnly);
    EXPECT_TRUE(copy.readAll().contains("HeatMarker row 150"));

    // When the loaded report does not exist, saving fails and no target file is created.
    TFlow_PrintWizard missing(nullptr, &FConfig);
    missing.Load(FFolder.Path() + "Reports/none.html", true);
    EXPECT_FALSE(missing.SaveTo(FFolder.Path() + "other.html"));
    EXPECT_FALSE(QFile::exists(FFolder.Path() + "other.html"));
}

// Enabling only Alpha gives exactly one job for the check below.
TEST_F(PrintWizardTest, EachCallerPrintsItsOwnDocument) {
    Enable({true, false, false});
    const QString lapList = WriteReport(FFolder, "laps.html", "LapListMarker", 10);
    TFlow_PrintWizard wizard(nullptr, &FConfig);
    wizard.Load(FReport, true);
    // Another caller loads and clears its own document in between.
    TFlow_PrintPreview preview(&FConfig);
    preview.Open(lapList);
    preview.Viewer().Clear();
    TFlow_PrintWizard other(nullptr, &FConfig);
    other.Load(lapList, true);

    wizard.PrintClick();
    ASSERT_EQ(FBackend.Jobs().size(), 1u);
    const QString text = PdfPages(FBackend.Jobs()[0].File).join('\n');
    EXPECT_TRUE(text.contains("HeatMarker row 1"));
    EXPECT_FALSE(text.contains("LapListMarker"));
}

TEST_F(PrintWizardTest, ExecuteWaitsForOkAndHidesThePreviewButtonWhenAsked) {
    Enable({true, false, false});
    FConfig.DefaultCopies = 1;
    TFlow_PrintWizard wizard(nullptr, &FConfig);
    bool previewVisible = true;
    // The zero-delay timer runs inside the modal loop of Execute. With false as the second
    // argument the preview button must be hidden, and clicking OK ends Execute with one job
    // printed.
    QTimer::singleShot(0, [&] {
        previewVisible = wizard.Form()->btnPrintPreview->isVisible();
        wizard.Form()->btnOk->click();
    });
    wizard.Execute(FReport, false);
    EXPECT_FALSE(previewVisible);
    EXPECT_TRUE(wizard.Done());
    EXPECT_EQ(FBackend.Jobs().size(), 1u);
}

// Preview is opened by a click that gives its button the focus; once the preview is closed, Enter
// prints (OK is the default button), on its own window and as a window of the main window.
TEST_F(PrintWizardTest, EnterAfterThePreviewPrints) {
    struct Case {
        const char* Name;
        bool MainWindow;
    };
    // The same flow runs once with the wizard as a window of its own and once with a main window
    // shown.
    const Case cases[] = {{"window of its own", false}, {"window of the main window", true}};
    Enable({true, false, false});
    FConfig.DefaultCopies = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TMainDlg> main;
        if (c.MainWindow) {
            main = std::make_unique<TMainDlg>(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
            main->resize(1000, 700);
            main->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        }
        const size_t jobsBefore = FBackend.Jobs().size();
        TFlow_PrintWizard wizard(nullptr, &FConfig);
        wizard.Load(FReport, true);
        TGUI_PrintDialogDlg* form = wizard.Form();
        if (!c.MainWindow) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        }
        QApplication::processEvents();
        // Every preview that opens is looked at and closed.
        int previews = 0;
        // Polls every 20 ms for any visible preview form, counts it and closes it, so the preview
        // opened by the click cannot block the test.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* preview = qobject_cast<TGUI_PrintPreviewDlg*>(widget); preview && preview->isVisible()) {
                    ++previews;
                    preview->btnClose->click();
                }
        });
        closer.start(20);
        // The click returns only after the preview has been shown and closed, which is why exactly
        // one preview must have been counted here.
        QTest::mouseClick(form->btnPrintPreview, Qt::LeftButton);
        ASSERT_EQ(previews, 1);
        // The preview's frame goes and its owner comes back to the front in the events after it; a
        // window of its own is the active one again, as the window manager makes it.
        QTest::qWait(100);
        if (!c.MainWindow) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        }
        // Closing the preview must not close the wizard, and the keyboard focus must come back to
        // the wizard's form.
        ASSERT_FALSE(wizard.Done());
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && (focused == form || form->isAncestorOf(focused)))
            << (focused ? focused->objectName().toStdString() : "none");
        // Return on the focused widget must set off OK as the default button. It prints one job
        // without opening another preview.
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_EQ(previews, 1);
        EXPECT_TRUE(wizard.Done());
        EXPECT_EQ(FBackend.Jobs().size(), jobsBefore + 1);
    }
}

TEST_F(PrintWizardTest, OkTellsTheDirectorWhatWasNotPrinted) {
    TCore core;
    core.SetLanguage(std::make_unique<TCore_Language>());
    // Loads built-in language 2 so that the messages shown to the user are the English texts
    // compared below.
    ASSERT_TRUE(core.Language()->LoadBuiltIn(2));
    struct Case {
        const char* name;
        QList<bool> enabled; // Alpha, Beta, Gamma (not installed)
        QStringList broken;
        bool cancel;
        bool missingReport;
        const char* told; // empty: nothing is shown
    };
    const Case cases[] = {
        {"printed", {true, false, false}, {}, false, false, ""},
        {"no printer enabled",
         {false, false, false},
         {},
         false,
         false,
         "Nothing was printed: no printer of the configuration is enabled and installed."},
        {"only an uninstalled printer",
         {false, false, true},
         {},
         false,
         false,
         "Nothing was printed: no printer of the configuration is enabled and installed."},
        {"broken printer", {true, true, false}, {"Beta"}, false, false, "The report could not be printed on: Beta"},
        {"cancelled",
         {true, false, false},
         {},
         true,
         false,
         "Printing was cancelled: the report was not printed completely.\nThe report could not be printed on: Alpha"},
        {"report gone",
         {true, false, false},
         {},
         false,
         true,
         "The report heat.html could not be read; nothing was printed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakePrintBackend backend(FFolder.Path(), {"Alpha", "Beta"});
        // Each case gets a backend of its own, with the given printers broken and, for the cancel
        // case, a hook that presses Cancel on the status form at every new page.
        backend.Broken = c.broken;
        if (c.cancel)
            backend.OnNewPage = [](int, int) {
                if (auto* status = qobject_cast<TPrnStatusForm*>(QApplication::activeModalWidget()))
                    status->CancelButton()->click();
            };
        Enable(c.enabled);
        FConfig.DefaultCopies = 1;
        TFlow_PrintWizard wizard(nullptr, &FConfig);
        QStringList told;
        // Collects the messages instead of showing dialogs, so that each case can compare them
        // joined with '|'.
        wizard.ShowError = [&](const QString& text) { told << text; };
        // The missing-report case points at a folder that does not exist, so the report cannot be
        // read.
        wizard.Load(c.missingReport ? FFolder.Path() + "Reports/gone/heat.html" : FReport, true);
        wizard.Form()->btnOk->click();
        EXPECT_TRUE(wizard.Done());
        // A cancelled print gives two messages joined into one text: the cancel notice and the
        // printer that did not finish.
        EXPECT_EQ(told.join('|'), QString(c.told));
    }
}

// A save into a folder that does not exist returns false and reports the full target path once. A
// save that succeeds reports nothing.
TEST_F(PrintWizardTest, FailedSaveAsIsReported) {
    TCore core;
    core.SetLanguage(std::make_unique<TCore_Language>());
    ASSERT_TRUE(core.Language()->LoadBuiltIn(2));
    TFlow_PrintWizard wizard(nullptr, &FConfig);
    QStringList told;
    wizard.ShowError = [&](const QString& text) { told << text; };
    wizard.Load(FReport, true);
    const QString nowhere = FFolder.Path() + "no/such/folder/copy.html";
    EXPECT_FALSE(wizard.SaveAs(nowhere));
    EXPECT_EQ(told, QStringList{"The report could not be saved as " + nowhere + "."});
    told.clear();
    EXPECT_TRUE(wizard.SaveAs(FFolder.Path() + "copy.html"));
    EXPECT_TRUE(told.isEmpty());
}

// A print job is named after what it prints, so that the print system keeps the jobs of a race
// day apart: a heat's results with its group and its start, a driver's lap list with his group
// and the time it was written, and a page without a print title by its file's name.
TEST_F(PrintWizardTest, EveryJobIsNamedAfterWhatItPrints) {
    // One enabled printer and one copy give exactly one job per case, in the order of the cases.
    Enable({true, false, false});
    FConfig.DefaultCopies = 1;
    // The fixed clock supplies the time at which the lap list is written, 14:25:30, which appears
    // in its expected job title.
    TFakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(14, 25, 30))};
    TClockScope scope{clock};
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, FixtureText);
    const TReport_HeatInput first = FixtureHeat(3, 4); // group 1, started 07.03.2026 14:20:00
    TReport_HeatInput second = FixtureHeat(3, 4);
    // The second heat differs only in its start time, so the two heat titles can only differ by
    // that time.
    second.Page.HeatStart = QDateTime(QDate(2026, 3, 7), QTime(14, 31, 5));
    TReport_LapListInput laps;
    laps.Transponder = "4711";
    laps.FullName = "Meier Hans";
    laps.GroupTitleText = "Group 1";
    laps.LapTimes = {20000, 21000};
    struct Case {
        QString File;
        QString Title;
    };
    // A plain report with no print title is named after its file name without the extension.
    const Case cases[] = {
        {reports.CreateOnlineReport(first, 0), "Heat results - Group 1 - 07.03.2026 14:20:00"},
        {reports.CreateOnlineReport(second, 0), "Heat results - Group 1 - 07.03.2026 14:31:05"},
        {reports.CreateLapListReport(laps), "Laps of Meier Hans (4711) - Group 1 - 07.03.2026 14:25:30"},
        {FReport, "heat"},
    };
    for (const Case& c : cases) {
        TFlow_PrintWizard wizard(nullptr, &FConfig);
        wizard.Load(c.File, true);
        EXPECT_TRUE(wizard.PrintClick().Complete()) << c.File.toStdString();
    }
    // Jobs are compared by position, so each case must have produced exactly one job in case
    // order.
    ASSERT_EQ(FBackend.Jobs().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FBackend.Jobs()[i].Title, cases[i].Title);
}

} // namespace
