#pragma once
// The help window: the topic tree on the left, the chosen topic's page on the right.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QPushButton;
class QSplitter;
class QTextBrowser;
class QTreeWidget;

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
    QTextBrowser* FlashPlayer = nullptr; // shows the pages
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
