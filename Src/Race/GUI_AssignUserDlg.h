#pragma once
// The assign-person dialog's window: last and first name for a provisional driver, whose
// transponder number is shown read-only.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TGUI_AssignUserDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 80;

    explicit TGUI_AssignUserDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    QLabel* lName = nullptr;
    QLabel* lPrename = nullptr;
    QLabel* lTransponder = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtPrename = nullptr;
    QLineEdit* edtTransponder = nullptr; // read-only
    QPushButton* btnOk = nullptr;        // disabled until a name changes
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
