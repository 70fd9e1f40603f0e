#pragma once
// The help window: the topic tree on the left, the chosen topic's page on the right.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QPushButton;
class QSplitter;
class QTreeWidget;
class TGUI_HelpBrowser;

class TGUI_HelpDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 35;

    explicit TGUI_HelpDlg(QWidget* parent = nullptr);
    ~TGUI_HelpDlg() override;
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    QTreeWidget* tvHelpMenu = nullptr;
    QSplitter* Splitter = nullptr;
    TGUI_HelpBrowser* FlashPlayer = nullptr; // shows the pages, read from the help folder only
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
