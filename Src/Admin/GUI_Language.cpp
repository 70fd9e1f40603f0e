/*
 * The language dialog: a list of languages with a "+" button beside it, a hidden remove button
 * below that, and OK and Cancel under the list. The constructor lays these out in a grid and calls
 * FormCreate. AssignTextIds sets only the OK and Cancel texts, since the two small buttons carry
 * fixed signs. On closing, the OnCloseQuery callback runs first when set.
 */
#include "GUI_Language.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_ItemWidth.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

TGUI_LanguageDlg::TGUI_LanguageDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("LanguageDlg"));
    auto* grid = new QGridLayout(this);
    clbLanguage = new QListWidget(this);
    clbLanguage->setObjectName(QStringLiteral("clbLanguage"));
    // Every language and its file name show whole.
    TGUI_ItemWidth::Keep(clbLanguage);
    btnAddLanguage = new QPushButton(QStringLiteral("+"), this);
    btnAddLanguage->setObjectName(QStringLiteral("btnAddLanguage"));
    btnAddLanguage->setFixedWidth(32);
    // The sign is the Unicode minus sign, which matches the width of the "+".
    btnRemoveLanguage = new QPushButton(QStringLiteral("\u2212"), this);
    btnRemoveLanguage->setObjectName(QStringLiteral("btnRemoveLanguage"));
    btnRemoveLanguage->setFixedWidth(32);
    // Hidden when the dialog is built; nothing in this file shows it.
    btnRemoveLanguage->setVisible(false);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The list spans rows 0 to 2 and columns 0 to 2, beside the two sign buttons and above OK and
    // Cancel.
    grid->addWidget(clbLanguage, 0, 0, 3, 3);
    grid->addWidget(btnAddLanguage, 0, 3);
    grid->addWidget(btnRemoveLanguage, 1, 3);
    grid->addWidget(btnOk, 3, 1);
    grid->addWidget(btnCancel, 3, 2);
    // Only the list's column stretches, so the sign buttons keep their fixed 32 wide at the right.
    grid->setColumnStretch(0, 1);
    resize(416, 254);
    // SetPlacement receives 254 and 416, the same numbers that resize gives as width 416 and
    // height 254.
    SetPlacement(kPlacementId, 254, 416);
    SetEscapeButton(btnCancel);
    FormCreate();
}

void TGUI_LanguageDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(btnOk, TextId::kButtonOk);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
}

void TGUI_LanguageDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
