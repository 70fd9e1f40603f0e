#pragma once
// The about window: the program's version, company and copyright from its version data, with
// the date of the program file. It must be closed before work goes on: the application object
// waits for it. Threads: window thread only.

#include "GUI_InfoDlg.h"

class QLabel;

class TGUI_AboutDlg : public TGUI_InfoDlg {
    Q_OBJECT
public:
    explicit TGUI_AboutDlg(QWidget* parent = nullptr);
    ~TGUI_AboutDlg() override;
    // The version label: the version, two blanks and the file date in brackets.
    static QString VersionText(const QString& version, const QString& fileDate);

    QLabel* lVersion = nullptr;
    QLabel* lDeveloper = nullptr;
    QLabel* lCopyright = nullptr;
    QLabel* lTitle = nullptr;
};
