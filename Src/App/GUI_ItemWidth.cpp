#include "GUI_ItemWidth.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

TGUI_ItemWidth::TGUI_ItemWidth(QAbstractItemView* view, TMode mode, int designed)
    : QObject(view), FView(view), FMode(mode), FDesigned(designed) {}

void TGUI_ItemWidth::Keep(QAbstractItemView* view, TMode mode, int designed) {
    if (!view)
        return;
    auto* keeper = new TGUI_ItemWidth(view, mode, designed);
    view->installEventFilter(keeper);
    keeper->Watch();
    keeper->Fit();
}

void TGUI_ItemWidth::FitPending(QWidget* form) {
    if (!form)
        return;
    for (TGUI_ItemWidth* keeper : form->findChildren<TGUI_ItemWidth*>())
        if (keeper->FPending) {
            keeper->FPending = false;
            keeper->Fit();
        }
}

int TGUI_ItemWidth::Needed(QAbstractItemView* view) {
    if (!view || !view->model())
        return 0;
    // The view's own measure: text, picture, indentation and margins in its font.
    const int items = std::max(0, view->sizeHintForColumn(0));
    const int most = view->fontMetrics().averageCharWidth() * kMostChars;
    const int scrollBar = view->verticalScrollBar()->sizeHint().width();
    return std::min(items, most) + 2 * view->frameWidth() + scrollBar + 4;
}

void TGUI_ItemWidth::Watch() {
    QAbstractItemModel* model = FView->model();
    if (!model)
        return;
    // Many changes arrive together (a tree filled row by row): one measure after them.
    auto later = [this] {
        if (FPending)
            return;
        FPending = true;
        QTimer::singleShot(0, this, [this] {
            if (!FPending)
                return;
            FPending = false;
            Fit();
        });
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::rowsRemoved, this, later);
    connect(model, &QAbstractItemModel::dataChanged, this, later);
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::layoutChanged, this, later);
    if (auto* tree = qobject_cast<QTreeView*>(FView)) {
        connect(tree, &QTreeView::expanded, this, later);
        connect(tree, &QTreeView::collapsed, this, later);
    }
}

void TGUI_ItemWidth::Fit() {
    const int needed = std::max(FDesigned, Needed(FView));
    if (needed == FView->minimumWidth() && (FMode == kAtLeast || needed == FView->maximumWidth()))
        return;
    if (FMode == kExactly)
        FView->setFixedWidth(needed);
    else
        FView->setMinimumWidth(needed);
}

bool TGUI_ItemWidth::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FView && event->type() == QEvent::FontChange)
        Fit();
    return QObject::eventFilter(watched, event);
}
