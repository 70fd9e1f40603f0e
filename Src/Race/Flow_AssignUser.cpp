/*
 * Lets the race director give a provisional driver a person of his own. Execute calls Prepare to
 * fill and wire the window, shows it, and waits until FDone is set. FDone is set by the OK or
 * Cancel button or by closing the window. Only when OK set FAccepted does CreatePerson run.
 * CreatePerson first checks that nobody else holds the transponder. It then inserts a TKVX_User
 * and a TKVX_UserAdds in one SQL transaction, and only after the commit updates the provisional
 * entry and hands both objects to the master data's lists. Refusals reach OnError; database
 * failures go to the main log.
 */
#include "Flow_AssignUser.h"

#include "Core.h"
#include "Core_Logfile.h"
#include "Core_MasterData.h"
#include "Core_TextIds.h"
#include "FlashFiler_DataModule.h"
#include "Flow_Base.h"
#include "GUI_AssignUserDlg.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "KVX_Group.h"
#include "KVX_TransponderNumber.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Writes only when Core and its main log both exist; otherwise the text is dropped.
void LogError(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text);
}

} // namespace

TFlow_AssignUser::TFlow_AssignUser(QWidget* owner) : FForm(new TGUI_AssignUserDlg()) {
    Q_UNUSED(owner) // the controller, not the owner, frees the window
    OnError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
}

// FForm is a QPointer, so it reads null here if the window was destroyed elsewhere.
TFlow_AssignUser::~TFlow_AssignUser() {
    TGUI_ChildWindow::Free(FForm);
}

// Both flags are reset first, so one instance can be run again. A missing member or group, or a
// race kind outside 2 to 4, returns false before the window is touched.
bool TFlow_AssignUser::Prepare(const TRace_EntryRef& entry) {
    FEntry = entry;
    FDone = false;
    FAccepted = false;
    const TKVX_UserAdds* member = entry.Resolve();
    const TKVX_Group* group = entry.Group();
    if (!member || !group || group->RaceKind < 2 || group->RaceKind > 4)
        return false;
    const QString lastName = member->User() ? member->User()->LastName : QString();
    FForm->SetCaptionFmt2(TextId::kAssignUserCaption, QString::number(member->CarNumberInGroup(group->RaceKind)),
                          lastName, 0);
    FForm->edtTransponder->setText(lastName);
    FForm->edtName->setFocus();
    // OK becomes usable once the name or first name is edited. Every handler is tied to FForm as
    // its context, so it is disconnected when the window goes.
    auto enableOk = [this] { FForm->btnOk->setEnabled(true); };
    QObject::connect(FForm->edtName, &QLineEdit::textChanged, FForm, enableOk);
    QObject::connect(FForm->edtPrename, &QLineEdit::textChanged, FForm, enableOk);
    QObject::connect(FForm->btnOk, &QPushButton::clicked, FForm, [this] { OkClick(); });
    QObject::connect(FForm->btnCancel, &QPushButton::clicked, FForm, [this] { CancelClick(); });
    // Closing the window sets FDone but not FAccepted, so Execute treats it as a cancel.
    FForm->OnCloseQuery = [this] { FDone = true; };
    return true;
}

// An entry that is already Named is refused, so one provisional driver is never named twice.
bool TFlow_AssignUser::CreatePerson() {
    TKVX_UserAdds* provisional = FEntry.Resolve();
    TdmFFClient* client = Core ? Core->Client() : nullptr;
    TCore_MasterData* master = Core ? Core->MasterData() : nullptr;
    if (!provisional || !client || !master || provisional->Named)
        return false;

    // His number came from a decoder; another person may have been given it meanwhile.
    const TKVX_Group* group = FEntry.Group();
    // An empty refusal means nobody else holds the typed transponder. Both the master data's
    // entries and the group's members are searched.
    const QString refusal = TKVX_TransponderNumber::HolderRefusal(
        FForm->edtTransponder->text(), {master->UserAdds(), group ? &group->Members() : nullptr}, 0, provisional,
        &TGUI_AssignUserDlg::LanguageText);
    if (!refusal.isEmpty()) {
        if (OnError)
            OnError(refusal);
        return false;
    }

    auto user = std::make_unique<TKVX_User>();
    user->LastName = FForm->edtName->text();
    user->FirstName = FForm->edtPrename->text();
    auto entry = std::make_unique<TKVX_UserAdds>(false);
    entry->Transponder1 = FForm->edtTransponder->text().trimmed();
    entry->SectionKey = 1;

    // BEGIN IMMEDIATE takes the write lock before either insert. If the lock cannot be had,
    // nothing has been written and the call returns false.
    if (!client->ExecSql(QStringLiteral("BEGIN IMMEDIATE;"))) {
        LogError(QStringLiteral("Assigning a person: the database is busy."));
        return false;
    }
    // The user goes in first because the entry needs the Key that his insert assigns.
    bool ok = user->Insert() != 0;
    if (ok) {
        entry->UserKey = user->Key;
        entry->SetUser(user.get());
        ok = entry->Insert() != 0;
    }
    // COMMIT is only tried when both inserts succeeded; a failed commit also leads to the
    // rollback.
    ok = ok && client->ExecSql(QStringLiteral("COMMIT;"));
    // The unique_ptrs still own both objects here, so returning frees them and leaves neither
    // memory nor database changed.
    if (!ok) {
        client->ExecSql(QStringLiteral("ROLLBACK;"));
        LogError(QStringLiteral("Assigning a person to transponder %1 failed; nothing was stored.")
                     .arg(entry->Transponder1));
        return false;
    }
    // The provisional entry is changed only after the commit, so a failed attempt leaves it
    // offered for another try.
    provisional->Named = true;
    // He is tied to the person made for him, as a driver named by his car is.
    provisional->UserKey = user->Key;
    if (TKVX_User* person = provisional->User()) {
        person->LastName = user->LastName;
        person->FirstName = user->FirstName;
    }
    // The master data's lists free their items when they are cleared.
    master->Users()->Add(user.release(), true);
    master->UserAdds()->Add(entry.release());
    return true;
}

// Returns false when Prepare refuses, when the dialog is cancelled, or when the window is
// destroyed while waiting. The !FForm test in the wait predicate ends the wait in that last case.
bool TFlow_AssignUser::Execute(const TRace_EntryRef& entry) {
    if (!Prepare(entry))
        return false;
    TGUI_ChildWindow::Show(FForm, false);
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
    if (!FAccepted || !FForm)
        return false;
    // The wait cursor covers only the database work and is restored as soon as CreatePerson
    // returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool created = CreatePerson();
    QApplication::restoreOverrideCursor();
    return created;
}
