#pragma once
// The race-day participants window: the participant tree of the section on the left, the
// persons registered for it on the right, the arrow buttons between them.
// The controller fills it and decides what a click, a key or a drop does.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTreeView;

class TGUI_ParticipantsDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 5;
    enum TColumn { kColumnID, kColumnName, kColumnClub, kColumnCount };

    explicit TGUI_ParticipantsDlg(QWidget* parent = nullptr);
    ~TGUI_ParticipantsDlg() override;
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    // A drag from the source is over the view (grid or tree): true accepts it.
    std::function<bool(QObject* target, QObject* source)> OnDragOver;
    std::function<void(QObject* target, QObject* source)> OnDragDrop;

    QLabel* pnlParticipants = nullptr; // caption of the tree panel
    QTreeView* tvParticipantTree = nullptr;
    QStandardItemModel* TreeModel = nullptr;
    QLabel* pnlPersons = nullptr; // caption of the grid panel
    QLabel* pnlHeader = nullptr;
    QLabel* pnlUserSearch = nullptr;
    QLabel* pnlItemCount = nullptr;
    QTableView* cxUserTable = nullptr;
    QStandardItemModel* UserModel = nullptr;   // one record per candidate, in candidate order
    QSortFilterProxyModel* UserView = nullptr; // display order: by name
    QWidget* pnlButtons = nullptr;
    QPushButton* btnAddPilot = nullptr;
    QPushButton* btnRemovePilot = nullptr;
    QPushButton* btnAddPilots = nullptr;
    QPushButton* btnRemovePilots = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
