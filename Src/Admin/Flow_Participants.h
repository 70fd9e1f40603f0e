#pragma once
// The race-day participants: moves the entries registered for the first section onto the race
// day (its participant list, first qualifying group and "pilot" rows) and off it again, by
// buttons, double click, Enter or drag and drop; nothing changes while a heat runs or its time
// is over. Threads: window thread only.

#include "Admin_GridSearch.h"
#include "Flow_Base.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <memory>

class QKeyEvent;
class TGUI_ParticipantsDlg;
class TKVX_Section;
class TKVX_UserAdds;
class TKVX_UserAddsList;

class TFlow_Participants : public TFlow_Base {
public:
    static constexpr int kWindowId = 5;

    TFlow_Participants();
    ~TFlow_Participants() override;

    void Show();
    void Init();
    void HookEvents();
    void UpdateTexts() override {}

    // Takes the section's candidates again and fills the grid.
    void LoadSection();
    // The candidates, grid and tree again (after persons were removed elsewhere).
    void Reload();
    void FillGrid();
    void ClearGridSelection();
    void GridFocusedRecordChanged(int displayRow);
    void TreeClick();
    void AddParticipant(TKVX_UserAdds* entry, bool refreshTree);
    void RemoveParticipant(TKVX_UserAdds* entry, bool deleteNode);
    void AddPilotClick();
    void RemovePilotClick();
    void AddPilotsClick();
    void RemovePilotsClick();
    bool GridKey(QKeyEvent* event);
    bool GridKeyCode(int code);
    void SearchNext();
    void ClearSearch();
    // The grid takes a drag only from a tree, the tree only from the grid.
    bool DragOver(QObject* target, QObject* source) const;
    void DragDrop(QObject* target, QObject* source);
    void CloseClick();

    TGUI_ParticipantsDlg* Form() const { return FForm; }
    TKVX_Section* Section() const { return FSection; }
    TKVX_UserAdds* CurrentEntry() const { return FEntry; }
    TKVX_UserAddsList* Candidates() const { return FCandidates.get(); }
    TKVX_UserAdds* RecordEntry(int displayRow) const;
    QString SearchText() const { return FSearch.Text(); }

private:
    std::vector<int> VisibleColumns() const;
    void FillTree();
    void Find(int startRow);

    QPointer<TGUI_ParticipantsDlg> FForm;
    QPersistentModelIndex FLastNode;
    TKVX_Section* FSection = nullptr; // the race manager's
    TKVX_UserAdds* FEntry = nullptr;  // owned by the master data
    std::unique_ptr<TKVX_UserAddsList> FCandidates;
    QTimer FTimer; // never started
    TAdmin_GridSearch FSearch;
};
