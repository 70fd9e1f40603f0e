#pragma once
// The release history: one block per release of this program, newest first, under a legend of
// the change marks. It must be closed before work goes on: the application object waits for it.
// Threads: window thread only.

#include "GUI_InfoDlg.h"

class QPlainTextEdit;

class TGUI_ReleaseHistoryDlg : public TGUI_InfoDlg {
    Q_OBJECT
public:
    explicit TGUI_ReleaseHistoryDlg(QWidget* parent = nullptr);
    ~TGUI_ReleaseHistoryDlg() override;
    // The release notes the window shows.
    static QString ReleaseNotes();

    QPlainTextEdit* mReleaseHistory = nullptr;
};
