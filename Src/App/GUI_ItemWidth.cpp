#include "GUI_ItemWidth.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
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

namespace {
// A view as wide as its items' width: frame and vertical scroll bar added.
int ViewWidth(const QAbstractItemView* view, int items) {
    return items + 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width() + 4;
}
} // namespace

int TGUI_ItemWidth::Needed(QAbstractItemView* view) {
    if (!view || !view->model())
        return 0;
    // The view's own measure: text, picture, indentation and margins in its font.
    const int items = std::max(0, view->sizeHintForColumn(0));
    const int most = view->fontMetrics().averageCharWidth() * kMostChars;
    return ViewWidth(view, std::min(items, most));
}

int TGUI_ItemWidth::Least(QAbstractItemView* view) {
    if (!view || !view->model())
        return 0;
    // A tree's names start after a branch or two of indentation and a picture.
    int lead = 0;
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        lead = 2 * tree->indentation() + view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view) + 4;
    return std::min(Needed(view), ViewWidth(view, lead + view->fontMetrics().averageCharWidth() * kLeastChars));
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
    if (FMode == kAtLeast && qobject_cast<QSplitter*>(FView->parentWidget())) {
        FitInSplitter(needed);
        return;
    }
    if (needed == FView->minimumWidth() && (FMode == kAtLeast || needed == FView->maximumWidth()))
        return;
    if (FMode == kExactly)
        FView->setFixedWidth(needed);
    else
        FView->setMinimumWidth(needed);
}

void TGUI_ItemWidth::FitInSplitter(int needed) {
    auto* splitter = static_cast<QSplitter*>(FView->parentWidget());
    const int least = std::min(needed, std::max(FDesigned, Least(FView)));
    if (least != FView->minimumWidth())
        FView->setMinimumWidth(least);
    const int index = splitter->indexOf(FView);
    if (index < 0 || FMovedByUser || needed == FAsked)
        return;
    if (FAsked < 0)
        connect(splitter, &QSplitter::splitterMoved, this, [this] { FMovedByUser = true; });
    FAsked = needed;
    // The width the splitter gives the view where it has the room; the others' sizes only share
    // out the rest. The splitter takes from the view first when it has not, down to its minimum.
    QList<int> sizes = splitter->sizes();
    for (int& size : sizes)
        size = std::max(size, 1);
    sizes[index] = needed;
    splitter->setSizes(sizes);
}

bool TGUI_ItemWidth::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FView && event->type() == QEvent::FontChange)
        Fit();
    return QObject::eventFilter(watched, event);
}
