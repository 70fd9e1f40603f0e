/*
 * Moves candidate entries of the race day's first section into and out of its participants.
 * LoadSection builds the candidate list from the master data and FillGrid shows it as number, name
 * and club; FillTree draws the section's participant tree. A grid focus sets FEntry and enables
 * only Add, while a tree click sets FEntry from the node's record and enables only Remove, so each
 * button acts on the entry that the view used last chose. Adding and removing go through
 * TAdmin_RaceDay and then refill the tree, and keys typed into the grid build an incremental
 * search.
 */
#include "Flow_Participants.h"

#include "Admin_RaceDay.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_MasterData.h"
#include "Core_TextIds.h"
#include "GUI_AdminGrid.h"
#include "GUI_ChildWindow.h"
#include "GUI_Participants.h"
#include "KVX_Club.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "MAIN.h"
#include "Race_ParticipantManager.h"
#include "Race_Utils.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

TFlow_Participants::TFlow_Participants() : FForm(new TGUI_ParticipantsDlg()) {}

TFlow_Participants::~TFlow_Participants() {
    FTimer.stop();
    TGUI_ChildWindow::Free(FForm);
    FCandidates.reset();
}

void TFlow_Participants::Show() {
    Init();
    TGUI_ChildWindow::Show(FForm, false);
}

void TFlow_Participants::Init() {
    HookEvents();
    FForm->SetCaptionId(TextId::kParticipantsCaption, 0);
    FTimer.setInterval(3000);
    FTimer.stop();
    // Only the first section is handled; LoadSection and FillTree both read FSection, so it must
    // be set before them.
    FSection = TAdmin_RaceDay::FirstSection();
    LoadSection();
    FillTree();
}

void TFlow_Participants::HookEvents() {
    TGUI_ParticipantsDlg* f = FForm;
    QObject::connect(f->btnAddPilot, &QPushButton::clicked, f, [this] { AddPilotClick(); });
    QObject::connect(f->btnRemovePilot, &QPushButton::clicked, f, [this] { RemovePilotClick(); });
    QObject::connect(f->btnAddPilots, &QPushButton::clicked, f, [this] { AddPilotsClick(); });
    QObject::connect(f->btnRemovePilots, &QPushButton::clicked, f, [this] { RemovePilotsClick(); });
    QObject::connect(f->btnClose, &QPushButton::clicked, f, [this] { CloseClick(); });
    // Closing the window only posts the same message as CloseClick, so the main window decides
    // what happens to this controller.
    f->OnCloseQuery = [] { TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId); };
    // The row is a display row of the sort/filter view; -1 (no current row) clears FEntry.
    QObject::connect(
        f->cxUserTable->selectionModel(), &QItemSelectionModel::currentRowChanged, f,
        [this](const QModelIndex& current) { GridFocusedRecordChanged(current.isValid() ? current.row() : -1); });
    QObject::connect(f->cxUserTable, &QTableView::doubleClicked, f, [this] { AddPilotClick(); });
    TGUI_AdminGrid::HookKeys(f->cxUserTable, [this](QKeyEvent* event) { return GridKey(event); });
    QObject::connect(f->tvParticipantTree, &QTreeView::clicked, f, [this] { TreeClick(); });
    // A drag starts with a press on the node: it counts as the click that chooses the entry.
    QObject::connect(f->tvParticipantTree, &QTreeView::pressed, f, [this] { TreeClick(); });
    f->OnDragOver = [this](QObject* target, QObject* source) { return DragOver(target, source); };
    f->OnDragDrop = [this](QObject* target, QObject* source) { DragDrop(target, source); };
}

void TFlow_Participants::LoadSection() {
    // FEntry is cleared before the old list is dropped, so no handler acts on an entry of the
    // previous list; without a section, core or master data the list stays empty and the grid
    // shows 0.
    FEntry = nullptr;
    FCandidates.reset();
    if (FSection && Core && Core->MasterData())
        FCandidates = Core->MasterData()->CreateParticipantList(FSection);
    FillGrid();
}

void TFlow_Participants::Reload() {
    LoadSection();
    FillTree();
}

void TFlow_Participants::FillTree() {
    FillSectionTree(FForm->TreeModel, FSection);
    FForm->tvParticipantTree->expandAll();
    // The refilled model makes the old node meaningless, so removal by node needs a fresh tree
    // click.
    FLastNode = QPersistentModelIndex();
}

