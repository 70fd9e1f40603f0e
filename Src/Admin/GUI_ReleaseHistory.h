#pragma once
// The release history: one block per release of this program, newest first, under a legend of
// the change marks. It must be closed before work goes on: the application object waits for it.
// Threads: window thread only.

#include "GUI_BaseForm.h"

class QPlainTextEdit;
class QPushButton;

class TGUI_ReleaseHistoryDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    explicit TGUI_ReleaseHistoryDlg(QWidget* parent = nullptr);
    ~TGUI_ReleaseHistoryDlg() override;
    void AssignTextIds() override;

    // Returns once the close button or the close box closed the window.
    void WaitClosed();
    bool Closed() const { return FClosed; }
    // The release notes the window shows.
    static QString ReleaseNotes();

    QPlainTextEdit* mReleaseHistory = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FClosed = false;
};
