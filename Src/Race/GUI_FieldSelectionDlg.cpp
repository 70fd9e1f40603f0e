/*
 * Builds the column-selection window: four check boxes, one for each optional race-grid column,
 * stacked above OK and Cancel. OK is the default button and Cancel answers Escape. The constructor
 * assigns the captions itself once FormCreate has run. A close calls OnCloseQuery, when one is
 * set, before the base class handles it.
 */
#include "GUI_FieldSelectionDlg.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QPushButton>

TGUI_FieldSelectionDlg::TGUI_FieldSelectionDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    auto* grid = new QGridLayout(this);
    cbFieldTransponder = new QCheckBox(this);
    cbFieldClub = new QCheckBox(this);
    cbFieldCountry = new QCheckBox(this);
    cbFieldPNumber = new QCheckBox(this);
    btnOk = new QPushButton(this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    // Each check box spans both columns, so the two buttons in row 4 split its width between them.
    grid->addWidget(cbFieldTransponder, 0, 0, 1, 2);
    grid->addWidget(cbFieldClub, 1, 0, 1, 2);
    grid->addWidget(cbFieldCountry, 2, 0, 1, 2);
    grid->addWidget(cbFieldPNumber, 3, 0, 1, 2);
    grid->addWidget(btnOk, 4, 0);
    grid->addWidget(btnCancel, 4, 1);
    resize(260, 180);
    SetEscapeButton(btnCancel);
    FormCreate();
    // The captions are set here, after FormCreate, so the window has its texts before it is first
    // shown.
    AssignTextIds();
}

void TGUI_FieldSelectionDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
    TGUI_ChildWindow::SetTextId(btnOk, TextId::kButtonOk);
    TGUI_ChildWindow::SetTextId(cbFieldTransponder, TextId::kFieldTransponder);
    TGUI_ChildWindow::SetTextId(cbFieldClub, TextId::kFieldClub);
    TGUI_ChildWindow::SetTextId(cbFieldCountry, TextId::kFieldCountry);
    TGUI_ChildWindow::SetTextId(cbFieldPNumber, TextId::kFieldParticipantNumber);
}

void TGUI_FieldSelectionDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
