/*
 * Builds the font list dialog with the list across the top row and Save and Cancel under it at the
 * right. The empty first column takes the spare width. Save starts disabled and is the default
 * button. A close first runs the close query, then the base class handles it.
 */
#include "GUI_Fonts.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

TGUI_FontsDlg::TGUI_FontsDlg(QWidget* owner) : TGUI_BaseFormDlg(owner) {
    setObjectName(QStringLiteral("TGUI_FontsDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    auto* grid = new QGridLayout(this);
    clbFonts = new QListWidget(this);
    clbFonts->setObjectName(QStringLiteral("clbFonts"));
    btnSave = new QPushButton(this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setEnabled(false);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(clbFonts, 0, 0, 1, 3);
    grid->addWidget(btnSave, 1, 1);
    grid->addWidget(btnCancel, 1, 2);
    grid->setColumnStretch(0, 1);
    SetPlacement(kWindowId, 326, 520);
    resize(520, 326);
    SetEscapeButton(btnCancel);
    FormCreate();
}

// Pairs with the FormCreate call that ends the constructor.
TGUI_FontsDlg::~TGUI_FontsDlg() {
    FormDestroy();
}

void TGUI_FontsDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(btnSave, TextId::kButtonSave);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
}

// This close is not ignored here: after the query, the base class decides what happens to the
// event.
void TGUI_FontsDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
