/*
 * The event-data dialog, with two labelled line edits for the host and track name above OK and
 * Cancel. The constructor builds and lays out the widgets, then calls FormCreate. AssignTextIds
 * sets the labels' and buttons' texts from text ids. On closing, the OnCloseQuery callback runs
 * before the base dialog's close handling.
 */
#include "GUI_EventAdministration.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TGUI_EventAdministrationDlg::TGUI_EventAdministrationDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_EventAdministrationDlg"));
    // Clearing the hint removes the minimise and maximise buttons from the title bar.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint));
    auto* grid = new QGridLayout(this);
    lHostName = new QLabel(this);
    lTrackName = new QLabel(this);
    edtHostName = new QLineEdit(this);
    edtHostName->setObjectName(QStringLiteral("edtHostName"));
    edtTrackName = new QLineEdit(this);
    edtTrackName->setObjectName(QStringLiteral("edtTrackName"));
    btnOk = new QPushButton(this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    grid->addWidget(lHostName, 0, 0);
    // Each edit spans columns 1 to 3, so it lines up over both buttons below it.
    grid->addWidget(edtHostName, 0, 1, 1, 3);
    grid->addWidget(lTrackName, 1, 0);
    grid->addWidget(edtTrackName, 1, 1, 1, 3);
    grid->addWidget(btnOk, 2, 2);
    grid->addWidget(btnCancel, 2, 3);
    // Only column 1 stretches, so OK and Cancel in columns 2 and 3 stay at the right edge as the
    // window widens.
    grid->setColumnStretch(1, 1);
    // SetPlacement receives 160 and 438, the same numbers that resize gives as width 438 and
    // height 160.
    SetPlacement(kWindowId, 160, 438);
    resize(438, 160);
    SetEscapeButton(btnCancel);
    FormCreate();
}

TGUI_EventAdministrationDlg::~TGUI_EventAdministrationDlg() {
    // Paired with the FormCreate that ends the constructor.
    FormDestroy();
}

void TGUI_EventAdministrationDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(lHostName, TextId::kLabelHostName);
    TGUI_ChildWindow::SetTextId(lTrackName, TextId::kLabelTrackName);
    TGUI_ChildWindow::SetTextId(btnOk, TextId::kButtonOk);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
}

// The caller's OnCloseQuery runs first, while the fields still hold the user's input; it is
// skipped when unset.
void TGUI_EventAdministrationDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
