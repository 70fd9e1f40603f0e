/*
 * Lays out the print window at a fixed size. Labels sit above the printer list and the copies spin
 * box, and OK, Save, Preview and Close form a row below them. AssignTextIds replaces the built-in
 * English texts with text ids. Close requests from the title bar go only to OnCloseQuery.
 */
#include "GUI_PrintDialogDlg.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

TGUI_PrintDialogDlg::TGUI_PrintDialogDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName("GUI_PrintDialogDlg");
    setFixedSize(458, 177);
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel("Printers", this);
    Label1->setObjectName("Label1");
    cbPrinters = new QListWidget(this);
    cbPrinters->setObjectName("cbPrinters");
    Label2 = new QLabel("Copies", this);
    Label2->setObjectName("Label2");
    sedtNrOfPrints = new QSpinBox(this);
    sedtNrOfPrints->setObjectName("sedtNrOfPrints");
    // Copies range from 1 to 20, and the spin box clamps what is typed to that range.
    sedtNrOfPrints->setRange(1, 20);
    grid->addWidget(Label1, 0, 0);
    // The list spans rows 1 to 3 of column 0, so it is taller than the copies box beside it.
    grid->addWidget(cbPrinters, 1, 0, 3, 1);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(sedtNrOfPrints, 1, 1);

    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnSave = new QPushButton("Save", this);
    btnSave->setObjectName("btnSave");
    btnPrintPreview = new QPushButton("Preview", this);
    btnPrintPreview->setObjectName("btnPrintPreview");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    // The buttons keep this left-to-right order in the row.
    for (QPushButton* button : {btnOk, btnSave, btnPrintPreview, btnClose})
        buttons->addWidget(button);
    grid->addLayout(buttons, 4, 0, 1, 2);
    SetEscapeButton(btnClose);
    FormCreate();
}

void TGUI_PrintDialogDlg::AssignTextIds() {
    using namespace TextId;
    TCore_FormSetup::SetTextId(btnSave, kButtonSave);
    TCore_FormSetup::SetTextId(btnClose, kButtonClose);
    TCore_FormSetup::SetTextId(btnOk, kButtonOk);
    TCore_FormSetup::SetTextId(btnPrintPreview, kButtonPrintPreview);
    TCore_FormSetup::SetTextId(Label1, kLabelPrinters);
    TCore_FormSetup::SetTextId(Label2, kLabelCopies);
}

// The event is ignored before the query runs, so the window stays open even when no query is set.
void TGUI_PrintDialogDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (OnCloseQuery)
        OnCloseQuery();
}
