/*
 * Runs the print dialog for one report file. The constructor builds the form, lists the
 * configuration's printers with check marks and wires each button to a method. Execute loads the
 * file into the wizard's own viewer and waits until OK, Close or the window's close query sets
 * FDone. OK goes through PrintClick to PrintOnPrinters, which gathers a TPrintResult; FailureText
 * turns that result into the message that ShowError shows. Edits to the check marks and the copies
 * count write straight into the shared configuration, while Preview runs a nested print preview
 * and then gives focus back to the OK button.
 */
#include "Flow_PrintWizard.h"

#include "App_Config.h"
#include "App_Printer.h"
#include "App_PrinterList.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_LanguageManager.h"
#include "Core_TextIds.h"
#include "FileUtils.h"
#include "Flow_Base.h"
#include "Flow_PrintPreview.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_PrintBackend.h"
#include "GUI_PrintDialogDlg.h"
#include "GUI_PrnStatusForm.h"
#include "MAIN.h"
#include "Platform_Format.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The upper page bound given to PrintPages, with 1 as the first page, so a print asks for pages 1
// to 9999 of the report.
constexpr int kLastPage = 9999;

// Uses the application's configuration when none is given; the result is null when there is
// neither, so FConfig may be null in every method below.
TApp_Config* DefaultConfig(TApp_Config* config) {
    if (config)
        return config;
    return Core ? Core->AppConfig() : nullptr;
}

// Without a core or a language, it formats the language manager's missing-text placeholder for the
// id with the same arguments, so a message is still produced.
QString Text(int id, const QList<TFormatArg>& args) {
    if (Core && Core->Language())
        return Core->Language()->Format(id, args);
    return SafeFormat(TCore_LanguageManager::MissingText(id), args);
}

} // namespace

