#pragma once
// What the administration grids share: rows painted alternately with the table colours of the
// user configuration (a selected row keeps the selection colour), and the keys that drive their
// incremental search. Threads: window thread only.

#include <QObject>
#include <functional>

class QAbstractItemView;
class QKeyEvent;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTreeView;
class QWidget;

class TGUI_AdminGrid : public QObject {
    Q_OBJECT
public:
    // A read-only grid with row selection and an indicator column over a model of its own,
    // shown through a view model sorted ascending by sortColumn.
    static QTableView* CreateTable(QWidget* parent, const char* name, int columns, int sortColumn,
                                   QStandardItemModel*& model, QSortFilterProxyModel*& view);
    // A read-only tree without header, with hot tracking, whose nodes show the picture of the
    // image list that they carry.
    static QTreeView* CreateTree(QWidget* parent, const char* name, QStandardItemModel*& model);
    // The column captions by text id, re-translated on a language change.
    static void SetColumnTexts(QTableView* table, QStandardItemModel* model, const QList<int>& textIds);
    // Even rows TableColors Line1, odd rows Line2, counted in display order.
    static void ApplyTableColors(QAbstractItemView* view);
    // The character code of a typed key as the search takes it: 8 for Backspace, 13 for Enter,
    // 27 for Esc, the character for a text key up to 255, and 0 for anything else.
    static int KeyCode(const QKeyEvent* event);
    // Hands every key press of the view to onKey first; a key it takes (true) goes no further.
    static void HookKeys(QTableView* view, std::function<bool(QKeyEvent*)> onKey);
    // Rows as high as the table's font needs.
    static void FitRowHeight(QTableView* table);
    // Columns at least as wide as their captions need in the table's font.
    static void FitCaptions(QTableView* table);
    // Rows and captions fitted now and after every later change of the table's font (the form
    // setup's grid font) or of its captions (a new language).
    static void KeepFitted(QTableView* table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGUI_AdminGrid(QObject* parent, std::function<bool(QKeyEvent*)> onKey);
    std::function<bool(QKeyEvent*)> FOnKey;
};
