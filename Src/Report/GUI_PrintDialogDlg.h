#pragma once
// The print wizard's window: the configured printers with check marks, the number of copies,
// print, save-as, preview and close. The controller (TFlow_PrintWizard) wires and decides.
// Threads: window thread.

#include "GUI_BaseForm.h"

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class TGUI_PrintDialogDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    explicit TGUI_PrintDialogDlg(QWidget* parent = nullptr);

    void AssignTextIds() override;

    QListWidget* cbPrinters;
    QSpinBox* sedtNrOfPrints;
    QPushButton* btnOk;
    QPushButton* btnSave;
    QPushButton* btnClose;
    QPushButton* btnPrintPreview;
    QLabel* Label1;
    QLabel* Label2;

    // The close query; the window itself stays until its controller frees it.
    std::function<void()> OnCloseQuery;

protected:
    void closeEvent(QCloseEvent* event) override;
};
