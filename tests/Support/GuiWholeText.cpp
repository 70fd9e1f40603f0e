/*
 * Finds text that widgets show cut off, and checks whether a widget lies wholly inside its
 * parents. CutTexts walks the root and every descendant and skips hidden ones. For each label,
 * button, group box and list or tree view, a helper asks whether the text needs more room than the
 * widget gives. Each hit is reported as "<class> <object name>: <text>". WhollyVisible clips the
 * widget's rectangle by each parent up to its window.
 */
#include "GuiWholeText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace GuiWholeText {
namespace {

QString Name(const QWidget* w, const QString& text) {
    // For a label named Title this gives "QLabel Title: Start list".
    return QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

bool LabelCut(const QLabel* label) {
    // Rich text is not measured and counts as not cut.
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
        return false;
    if (label->wordWrap())
        return label->height() < label->heightForWidth(label->width());
    // Otherwise the widest line plus both margins and the indent must fit: a 120-pixel line with
    // margin 2 and indent 0 needs 124 pixels of contents width. A negative indent counts as 0.
    const int margins = 2 * label->margin() + std::max(0, label->indent());
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    return label->contentsRect().width() < widest + margins;
}

// A push button is cut when its text and picture need more than its width inside the button's
// margins and frame (the style's least width for a text button is a look, not a need); other
// buttons (check boxes, radio buttons) need their whole size hint.
bool ButtonCut(const QAbstractButton* button) {
    if (button->text().isEmpty())
        return false;
    if (!qobject_cast<const QPushButton*>(button))
        return button->width() < button->sizeHint().width();
    const QStyle* style = button->style();
    int needed = button->fontMetrics().horizontalAdvance(button->text());
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    needed += 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
              2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    // Taking the smaller of the sum and the size hint means a button as wide as its size hint is
    // never cut, even when the sum is larger.
    return button->width() < std::min(needed, button->sizeHint().width());
}

// Items of a list or tree whose text with its picture is wider than the item's place, or whose
// place runs past the view's visible width.
void CutItems(const QAbstractItemView* view, const QModelIndex& parent, QStringList& cut) {
    const QAbstractItemModel* model = view->model();
    // Allows the focus frame's margin plus one pixel on each side of the text.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        const auto* tree = qobject_cast<const QTreeView*>(view);
        // Hidden tree rows, and the children under them, are skipped.
        if (tree && tree->isRowHidden(r, parent))
            continue;
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool picture = !index.data(Qt::DecorationRole).isNull();
        // Without a valid icon size, the style's small icon size is assumed for the picture.
        const int pictureWidth = view->iconSize().isValid()
                                     ? view->iconSize().width()
                                     : view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        const int needed = view->fontMetrics().horizontalAdvance(text) + margin + (picture ? pictureWidth + 4 : 0);
        const QRect place = view->visualRect(index);
        // An item is cut when its place is narrower than its need, or when it would run past the
        // viewport's right edge: left 300 with a need of 120 in a 400-pixel viewport ends at 420.
        if (!text.isEmpty() && (place.width() < needed || place.left() + needed > view->viewport()->width()))
            cut << Name(view, text);
        // Only expanded branches are searched, so the children of collapsed items are never
        // checked.
        if (tree && tree->isExpanded(index))
            CutItems(view, index, cut);
    }
}

} // namespace

QStringList CutTexts(QWidget* root) {
    QStringList cut;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // The root is checked first, then its descendants in findChildren's order.
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // isVisible is false when the widget or any ancestor up to its window is hidden, so the
        // hidden pages of a dialog are skipped.
        if (!w->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (LabelCut(label))
                cut << Name(w, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (ButtonCut(button))
                cut << Name(w, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (!group->title().isEmpty() && group->width() < group->minimumSizeHint().width())
                cut << Name(w, group->title());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // Only list and tree views with a model are checked; tables and other views are not.
            if (view->model() && (qobject_cast<QTreeView*>(view) || qobject_cast<QListView*>(view)))
                CutItems(view, view->rootIndex(), cut);
        }
    }
    return cut;
}

bool WhollyVisible(const QWidget* widget) {
    if (!widget->isVisible())
        return false;
    // The widget's rectangle clipped by every parent up to its window.
    QRect shown(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        shown &= QRect(parent->mapTo(widget->window(), QPoint(0, 0)), parent->size());
        if (parent->isWindow())
            break;
    }
    // Any clipping by a parent shrinks the size, so only an uncut rectangle matches: a 100-wide
    // widget at x 350 in a 400-wide parent keeps 50.
    return shown.size() == widget->size();
}

} // namespace GuiWholeText