void TFlow_Participants::FillGrid() {
    TGUI_ParticipantsDlg* f = FForm;
    // Clearing first resets FEntry and both buttons before the rows they refer to disappear.
    ClearGridSelection();
    f->UserModel->setRowCount(0);
    const int count = FCandidates ? FCandidates->Count() : 0;
    f->pnlItemCount->setText(QString::number(count));
    for (int i = 0; i < count; ++i) {
        const TKVX_UserAdds* entry = FCandidates->GetItem(i);
        auto* id = new QStandardItem();
        // The number is stored as an int, not text, so the view sorts 1, 2, 10 rather than 1, 10,
        // 2; model row i is always candidate i, which RecordEntry relies on.
        id->setData(i + 1, Qt::DisplayRole);
        const QString name = entry && entry->User() ? entry->User()->FullName() : QString();
        const QString club = entry && entry->Club() ? entry->Club()->Name : QString();
        f->UserModel->appendRow({id, new QStandardItem(name), new QStandardItem(club)});
    }
}

void TFlow_Participants::ClearGridSelection() {
    TGUI_ParticipantsDlg* f = FForm;
    f->cxUserTable->clearSelection();
    // An invalid current index with NoUpdate drops the focused row without touching the selection
    // model's selection.
    f->cxUserTable->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    FEntry = nullptr;
    f->btnAddPilot->setEnabled(false);
    f->btnRemovePilot->setEnabled(false);
}

TKVX_UserAdds* TFlow_Participants::RecordEntry(int displayRow) const {
    if (!FForm || !FCandidates || displayRow < 0)
        return nullptr;
    // The display row is mapped through the sort/filter view: with the grid sorted by name,
    // display row 0 may be model row 4, which is candidate 4.
    const QModelIndex source = FForm->UserView->mapToSource(FForm->UserView->index(displayRow, 0));
    return source.isValid() ? FCandidates->GetItem(source.row()) : nullptr;
}

void TFlow_Participants::GridFocusedRecordChanged(int displayRow) {
    FEntry = nullptr;
    if (displayRow < 0)
        return;
    FEntry = RecordEntry(displayRow);
    FForm->btnAddPilot->setEnabled(true);
    FForm->btnRemovePilot->setEnabled(false);
}

