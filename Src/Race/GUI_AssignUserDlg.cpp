/*
 * Builds the assign-person window: last-name and first-name fields capped at kMaxNameLength
 * characters, and a read-only transponder field, in three rows above OK and Cancel. OK starts
 * disabled and is the default button, and Cancel answers Escape. AssignTextIds sets the captions.
 * A close calls OnCloseQuery, when one is set, before the base class handles it.
 */
#include "GUI_AssignUserDlg.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Every widget has the dialog as parent, so Qt frees it with the dialog. Each field spans columns
// 1 and 2, so the two buttons in the last row share the width of the fields above them.
TGUI_AssignUserDlg::TGUI_AssignUserDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    auto* grid = new QGridLayout(this);
    lName = new QLabel(this);
    lPrename = new QLabel(this);
    lTransponder = new QLabel(this);
    edtName = new QLineEdit(this);
    edtName->setMaxLength(kMaxNameLength);
    edtPrename = new QLineEdit(this);
    edtPrename->setMaxLength(kMaxNameLength);
    edtTransponder = new QLineEdit(this);
    edtTransponder->setReadOnly(true);
    btnOk = new QPushButton(this);
    btnOk->setEnabled(false);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    grid->addWidget(lName, 0, 0);
    grid->addWidget(edtName, 0, 1, 1, 2);
    grid->addWidget(lPrename, 1, 0);
    grid->addWidget(edtPrename, 1, 1, 1, 2);
    grid->addWidget(lTransponder, 2, 0);
    grid->addWidget(edtTransponder, 2, 1, 1, 2);
    grid->addWidget(btnOk, 3, 1);
    grid->addWidget(btnCancel, 3, 2);
    resize(360, 150);
    SetEscapeButton(btnCancel);
    FormCreate();
}

void TGUI_AssignUserDlg::AssignTextIds() {
    // The name label shows the last name, the first-name label the first name.
    TGUI_ChildWindow::SetTextId(lName, TextId::kLabelLastName);
    TGUI_ChildWindow::SetTextId(lPrename, TextId::kLabelFirstName);
    TGUI_ChildWindow::SetTextId(lTransponder, TextId::kColumnTransponder);
    TGUI_ChildWindow::SetTextId(btnOk, TextId::kButtonOk);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
}

// OnCloseQuery returns nothing, so it cannot refuse the close; the base class always handles the
// event afterwards.
void TGUI_AssignUserDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
