#pragma once
// The font list editor's window: a check list of font families with Save and Cancel. It is a
// dialog of its owner window that must be answered before work goes on.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QListWidget;
class QPushButton;

class TGUI_FontsDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 42; // placement only

    explicit TGUI_FontsDlg(QWidget* owner = nullptr);
    ~TGUI_FontsDlg() override;
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    QListWidget* clbFonts = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
