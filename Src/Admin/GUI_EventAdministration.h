#pragma once
// The event-data window: the host and the track name that the reports print.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TGUI_EventAdministrationDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 34;

    explicit TGUI_EventAdministrationDlg(QWidget* parent = nullptr);
    ~TGUI_EventAdministrationDlg() override;
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    QLabel* lHostName = nullptr;
    QLabel* lTrackName = nullptr;
    QLineEdit* edtHostName = nullptr;
    QLineEdit* edtTrackName = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
