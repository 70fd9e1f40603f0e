#pragma once
// The assign-person dialog: gives a provisional driver (made for a transponder that no entry
// carried) a new person and a participant entry with his transponder. Person and entry are
// written in one transaction; a failed attempt leaves nothing behind and can be repeated.
// Threads: window thread only.

#include "Race_EntryRef.h"

#include "GUI_AssignUserDlg.h"

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TKVX_Group;

class TFlow_AssignUser {
public:
    explicit TFlow_AssignUser(QWidget* owner);
    ~TFlow_AssignUser();
    TFlow_AssignUser(const TFlow_AssignUser&) = delete;
    TFlow_AssignUser& operator=(const TFlow_AssignUser&) = delete;

    // True when a person was created.
    bool Execute(const TRace_EntryRef& entry);

    // Fills the window for the entry; false (nothing prepared) for a group of another kind.
    bool Prepare(const TRace_EntryRef& entry);
    void OkClick() {
        FAccepted = true;
        FDone = true;
    }
    void CancelClick() { FDone = true; }
    // Inserts the person and the entry; on success the provisional driver takes the names, is
    // tied to the new person and is no longer offered. False, with the database as it was, on
    // any failure; also when another person holds the driver's transponder by now (OnError tells
    // whose).
    bool CreatePerson();
    bool Done() const { return FDone; }
    TGUI_AssignUserDlg* Form() const { return FForm; }

    // Tells the director why no person was made; a message box unless replaced.
    std::function<void(const QString&)> OnError;

private:
    QPointer<TGUI_AssignUserDlg> FForm;
    TRace_EntryRef FEntry;
    bool FDone = false;
    bool FAccepted = false;
};
