#pragma once
// The column-selection dialog's window: the four optional columns of the race grid.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QCheckBox;
class QPushButton;

class TGUI_FieldSelectionDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    explicit TGUI_FieldSelectionDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    QCheckBox* cbFieldTransponder = nullptr;
    QCheckBox* cbFieldClub = nullptr;
    QCheckBox* cbFieldCountry = nullptr;
    QCheckBox* cbFieldPNumber = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
