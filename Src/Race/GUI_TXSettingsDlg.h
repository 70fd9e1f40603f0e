#pragma once
// The transponder dialog's window: the first transponder number of a participant entry.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TGUI_TXSettingsDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    explicit TGUI_TXSettingsDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    QLabel* lTransponder1 = nullptr;
    QLineEdit* edtTransponder1 = nullptr; // digits only
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
