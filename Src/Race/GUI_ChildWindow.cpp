#include "GUI_ChildWindow.h"

#include "Core_FormSetup.h"
#include "GUI_BaseForm.h"
#include "GUI_ItemWidth.h"
#include "MAIN.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace {

const char* const kOwnerProperty = "ownerSubWindow";

// Centres a frame over the visible part of its owner, or of the whole area without one.
void PlaceOver(QMdiSubWindow* frame, QMdiSubWindow* owner, QMdiArea* area) {
    const QRect visible = area->viewport()->rect();
    QRect over = owner && owner->isVisible() ? owner->geometry().intersected(visible) : visible;
    if (over.isEmpty())
        over = visible;
    QRect r = frame->geometry();
    r.moveCenter(over.center());
    frame->move(r.topLeft());
}

// Watches a shown form's needs: when its contents want more room than before (a list filled, a
// longer text, a larger font), its frame grows where the area has room. When the area shrinks (the
// participant list shown, a smaller main window), a frame that no longer lies inside it is pulled
// back in, smaller where it must be.
class TKeepInArea : public QObject {
public:
    TKeepInArea(QMdiSubWindow* frame, QWidget* form) : QObject(frame), FFrame(frame), FHint(form->sizeHint()) {
        form->installEventFilter(this);
        if (frame->parentWidget())
            frame->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool normal = FFrame->isVisible() && !FFrame->isMaximized() && !FFrame->isMinimized();
        if (event->type() == QEvent::LayoutRequest && watched == FFrame->widget()) {
            const QSize hint = FFrame->widget()->sizeHint();
            const bool grew = hint.width() > FHint.width() || hint.height() > FHint.height();
            FHint = hint;
            if (grew && normal)
                TCore_FormSetup::PullInsideArea(FFrame);
        }
        if (event->type() == QEvent::Resize && watched == FFrame->parentWidget() && normal &&
            !FFrame->parentWidget()->rect().contains(FFrame->geometry()))
            TCore_FormSetup::PullInsideArea(FFrame);
        return QObject::eventFilter(watched, event);
    }

private:
    QMdiSubWindow* FFrame;
    QSize FHint;
};

} // namespace

QMdiSubWindow* TGUI_ChildWindow::Show(QWidget* form, bool maximized) {
    return Open(form, maximized, {}, true);
}

QMdiSubWindow* TGUI_ChildWindow::ShowKept(QWidget* form, Qt::WindowFlags flags) {
    return Open(form, false, flags, false);
}

QMdiSubWindow* TGUI_ChildWindow::Open(QWidget* form, bool maximized, Qt::WindowFlags flags, bool deleteOnClose) {
    QMdiArea* area = MainDlg ? MainDlg->MdiArea() : nullptr;
    if (!area) {
        if (maximized)
            form->showMaximized();
        else
            form->show();
        return nullptr;
    }
    QMdiSubWindow* owner = area->currentSubWindow();
    // Lists filled just before are measured before the frame takes its size from them.
    TGUI_ItemWidth::FitPending(form);
    const QSize size = form->size();
    // From here on the frame carries the window's state; the form only fills it.
    form->setWindowState(Qt::WindowNoState);
    QMdiSubWindow* frame = area->addSubWindow(form, flags);
    frame->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    frame->setWindowTitle(form->windowTitle());
    frame->setProperty(kOwnerProperty, QVariant::fromValue(QPointer<QObject>(owner)));
    frame->resize(frame->sizeHint().expandedTo(size));
    auto* base = qobject_cast<TGUI_BaseFormDlg*>(form);
    if (!base || !base->RestorePlacement()) {
        PlaceOver(frame, owner, area);
        TCore_FormSetup::PullInsideArea(frame);
    }
    if (maximized || frame->isMaximized())
        frame->showMaximized();
    else
        frame->show();
    new TKeepInArea(frame, form);
    // The area would bring back whichever window lies on top; the owner is the one the user
    // came from.
    QPointer<QMdiSubWindow> ownerRef(owner);
    QObject::connect(frame, &QObject::destroyed, area, [area, ownerRef] {
        QTimer::singleShot(0, area, [area, ownerRef] {
            if (ownerRef && ownerRef->isVisible() && ownerRef->mdiArea() == area)
                area->setActiveSubWindow(ownerRef);
        });
    });
    return frame;
}

QMdiSubWindow* TGUI_ChildWindow::OwnerOf(const QMdiSubWindow* frame) {
    if (!frame)
        return nullptr;
    return qobject_cast<QMdiSubWindow*>(frame->property(kOwnerProperty).value<QPointer<QObject>>().data());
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
