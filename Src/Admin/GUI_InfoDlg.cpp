/*
 * A dialog base with a Close button; both that button and the window's close box set FClosed.
 * WaitClosed waits through TFlow_Base::WaitFor until the flag is set or the window no longer
 * exists.
 */
#include "GUI_InfoDlg.h"

#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "GUI_ChildWindow.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>

TGUI_InfoDlg::TGUI_InfoDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    btnClose = new QPushButton(this);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, [this] { FClosed = true; });
    SetEscapeButton(btnClose);
}

void TGUI_InfoDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(btnClose, TextId::kButtonClose);
}

void TGUI_InfoDlg::WaitClosed() {
    // The QPointer becomes null if the window is deleted during the wait, which also ends it
    // instead of reading a deleted object.
    QPointer<TGUI_InfoDlg> self(this);
    TFlow_Base::WaitFor([&self] { return !self || self->FClosed; });
}

void TGUI_InfoDlg::closeEvent(QCloseEvent* event) {
    FClosed = true;
    TGUI_BaseFormDlg::closeEvent(event);
}
