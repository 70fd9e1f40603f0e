#pragma once
// The language selection's window: the configured languages as a check list (one checked),
// add and remove buttons, OK and Cancel. Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QListWidget;
class QPushButton;

class TGUI_LanguageDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kPlacementId = 27;

    explicit TGUI_LanguageDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    QListWidget* clbLanguage = nullptr;
    QPushButton* btnAddLanguage = nullptr;
    QPushButton* btnRemoveLanguage = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
