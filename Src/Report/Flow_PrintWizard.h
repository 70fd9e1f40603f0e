#pragma once
// The print wizard: loads a report file into a viewer of its own, shows the configured printers
// with check marks (saved at once) and the copies, and prints every copy on every enabled
// printer through a print status window. It also saves the report under another name and opens
// the preview. Threads: window thread.

#include "GUI_ReportViewer.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QMdiSubWindow;
class QWidget;
class TApp_Config;
class TGUI_PrintDialogDlg;

class TFlow_PrintWizard {
public:
    // What a print on the enabled printers came to.
    struct TPrintResult {
        int Printers = 0;           // enabled, installed printers that were tried
        int Completed = 0;          // of these, those that printed every copy
        bool Cancelled = false;     // the user cancelled a job
        bool NoDocument = false;    // the report could not be read
        QStringList FailedPrinters; // tried printers that did not print every copy
        bool Complete() const { return Printers > 0 && Completed == Printers && !Cancelled; }
    };

    // The window is an MDI child of the main window when there is one, else a window of its own
    // under owner. config: the user configuration (the application's when null).
    explicit TFlow_PrintWizard(QWidget* owner = nullptr, TApp_Config* config = nullptr);
    ~TFlow_PrintWizard();
    TFlow_PrintWizard(const TFlow_PrintWizard&) = delete;
    TFlow_PrintWizard& operator=(const TFlow_PrintWizard&) = delete;

    // Loads the file and waits until the wizard is done (printed or closed).
    void Execute(const QString& fileName, bool showPreviewButton);
    // Loads the file without waiting (Execute's first half).
    void Load(const QString& fileName, bool showPreviewButton);

    TPrintResult PrintClick();
    // The OK button: prints, and tells the director what failed.
    void OkClick();
    // Copies the report over target; false when the report is missing or the copy fails.
    bool SaveTo(const QString& target) const;
    // Copies the report over target and tells the director when that failed.
    bool SaveAs(const QString& target);
    void SaveClick();
    void PreviewClick();
    void CopiesChanged(int copies);
    void PrinterCheckChanged();

    bool Done() const { return FDone; }
    QString FileName() const { return FFileName; }
    TGUI_PrintDialogDlg* Form() const { return FForm; }
    TGUI_ReportViewer& Viewer() { return FViewer; }

    // What went wrong with a print, in the director's language; empty when it was complete.
    static QString FailureText(const TPrintResult& result, const QString& fileName);
    // Shows the director a failure; the program's error box unless replaced.
    std::function<void(const QString&)> ShowError;

    // Prints the viewer's document on every enabled, installed printer of the configuration, in
    // list order, its default number of copies each, with the configuration's margins and
    // orientation; one status window per printer, owned by owner. Every job is named by the
    // document's print title.
    static TPrintResult PrintOnPrinters(TGUI_ReportViewer& viewer, TApp_Config& config, QWidget* owner);

private:
    TApp_Config* FConfig; // not owned
    TGUI_PrintDialogDlg* FForm = nullptr;
    QPointer<QMdiSubWindow> FFrame;
    TGUI_ReportViewer FViewer;
    QString FFileName;
    bool FDone = false;
};
