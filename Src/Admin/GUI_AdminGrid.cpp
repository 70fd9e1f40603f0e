/*
 * Helpers build the administration tables and trees, and the same class doubles as an event
 * filter. CreateTable shows a model of its own through a sorting view model that leaves the row
 * header blank and compares texts in the language order. KeepFitted then installs a filter as a
 * direct child of the table; it refits row height and captions when the font changes. HookKeys
 * hands its key callback to that filter where one exists without a callback, and otherwise
 * installs a new one. The fitting also follows caption changes through the view model's header
 * signal.
 */
#include "GUI_AdminGrid.h"

#include "App_Config.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_NameOrder.h"
#include "GUI_BaseForm.h"
#include "GUI_TreeImageDelegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

namespace {
// The grid's indicator column marks the focused row only; it shows no row numbers. Texts sort
// in the order of the program's language.
class TIndicatorProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // An empty value for the vertical display role leaves the indicator column without numbers;
    // every other header request is passed on.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return {};
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }
    void sort(int column, Qt::SortOrder order) override {
        // The language may have changed since the last sort.
        FNames = TCore_NameOrder::Current();
        // The base sort calls lessThan many times, so the order must be refreshed before it
        // starts.
        QSortFilterProxyModel::sort(column, order);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(sortRole());
        const QVariant b = right.data(sortRole());
        // Only when both values are strings; numbers and mixed pairs keep the base comparison.
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
            return FNames.Less(a.toString(), b.toString());
        return QSortFilterProxyModel::lessThan(left, right);
    }

private:
    // Taken once when the view model is built, and refreshed on each sort.
    TCore_NameOrder FNames = TCore_NameOrder::Current();
};
} // namespace

TGUI_AdminGrid::TGUI_AdminGrid(QObject* parent, std::function<bool(QKeyEvent*)> onKey)
    : QObject(parent), FOnKey(std::move(onKey)) {}

QTableView* TGUI_AdminGrid::CreateTable(QWidget* parent, const char* name, int columns, int sortColumn,
                                        QStandardItemModel*& model, QSortFilterProxyModel*& view) {
    auto* table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Twelve pixels: room for the focus mark, not for row numbers.
    table->verticalHeader()->setFixedWidth(12);
    table->horizontalHeader()->setStretchLastSection(true);
    model = new QStandardItemModel(0, columns, parent);
    view = new TIndicatorProxy(parent);
    view->setSourceModel(model);
    table->setModel(view);
    // Must follow setModel: it connects to the model the table shows, which is the view model
    // here.
    KeepFitted(table);
    table->sortByColumn(sortColumn, Qt::AscendingOrder);
    // sortByColumn sets the header's sort indicator first, so enabling sorting sorts by that
    // column in ascending order.
    table->setSortingEnabled(true);
    ApplyTableColors(table);
    return table;
}

QTreeView* TGUI_AdminGrid::CreateTree(QWidget* parent, const char* name, QStandardItemModel*& model) {
    auto* tree = new QTreeView(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setMouseTracking(true);
    // Owned by the parent widget rather than the tree, so it lives as long as the parent.
    model = new QStandardItemModel(parent);
    tree->setModel(model);
    // The nodes show the pictures of the image list by the index they carry.
    tree->setItemDelegate(new TGUI_TreeImageDelegate(tree));
    return tree;
}

void TGUI_AdminGrid::SetColumnTexts(QTableView* table, QStandardItemModel* model, const QList<int>& textIds) {
    // textIds[c] captions column c from 0; columns past the end of the list keep their captions.
    for (int c = 0; c < textIds.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, TGUI_BaseFormDlg::LanguageText(textIds[c]));
    TCore_FormSetup::SetColumnTextIds(table, textIds);
}

void TGUI_AdminGrid::ApplyTableColors(QAbstractItemView* view) {
    const TApp_Config* config = Core ? Core->AppConfig() : nullptr;
    // Without a view or a configuration (no core yet), the palette is left as it is.
    if (!view || !config)
        return;
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, config->GetTableColor1());
    palette.setColor(QPalette::AlternateBase, config->GetTableColor2());
    view->setPalette(palette);
    view->setAlternatingRowColors(true);
}

int TGUI_AdminGrid::KeyCode(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString text = event->text();
    // Keys with no text (arrows, Shift) or several characters give 0. Example: "a" gives 97, "é"
    // gives 233, "€" (8364) gives 0.
    if (text.size() != 1 || text[0].unicode() > 255)
        return 0;
    return text[0].unicode();
}

void TGUI_AdminGrid::HookKeys(QTableView* view, std::function<bool(QKeyEvent*)> onKey) {
    if (!view)
        return;
    // A table of CreateTable already has a filter that fits its rows: that one takes the keys too.
    auto* grid = view->findChild<TGUI_AdminGrid*>(QString(), Qt::FindDirectChildrenOnly);
    // The filter found is the one KeepFitted made. If it already has a callback, a second filter
    // is installed; Qt runs the most recently installed filter first.
    if (grid && !grid->FOnKey)
        grid->FOnKey = std::move(onKey);
    else
        view->installEventFilter(new TGUI_AdminGrid(view, std::move(onKey)));
}

void TGUI_AdminGrid::FitRowHeight(QTableView* table) {
    // Six pixels of padding above the font's line height.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
}

void TGUI_AdminGrid::FitCaptions(QTableView* table) {
    QHeaderView* columns = table->horizontalHeader();
    for (int c = 0; c < columns->count(); ++c)
        if (!columns->isSectionHidden(c) && columns->sectionSize(c) < columns->sectionSizeHint(c))
            columns->resizeSection(c, columns->sectionSizeHint(c));
}

void TGUI_AdminGrid::KeepFitted(QTableView* table) {
    FitRowHeight(table);
    FitCaptions(table);
    // Parented by the table, so it goes with it; its empty callback lets HookKeys fill it in
    // later.
    table->installEventFilter(new TGUI_AdminGrid(table, {}));
    if (QAbstractItemModel* model = table->model())
        connect(model, &QAbstractItemModel::headerDataChanged, table, [table] { FitCaptions(table); });
}

bool TGUI_AdminGrid::eventFilter(QObject* watched, QEvent* event) {
    // A font change is refitted but not consumed; the event still goes on below.
    if (event->type() == QEvent::FontChange)
        if (auto* table = qobject_cast<QTableView*>(watched)) {
            FitRowHeight(table);
            FitCaptions(table);
        }
    if (event->type() == QEvent::KeyPress && FOnKey)
        return FOnKey(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}
