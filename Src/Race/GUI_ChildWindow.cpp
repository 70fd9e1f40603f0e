#include "GUI_ChildWindow.h"

#include "Core_FormSetup.h"
#include "GUI_BaseForm.h"
#include "MAIN.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>

#include <QMdiArea>
#include <QMdiSubWindow>

QMdiSubWindow* TGUI_ChildWindow::Show(QWidget* form, bool maximized) {
    QMdiArea* area = MainDlg ? MainDlg->MdiArea() : nullptr;
    if (!area) {
        if (maximized)
            form->showMaximized();
        else
            form->show();
        return nullptr;
    }
    const QSize size = form->size();
    QMdiSubWindow* frame = area->addSubWindow(form);
    frame->setAttribute(Qt::WA_DeleteOnClose, true);
    frame->setWindowTitle(form->windowTitle());
    if (maximized) {
        frame->showMaximized();
    } else {
        frame->resize(frame->sizeHint().expandedTo(size));
        frame->show();
    }
    return frame;
}

void TGUI_ChildWindow::Free(QWidget* form) {
    if (!form)
        return;
    auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    delete form;
    delete frame;
}

void TGUI_ChildWindow::SetTextId(QObject* control, int textId) {
    TCore_FormSetup::SetTextId(control, textId);
    const QString text = TGUI_BaseFormDlg::LanguageText(textId);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setText(text);
}
