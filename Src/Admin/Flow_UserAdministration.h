#pragma once
// The person administration: browses the persons in a tree and a grid, searches the grid as
// the user types, and creates, edits, saves and removes a person with his participant entry.
// A person and his entry are written in one transaction; when it fails, the director is told
// and the records in memory keep the values of the tables. Threads: window thread only.

#include "Admin_GridSearch.h"
#include "Flow_Base.h"
#include "Flow_Template.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class TGUI_UserAdministrationDlg;
class TKVX_User;
class TKVX_UserAdds;

class TFlow_UserAdministration : public TFlow_Template, public TFlow_Base {
public:
    static constexpr int kWindowId = 12;
    static constexpr int kNothingSelected = 3;
    static constexpr int kPersonSelected = 1;

    // The values the edits hold, for one person and his entry.
    struct TValues {
        QString LastName, FirstName, StreetNr, ZipCode, Location, Phone, Email, Exhibitor;
        QDateTime Birthday, IssueDate;
        quint16 Validity = 0;
        QString Transponder;
        quint32 Frequency = 0;
        quint8 ActiveFrequency = 1;
    };

    TFlow_UserAdministration();
    ~TFlow_UserAdministration() override;

    void Show();
    void Init() override;
    void HookEvents() override;
    void UpdateTexts() override;

    void FillGrid(quint32 clubKey);
    void TreeClick();
    // The focused grid record changed to the display row (-1: none).
    void GridFocusedRowChanged(int displayRow);
    void GridDblClick();
    // A key typed in the grid; true when the grid must not handle it too.
    bool GridKey(QKeyEvent* event);
    bool GridKeyCode(int code);
    void SearchNext();
    void ClearSearch();
    void TransponderChange();
    void TransponderValidate();
    void FrequencyValidate();
    void ModifiedEvent(QObject* sender);
    void NewClick();
    // False when nothing was stored (the director has been told why).
    bool SaveClick();
    void CancelClick();
    // False when nothing was removed.
    bool RemoveClick();
    void CloseClick();
    // Another window stored the transponder (or the channels) of the entry with the key: while it
    // is the entry of the person shown, that field shows what is stored; every other field keeps
    // what is typed.
    void ShowStoredTransponder(quint32 entryKey);
    void ShowStoredChannels(quint32 entryKey);

    TGUI_UserAdministrationDlg* Form() const { return FForm; }
    int SelectionState() const { return FSelection; }
    bool EditMode() const { return State; }
    TKVX_User* CurrentUser() const { return FUser; }
    TKVX_UserAdds* CurrentEntry() const { return FEntry; }
    TKVX_User* RecordPerson(int displayRow) const;
    QString SearchText() const { return FSearch.Text(); }

    // Reads the edits. Unchecked DSM keeps the entry's active channel (1 when it had DSM).
    TValues ReadEdits(const TKVX_UserAdds* entry) const;
    static TValues Capture(const TKVX_User& user, const TKVX_UserAdds* entry);
    static void Apply(const TValues& values, TKVX_User& user, TKVX_UserAdds* entry);

    // The message box; tests answer it themselves.
    std::function<quint8(const QString& text, quint8 kind, quint16 buttons)> Ask;
    // A person was removed: windows that keep references to entries must let his go.
    std::function<void()> OnPersonRemoved;
    // True while a message box of this controller is open: the controller must not be freed.
    bool Busy() const { return FBusy > 0; }
    // Runs (once) when the last open message box has returned.
    std::function<void()> OnIdle;

private:
    void ShowPerson(const TKVX_User* user);
    void ShowEntry(const TKVX_UserAdds* entry);
    // The frequency and DSM fields show the entry's channels.
    void ShowChannels(const TKVX_UserAdds& entry);
    bool ShowsStoredEntry(quint32 entryKey) const;
    void SelectTreeNode(const TKVX_User* user);
    void EnableEdits(bool enabled);
    // Empties and disables every field (no person shown).
    void ClearEdits();
    void SetButtons(int add, int save, int cancel, int remove); // -1 unchanged
    bool SaveNew();
    bool SaveExisting();
    void Refill(const TKVX_User* select);
    // False, after telling the director why, when the values must not be stored for the person
    // with the key (0: a new person).
    bool Acceptable(const TValues& values, quint32 userKey);
    quint8 Message(const QString& text, quint8 kind, quint16 buttons);
    void Tell(int textId);

    QPointer<TGUI_UserAdministrationDlg> FForm;
    TAdmin_GridSearch FSearch;
    int FSelection = kNothingSelected;
    TKVX_User* FUser = nullptr;      // owned by the master data
    TKVX_UserAdds* FEntry = nullptr; // owned by the master data
    std::unique_ptr<TKVX_User> FNewUser;
    std::unique_ptr<TKVX_UserAdds> FNewEntry;
    TKVX_User* FPreviousUser = nullptr; // shown again when a new person is cancelled
    TKVX_UserAdds* FPreviousEntry = nullptr;
    std::vector<TKVX_User*> FRecords; // the grid's records in fill order; not owned
    bool FFilling = false;
    bool FClosed = false;
    int FBusy = 0;
};