void TFlow_Participants::TreeClick() {
    TGUI_ParticipantsDlg* f = FForm;
    const QModelIndex node = f->tvParticipantTree->currentIndex();
    FLastNode = node;
    // A node without a record pointer changes nothing but FLastNode.
    if (!node.isValid() || node.data(kTreeItemRecordRole).value<quintptr>() == 0)
        return;
    ClearGridSelection();
    // Only child nodes carry entries to select; on a top-level node FEntry stays null after the
    // clearing above, so Remove is enabled but does nothing.
    if (node.parent().isValid()) {
        auto* entry = reinterpret_cast<TKVX_UserAdds*>(node.data(kTreeItemRecordRole).value<quintptr>());
        for (int row = 0; row < f->UserView->rowCount(); ++row) {
            if (RecordEntry(row) == entry) {
                // Selecting the row fires the focus handler, which sets FEntry and enables Add;
                // the lines after it run later and override both, so the tree's choice wins.
                f->cxUserTable->selectionModel()->setCurrentIndex(
                    f->UserView->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
        FEntry = entry; // also one that is not among the candidates any more
    }
    f->btnAddPilot->setEnabled(false);
    f->btnRemovePilot->setEnabled(true);
}

void TFlow_Participants::AddParticipant(TKVX_UserAdds* entry, bool refreshTree) {
    // When the race day refuses the entry, tree and grid selection stay as they were; refreshTree
    // false lets a bulk add refill the tree once.
    if (!TAdmin_RaceDay::Add(FSection, entry))
        return;
    if (refreshTree)
        FillTree();
    ClearGridSelection();
}

void TFlow_Participants::RemoveParticipant(TKVX_UserAdds* entry, bool deleteNode) {
    if (TAdmin_RaceDay::Locked() || !FSection || !entry || !FSection->ParticipantManager() ||
        !FSection->ParticipantManager()->Contains(entry))
        return;
    // The clicked child node is removed directly instead of refilling the tree; bulk removal
    // passes false and refills once at the end.
    if (deleteNode && FLastNode.isValid() && FLastNode.parent().isValid()) {
        FForm->TreeModel->removeRow(FLastNode.row(), FLastNode.parent());
        FLastNode = QPersistentModelIndex();
    }
    TAdmin_RaceDay::Remove(FSection, entry);
}

void TFlow_Participants::AddPilotClick() {
    if (FEntry)
        AddParticipant(FEntry, true);
}

void TFlow_Participants::RemovePilotClick() {
    if (FEntry)
        RemoveParticipant(FEntry, true);
}

void TFlow_Participants::AddPilotsClick() {
    std::vector<TKVX_UserAdds*> entries;
    // Every visible row is taken in display order, so a filtered or sorted grid adds its entries
    // in the order shown.
    for (int row = 0; row < FForm->UserView->rowCount(); ++row)
        entries.push_back(RecordEntry(row));
    for (TKVX_UserAdds* entry : entries)
        AddParticipant(entry, false);
    FillTree();
}

void TFlow_Participants::RemovePilotsClick() {
    if (!FSection || !FSection->ParticipantManager())
        return;
    TRace_ParticipantManager* participants = FSection->ParticipantManager();
    // The walk runs backwards so that, when a removal drops an entry from the manager, the indices
    // still to visit do not shift.
    for (int i = participants->Count() - 1; i >= 0; --i)
        RemoveParticipant(participants->GetEntry(i), false);
    FForm->btnRemovePilot->setEnabled(false);
    FillTree();
}

std::vector<int> TFlow_Participants::VisibleColumns() const {
    std::vector<int> columns;
    for (int c = 0; c < TGUI_ParticipantsDlg::kColumnCount; ++c)
        if (!FForm->cxUserTable->isColumnHidden(c))
            columns.push_back(c);
    return columns;
}

void TFlow_Participants::Find(int startRow) {
    TGUI_ParticipantsDlg* f = FForm;
    const int row =
        GridFindText(FSearch.Text(), f->UserView, f->cxUserTable->selectionModel(), VisibleColumns(), startRow);
    if (row >= 0)
        f->cxUserTable->scrollTo(f->UserView->index(row, TGUI_ParticipantsDlg::kColumnName));
}

bool TFlow_Participants::GridKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_F3) {
        SearchNext();
        return true;
    }
    const int code = TGUI_AdminGrid::KeyCode(event);
    // A key code of 0 is not handled here and goes on to the grid.
    return code != 0 && GridKeyCode(code);
}

bool TFlow_Participants::GridKeyCode(int code) {
    // Enter adds the focused entry and Escape clears the search; every other code is typed into
    // the search, which then restarts from the top.
    if (code == 13) {
        AddPilotClick();
        return true;
    }
    if (code == 27) {
        ClearSearch();
        return true;
    }
    FForm->pnlUserSearch->setVisible(true);
    FSearch.KeyPress(code);
    FForm->pnlUserSearch->setText(FSearch.Text());
    Find(-1);
    return true;
}

void TFlow_Participants::SearchNext() {
    const QModelIndex current = FForm->cxUserTable->currentIndex();
    // F3 searches on from the focused row, so repeated presses step through the hits.
    Find(current.isValid() ? current.row() : -1);
}

void TFlow_Participants::ClearSearch() {
    FSearch.Clear();
    FForm->pnlUserSearch->clear();
    FForm->pnlUserSearch->setVisible(false);
}

bool TFlow_Participants::DragOver(QObject* target, QObject* source) const {
    // The grid accepts a drag from any tree view, the tree only from this grid.
    if (target == FForm->cxUserTable)
        return qobject_cast<QTreeView*>(source) != nullptr;
    if (target == FForm->tvParticipantTree)
        return source == FForm->cxUserTable;
    return false;
}

void TFlow_Participants::DragDrop(QObject* target, QObject* source) {
    if (!DragOver(target, source))
        return;
    // A drop on the tree adds and a drop on the grid removes, acting on FEntry as set by the press
    // that started the drag.
    if (target == FForm->tvParticipantTree)
        AddPilotClick();
    else
        RemovePilotClick();
}

void TFlow_Participants::CloseClick() {
    TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
}