// The form gets owner as its parent only when there is no MDI area, and it is then made a
// top-level window with a title bar.
TFlow_PrintWizard::TFlow_PrintWizard(QWidget* owner, TApp_Config* config) : FConfig(DefaultConfig(config)) {
    QMdiArea* area = MainDlg ? MainDlg->MdiArea() : nullptr;
    FForm = new TGUI_PrintDialogDlg(area ? nullptr : owner);
    if (!area)
        FForm->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    FForm->SetCaptionId(TextId::kPrintWizardCaption, 0);

    // ShowError is public and may be replaced or cleared; OkClick and SaveAs check it for null
    // before calling it.
    ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
    QObject::connect(FForm->btnOk, &QPushButton::clicked, FForm, [this] { OkClick(); });
    QObject::connect(FForm->btnSave, &QPushButton::clicked, FForm, [this] { SaveClick(); });
    QObject::connect(FForm->btnPrintPreview, &QPushButton::clicked, FForm, [this] { PreviewClick(); });
    // Close and the close query only set FDone; the wait loop in Execute notices this and returns.
    QObject::connect(FForm->btnClose, &QPushButton::clicked, FForm, [this] { FDone = true; });
    FForm->OnCloseQuery = [this] { FDone = true; };

    // The spin box and the list are filled before their change signals are connected below, so
    // loading the first values writes nothing back to the configuration.
    if (FConfig) {
        FForm->sedtNrOfPrints->setValue(FConfig->DefaultCopies);
        if (TApp_PrinterList* printers = FConfig->PrinterList())
            for (int i = 0; i < printers->Count(); ++i) {
                const TApp_Printer* printer = printers->Items(i);
                // Each row's text is the printer's name, and PrinterCheckChanged uses that text to
                // find the printer again.
                auto* item = new QListWidgetItem(printer->PrinterName, FForm->cbPrinters);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                item->setCheckState(printer->Enabled ? Qt::Checked : Qt::Unchecked);
            }
    }
    QObject::connect(FForm->sedtNrOfPrints, &QSpinBox::valueChanged, FForm,
                     [this](int value) { CopiesChanged(value); });
    QObject::connect(FForm->cbPrinters, &QListWidget::itemChanged, FForm, [this] { PrinterCheckChanged(); });

    // FFrame keeps the frame that ShowKept returns; PreviewClick uses it to make this window the
    // active one again.
    FFrame = TGUI_ChildWindow::ShowKept(FForm, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

TFlow_PrintWizard::~TFlow_PrintWizard() {
    TGUI_ChildWindow::Free(FForm);
}

void TFlow_PrintWizard::Load(const QString& fileName, bool showPreviewButton) {
    FFileName = fileName;
    FForm->btnPrintPreview->setVisible(showPreviewButton);
    FViewer.LoadFile(fileName);
}

void TFlow_PrintWizard::Execute(const QString& fileName, bool showPreviewButton) {
    Load(fileName, showPreviewButton);
    // Blocks until FDone is set; PrintClick sets it even when the print failed.
    TFlow_Base::WaitFor([this] { return FDone; });
}

TFlow_PrintWizard::TPrintResult TFlow_PrintWizard::PrintOnPrinters(TGUI_ReportViewer& viewer, TApp_Config& config,
                                                                   QWidget* owner) {
    TPrintResult result;
    TApp_PrinterList* printers = config.PrinterList();
    result.NoDocument = !viewer.HasDocument();
    // A missing document or printer list returns at once with Printers 0; FailureText then reports
    // the file as unreadable or says no printer was found.
    if (!printers || result.NoDocument)
        return result;
    TGUI_PrintBackend& backend = TGUI_PrintBackend::Current();
    const QString title = viewer.PrintTitle();
    for (int i = 0; i < printers->Count(); ++i) {
        const TApp_Printer* printer = printers->Items(i);
        if (!printer->Enabled)
            continue;
        // An uninstalled printer is skipped; each copy is a job of its own.
        std::unique_ptr<QPagedPaintDevice> job = backend.OpenJob(*printer, config.IsLandscape(), title);
        if (!job)
            continue;
        // A printer counts as tried once its first job opens; if a later copy fails, it still
        // counts in Printers but not in Completed.
        ++result.Printers;
        TPrnStatusForm status(owner);
        bool complete = true;
        // The job opened above serves the first copy, and reset releases each job, so every later
        // copy opens a new one. Example: 3 copies on two enabled printers make six jobs and two
        // status windows.
        for (int copy = 0; copy < config.DefaultCopies; ++copy) {
            if (!job)
                job = backend.OpenJob(*printer, config.IsLandscape(), title);
            viewer.SetMargins(config);
            bool aborted = false;
            // A copy fails when its job cannot be opened or PrintPages returns false; the loop
            // still goes on with the remaining copies.
            if (!job || !status.PrintPages(viewer, *job, 1, kLastPage, aborted))
                complete = false;
            if (aborted)
                result.Cancelled = true;
            job.reset();
        }
        if (complete)
            ++result.Completed;
        else
            result.FailedPrinters.append(printer->PrinterName);
    }
    return result;
}

// One line per problem, joined by newlines; an unreadable document gets its own message alone. A
// complete result yields an empty string, which OkClick takes as success.
QString TFlow_PrintWizard::FailureText(const TPrintResult& result, const QString& fileName) {
    if (result.NoDocument)
        return Text(TextId::kPrintReportUnreadable, {QFileInfo(fileName).fileName()});
    QStringList lines;
    if (result.Printers == 0)
        lines << Text(TextId::kPrintNoPrinter, {});
    if (result.Cancelled)
        lines << Text(TextId::kPrintCancelled, {});
    if (!result.FailedPrinters.isEmpty())
        lines << Text(TextId::kPrintFailedOn, {result.FailedPrinters.join(QStringLiteral(", "))});
    return lines.join('\n');
}

void TFlow_PrintWizard::OkClick() {
    const TPrintResult result = PrintClick();
    const QString failure = FailureText(result, FFileName);
    if (!failure.isEmpty() && ShowError)
        ShowError(failure);
}

TFlow_PrintWizard::TPrintResult TFlow_PrintWizard::PrintClick() {
    TPrintResult result;
    // With no configuration nothing is printed, and the default result, with Printers 0, makes
    // OkClick report that there is no printer.
    if (FConfig)
        result = PrintOnPrinters(FViewer, *FConfig, FForm);
    FDone = true;
    return result;
}

bool TFlow_PrintWizard::SaveTo(const QString& target) const {
    // Refuses when either name is empty or the report file no longer exists.
    return !FFileName.isEmpty() && !target.isEmpty() && QFileInfo::exists(FFileName) &&
           CopyFileTo(FFileName, target, true);
}

void TFlow_PrintWizard::SaveClick() {
    // The dialog starts on the report's own name and adds html when no suffix is typed; a
    // cancelled dialog does nothing.
    QFileDialog dialog(FForm);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("html");
    dialog.selectFile(FFileName);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveAs(dialog.selectedFiles().first());
}

bool TFlow_PrintWizard::SaveAs(const QString& target) {
    if (SaveTo(target))
        return true;
    if (ShowError)
        ShowError(Text(TextId::kSaveAsFailed, {target}));
    return false;
}

void TFlow_PrintWizard::PreviewClick() {
    {
        // The preview lives in its own scope, so it is destroyed before focus is set back here;
        // its Execute returns only when the preview window is closed.
        TFlow_PrintPreview preview(FConfig);
        preview.Execute(FFileName, false);
    }
    // Back from the preview, Enter prints: the default button takes back the focus that the
    // click gave the preview button, once this window is the current one again.
    if (FFrame && FFrame->mdiArea())
        FFrame->mdiArea()->setActiveSubWindow(FFrame);
    else if (!FFrame)
        FForm->activateWindow();
    FForm->btnOk->setFocus(Qt::OtherFocusReason);
}

void TFlow_PrintWizard::CopiesChanged(int copies) {
    // Goes straight into the configuration in memory, so the next print uses the new number;
    // nothing is written to a file here.
    if (FConfig)
        FConfig->DefaultCopies = copies;
}

void TFlow_PrintWizard::PrinterCheckChanged() {
    TApp_PrinterList* printers = FConfig ? FConfig->PrinterList() : nullptr;
    if (!printers)
        return;
    // Saves only the printers whose enabled state differs from their check mark, so one changed
    // row saves one printer; a row whose name matches no printer is skipped.
    for (int i = 0; i < FForm->cbPrinters->count(); ++i) {
        const QListWidgetItem* item = FForm->cbPrinters->item(i);
        TApp_Printer* printer = printers->FindByName(item->text());
        const bool checked = item->checkState() == Qt::Checked;
        if (printer && printer->Enabled != checked) {
            printer->Enabled = checked;
            printers->SavePrinter(*printer);
        }
    }
}
