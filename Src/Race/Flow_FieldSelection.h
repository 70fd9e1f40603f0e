#pragma once
// The column-selection dialog: the race configuration's four optional grid columns, changed in
// memory on OK (the configuration file is written at its next save).
// Threads: window thread only.

#include "GUI_FieldSelectionDlg.h"

#include <QPointer>

class QWidget;

class TFlow_FieldSelection {
public:
    explicit TFlow_FieldSelection(QWidget* owner);
    ~TFlow_FieldSelection();
    TFlow_FieldSelection(const TFlow_FieldSelection&) = delete;
    TFlow_FieldSelection& operator=(const TFlow_FieldSelection&) = delete;

    // True when OK stored the flags.
    bool Execute();
    void Prepare();
    void OkClick();
    void CancelClick() { FDone = true; }
    bool Done() const { return FDone; }
    bool Accepted() const { return FAccepted; }
    TGUI_FieldSelectionDlg* Form() const { return FForm; }

private:
    QPointer<TGUI_FieldSelectionDlg> FForm;
    bool FDone = false;
    bool FAccepted = false;
};
