#pragma once
// Base of the information windows that must be closed before work goes on (about, release
// history): a close button, and a closed flag that the button and the close box set; the
// application object waits for it. Threads: window thread only.

#include "GUI_BaseForm.h"

class QPushButton;

class TGUI_InfoDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    explicit TGUI_InfoDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    // Returns once the close button or the close box closed the window.
    void WaitClosed();
    bool Closed() const { return FClosed; }

    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FClosed = false;
};
