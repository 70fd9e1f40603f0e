/*
 * Drives the person administration window. A tree of persons and a sortable grid follow each
 * other's selection, the edit fields show the selected person and an entry found for him, and the
 * buttons step through new, save, cancel and remove. State is true while an existing person is
 * edited and false while a new one is typed. A new person is held in FNewUser and FNewEntry and
 * passes to the master data only after his transaction commits. While fields, grid or tree are
 * filled by code, FFilling is raised so the handlers here ignore those changes, and Notify is
 * switched off alongside. Every message box goes through Message, which counts the open boxes so
 * that OnIdle runs once the last one has returned.
 */
#include "Flow_UserAdministration.h"

#include "Admin_RaceDay.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_Logfile.h"
#include "Core_MasterData.h"
#include "Core_RaceManager.h"
#include "Core_TextIds.h"
#include "FlashFiler_DataModule.h"
#include "Flow_FrequencySettings.h"
#include "GUI_AdminGrid.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_UserAdministration.h"
#include "KVX_Group.h"
#include "KVX_TransponderNumber.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "MAIN.h"
#include "Race_Utils.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

namespace {
// The active-channel value for DSM. Values 1 up to but not including this one are ordinary
// channels, and only for those does the frequency field stay editable.
constexpr int kDsm = 5;

TCore_MasterData* Master() {
    return Core ? Core->MasterData() : nullptr;
}

// The dialog's NoDate marks an empty date edit and becomes an invalid QDateTime. Any other date
// becomes midnight of that day.
QDateTime FromEdit(const QDateEdit* edit) {
    const QDate date = edit->date();
    return date == TGUI_UserAdministrationDlg::NoDate() ? QDateTime() : QDateTime(date, QTime(0, 0));
}

// The inverse of FromEdit: an invalid value shows NoDate, so "no date" survives a round trip
// through the edit.
void ToEdit(QDateEdit* edit, const QDateTime& value) {
    edit->setDate(value.isValid() ? value.date() : TGUI_UserAdministrationDlg::NoDate());
}

// The last entry of the person in the master-data list, as the tree takes it.
TKVX_UserAdds* LastEntryOf(quint32 userKey) {
    TCore_MasterData* master = Master();
    if (!master)
        return nullptr;
    TKVX_UserAdds* found = nullptr;
    // The loop does not stop at the first match, so when a person has several entries the one
    // latest in list order is returned.
    for (TKVX_UserAdds* entry : *master->UserAdds())
        if (entry && entry->UserKey == userKey)
            found = entry;
    return found;
}

// When there is no core or no main log, the text is dropped.
void LogError(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text);
}

// The group whose heat the race window runs, or nullptr.
TKVX_Group* RunningGroup() {
    const TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr;
    return manager ? manager->CurrentGroup() : nullptr;
}
} // namespace

// The dialog is created together with the controller and is also handed to the base template
// through Window.
TFlow_UserAdministration::TFlow_UserAdministration() : FForm(new TGUI_UserAdministrationDlg()) {
    Window = FForm;
    // A language change names the tree's root anew (UpdateTexts).
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->RegisterFlow(this);
}

// Unregistering comes before the form is freed, so a language change can no longer reach this
// controller. FRecords only borrows its pointers, so clearing it frees nothing.
TFlow_UserAdministration::~TFlow_UserAdministration() {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->UnregisterFlow(this);
    FRecords.clear();
    TGUI_ChildWindow::Free(FForm);
}

// Init runs on every Show, so each opening starts with the root selected, every person in the
// grid, no person selected and the edits disabled.
void TFlow_UserAdministration::Show() {
    Init();
    TGUI_ChildWindow::Show(FForm, false);
}

void TFlow_UserAdministration::Init() {
    TFlow_Template::Init();
    TGUI_UserAdministrationDlg* f = FForm;
    f->SetCaptionId(TextId::kUserAdministrationCaption, 0);
    FillUserTree(f->TreeModel);
    const QModelIndex root = f->TreeModel->index(0, 0);
    f->tvClubs->expand(root);
    f->tvClubs->setCurrentIndex(root);
    // A club key of 0 lists every person.
    FillGrid(0);
    // Until a person is picked, only Add is enabled.
    SetButtons(1, 0, 0, 0);
    FSelection = kNothingSelected;
    f->cxPageControl->setCurrentIndex(0);
    EnableEdits(false);
    f->cxPageControl->setTabVisible(2, false);
}

// Every connection uses the form as its context object, so Qt drops them when the form is
// destroyed.
void TFlow_UserAdministration::HookEvents() {
    TFlow_Template::HookEvents();
    OnModified = [this](QObject* sender) { ModifiedEvent(sender); };
    TGUI_UserAdministrationDlg* f = FForm;
    // A tree click fires TreeClick, while a change of the current grid row fires
    // GridFocusedRowChanged. Each one moves the other view, guarded by FFilling.
    QObject::connect(f->tvClubs, &QTreeView::clicked, f, [this] { TreeClick(); });
    QObject::connect(f->cxUserTable, &QTableView::doubleClicked, f, [this] { GridDblClick(); });
    QObject::connect(
        f->cxUserTable->selectionModel(), &QItemSelectionModel::currentRowChanged, f,
        [this](const QModelIndex& current) { GridFocusedRowChanged(current.isValid() ? current.row() : -1); });
    TGUI_AdminGrid::HookKeys(f->cxUserTable, [this](QKeyEvent* event) { return GridKey(event); });
    QObject::connect(f->edtTransponder, &QLineEdit::textChanged, f, [this] { TransponderChange(); });
    QObject::connect(f->edtTransponder, &QLineEdit::editingFinished, f, [this] { TransponderValidate(); });
    QObject::connect(f->edtFrequency, &QLineEdit::editingFinished, f, [this] { FrequencyValidate(); });
    QObject::connect(f->btnAddUser, &QPushButton::clicked, f, [this] { NewClick(); });
    QObject::connect(f->btnSave, &QPushButton::clicked, f, [this] { SaveClick(); });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] { CancelClick(); });
    QObject::connect(f->btnRemove, &QPushButton::clicked, f, [this] { RemoveClick(); });
    QObject::connect(f->btnClose, &QPushButton::clicked, f, [this] { CloseClick(); });
    // The close box marks the controller closed, which RemoveClick checks after its question
    // returns. The main window is told through a posted message, not by a direct call.
    f->OnCloseQuery = [this] {
        FClosed = true;
        TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
    };
}

// Only the root item is renamed. An empty model is left as it is.
void TFlow_UserAdministration::UpdateTexts() {
    if (FForm && FForm->TreeModel->rowCount() > 0)
        FForm->TreeModel->item(0)->setText(TGUI_BaseFormDlg::LanguageText(TextId::kPersonsRoot));
}

// The model rows and FRecords are rebuilt in step, so source row i of the model is FRecords[i],
// which RecordPerson relies on. FFilling is raised meanwhile, so the row changes caused by
// clearing do not select a person.
void TFlow_UserAdministration::FillGrid(quint32 clubKey) {
    TGUI_UserAdministrationDlg* f = FForm;
    const TCore_MasterData* master = Master();
    FFilling = true;
    f->cxUserTable->clearSelection();
    f->UserModel->setRowCount(0);
    FRecords.clear();
    if (master) {
        for (TKVX_User* user : *master->Users()) {
            // Null list slots are skipped. A clubKey of 0 lets every club through.
            if (!user || (clubKey != 0 && user->ClubId != clubKey))
                continue;
            QList<QStandardItem*> cells;
            auto* id = new QStandardItem();
            // The key is stored as an int rather than as text, so a sorting view compares it as a
            // number.
            id->setData(int(user->Key), Qt::DisplayRole);
            cells << id << new QStandardItem(user->LastName) << new QStandardItem(user->FirstName)
                  << new QStandardItem(user->Location);
            f->UserModel->appendRow(cells);
            FRecords.push_back(user);
        }
    }
    FFilling = false;
}

// The display row is a row of the proxy view. mapToSource turns it into a model row, which indexes
// FRecords. For example, with the grid sorted by name, display row 0 may map to source row 5 and
// so to FRecords[5]. A negative or out-of-range row gives nullptr.
TKVX_User* TFlow_UserAdministration::RecordPerson(int displayRow) const {
    if (!FForm || displayRow < 0)
        return nullptr;
    const QModelIndex source = FForm->UserView->mapToSource(FForm->UserView->index(displayRow, 0));
    return source.isValid() && size_t(source.row()) < FRecords.size() ? FRecords[size_t(source.row())] : nullptr;
}

void TFlow_UserAdministration::TreeClick() {
    TGUI_UserAdministrationDlg* f = FForm;
    const QModelIndex node = f->tvClubs->currentIndex();
    if (!node.isValid())
        return;
    // The root has no parent. Clicking it clears the current person, enables Add and disables
    // Remove, and keeps the entry and the fields as they are.
    if (!node.parent().isValid()) {
        SetButtons(1, -1, -1, 0);
        FUser = nullptr;
        return;
    }
    FSelection = kPersonSelected;
    // The tree item carries the record's address as an integer under kTreeItemRecordRole, and it
    // is turned back into a pointer here.
    FUser = reinterpret_cast<TKVX_User*>(node.data(kTreeItemRecordRole).value<quintptr>());
    FEntry = FUser ? LastEntryOf(FUser->Key) : nullptr;
    ShowPerson(FUser);
    ShowEntry(FEntry);
    SetButtons(1, -1, -1, 1);
    if (FUser) {
        FFilling = true; // the grid follows the tree; its row change must not come back here
        GridFindKey(int(FUser->Key), f->UserView, f->cxUserTable->selectionModel(), -1);
        FFilling = false;
    }
}

// Ignored while FFilling is up, which covers filling the grid and following the tree. It is also
// ignored for no row or a row without a record.
void TFlow_UserAdministration::GridFocusedRowChanged(int displayRow) {
    if (FFilling || displayRow < 0)
        return;
    TKVX_User* user = RecordPerson(displayRow);
    if (!user)
        return;
    FUser = user;
    TCore_MasterData* master = Master();
    FEntry = master ? master->FindUserAddsByUserKey(user->Key) : nullptr;
    ShowPerson(FUser);
    ShowEntry(FEntry);
    // SelectTreeNode calls TreeClick, which looks the entry up again through LastEntryOf and moves
    // the grid back to this person with FFilling raised, so this handler is not re-entered.
    SelectTreeNode(user);
    // A -1 keeps that button's state, so Add keeps whatever it had.
    SetButtons(-1, -1, -1, 1);
}

// Only the direct children of the root are searched, and they are compared by record address. With
// no match the tree is left unchanged.
void TFlow_UserAdministration::SelectTreeNode(const TKVX_User* user) {
    TGUI_UserAdministrationDlg* f = FForm;
    const QStandardItem* root = f->TreeModel->item(0);
    if (!root)
        return;
    for (int i = 0; i < root->rowCount(); ++i) {
        const QStandardItem* node = root->child(i);
        if (reinterpret_cast<const TKVX_User*>(node->data(kTreeItemRecordRole).value<quintptr>()) == user) {
            f->tvClubs->setCurrentIndex(node->index());
            TreeClick();
            return;
        }
    }
}

// Reloads only the person fields. The entry fields keep what they show.
void TFlow_UserAdministration::GridDblClick() {
    ShowPerson(FUser);
}

// F3 repeats the search from the focused row. Other keys are turned into a code by the admin grid,
// and a code of 0 is left to the grid itself.
bool TFlow_UserAdministration::GridKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_F3) {
        SearchNext();
        return true;
    }
    const int code = TGUI_AdminGrid::KeyCode(event);
    return code != 0 && GridKeyCode(code);
}

// Code 13 acts like a double click and code 27 ends the search. Every other code extends the
// search text, shown in the search panel with four leading spaces.
bool TFlow_UserAdministration::GridKeyCode(int code) {
    TGUI_UserAdministrationDlg* f = FForm;
    if (code == 13) {
        GridDblClick();
        return true;
    }
    if (code == 27) {
        ClearSearch();
        return true;
    }
    f->pnlSearch->setVisible(true);
    FSearch.KeyPress(code);
    f->pnlSearch->setText(QStringLiteral("    ") + FSearch.Text());
    // Only visible columns are searched, so text in a hidden column never matches.
    std::vector<int> columns;
    for (int c = 0; c < TGUI_UserAdministrationDlg::kColumnCount; ++c)
        if (!f->cxUserTable->isColumnHidden(c))
            columns.push_back(c);
    const int row = GridFindText(FSearch.Text(), f->UserView, f->cxUserTable->selectionModel(), columns, -1);
    // A negative row means no match, and then the view is not scrolled.
    if (row >= 0)
        f->cxUserTable->scrollTo(f->UserView->index(row, 0));
    return true;
}

void TFlow_UserAdministration::SearchNext() {
    TGUI_UserAdministrationDlg* f = FForm;
    std::vector<int> columns;
    for (int c = 0; c < TGUI_UserAdministrationDlg::kColumnCount; ++c)
        if (!f->cxUserTable->isColumnHidden(c))
            columns.push_back(c);
    // Continues from the focused row, or from -1 when no row is focused, using the text typed so
    // far.
    const int from = f->cxUserTable->currentIndex().isValid() ? f->cxUserTable->currentIndex().row() : -1;
    const int row = GridFindText(FSearch.Text(), f->UserView, f->cxUserTable->selectionModel(), columns, from);
    if (row >= 0)
        f->cxUserTable->scrollTo(f->UserView->index(row, 0));
}

void TFlow_UserAdministration::ClearSearch() {
    FSearch.Clear();
    FForm->pnlSearch->clear();
    FForm->pnlSearch->setVisible(false);
}

// A null person leaves every field untouched. FFilling is raised so the transponder and frequency
// handlers ignore these writes. The dates go through ToEdit, so a missing date shows NoDate.
void TFlow_UserAdministration::ShowPerson(const TKVX_User* user) {
    if (!user)
        return;
    TGUI_UserAdministrationDlg* f = FForm;
    Notify = false;
    FFilling = true;
    f->edtName->setText(user->LastName);
    f->edtPrename->setText(user->FirstName);
    f->edtAddress->setText(user->StreetNr);
    f->edtZipCode->setText(user->ZipCode);
    f->edtLocation->setText(user->Location);
    f->edtPhone->setText(user->Phone);
    f->edtEMail->setText(user->Email);
    ToEdit(f->dedtBirthday, user->Birthday);
    ToEdit(f->dedtIssueDate, user->IssueDate);
    f->sedtValidity->setValue(user->Validity);
    f->edtExhibitor->setText(user->Exhibitor);
    FFilling = false;
    Notify = true;
}

// Without an entry only the transponder is cleared: frequency and DSM keep their text, and the
// edits are not enabled. With an entry the edits are enabled. Notify ends on whenever an entry is
// shown, and otherwise gets back its earlier value.
void TFlow_UserAdministration::ShowEntry(const TKVX_UserAdds* entry) {
    TGUI_UserAdministrationDlg* f = FForm;
    const bool notify = Notify;
    Notify = false;
    FFilling = true;
    if (!entry) {
        f->edtTransponder->clear();
    } else {
        EnableEdits(true);
        f->edtTransponder->setText(entry->Transponder1);
        ShowChannels(*entry);
    }
    FFilling = false;
    Notify = entry ? true : notify;
}

bool TFlow_UserAdministration::ShowsStoredEntry(quint32 entryKey) const {
    // State is false while a new person is typed: his edits show no stored entry.
    return FForm && State && FEntry && FEntry->Key == entryKey;
}

// Unlike ShowEntry, Notify goes back to exactly its earlier value, and only the transponder field
// is rewritten.
void TFlow_UserAdministration::ShowStoredTransponder(quint32 entryKey) {
    if (!ShowsStoredEntry(entryKey))
        return;
    const bool notify = Notify;
    Notify = false;
    FFilling = true;
    FForm->edtTransponder->setText(FEntry->Transponder1);
    FFilling = false;
    Notify = notify;
}

void TFlow_UserAdministration::ShowStoredChannels(quint32 entryKey) {
    if (!ShowsStoredEntry(entryKey))
        return;
    const bool notify = Notify;
    Notify = false;
    FFilling = true;
    ShowChannels(*FEntry);
    FFilling = false;
    Notify = notify;
}

// Only the first frequency is shown. For example, ActiveFrequency 5 (kDsm) gives a checked box and
// a disabled field, while 2 gives an unchecked box and an editable field.
void TFlow_UserAdministration::ShowChannels(const TKVX_UserAdds& entry) {
    TGUI_UserAdministrationDlg* f = FForm;
    f->edtFrequency->setText(FormatFrequency(entry.Frequencies[0]));
    f->cbDSM->setChecked(entry.ActiveFrequency == kDsm);
    f->edtFrequency->setEnabled(entry.ActiveFrequency < kDsm);
}

// Validity goes to the spin box's minimum, not to 0, and every field ends disabled.
void TFlow_UserAdministration::ClearEdits() {
    TGUI_UserAdministrationDlg* f = FForm;
    Notify = false;
    FFilling = true;
    for (QLineEdit* edit : {f->edtName, f->edtPrename, f->edtAddress, f->edtZipCode, f->edtLocation, f->edtPhone,
                            f->edtEMail, f->edtExhibitor, f->edtTransponder, f->edtFrequency})
        edit->clear();
    ToEdit(f->dedtBirthday, QDateTime());
    ToEdit(f->dedtIssueDate, QDateTime());
    f->sedtValidity->setValue(f->sedtValidity->minimum());
    f->cbDSM->setChecked(false);
    FFilling = false;
    EnableEdits(false);
}

void TFlow_UserAdministration::EnableEdits(bool enabled) {
    for (QWidget* edit : FForm->Edits())
        edit->setEnabled(enabled);
}

// Each argument is 1 to enable, -1 to keep the button as it is, and any other value from 0 up to
// disable. For example, SetButtons(1, -1, -1, 0) enables Add, disables Remove and leaves Save and
// Cancel alone.
void TFlow_UserAdministration::SetButtons(int add, int save, int cancel, int remove) {
    TGUI_UserAdministrationDlg* f = FForm;
    const std::pair<QPushButton*, int> buttons[] = {
        {f->btnAddUser, add}, {f->btnSave, save}, {f->btnCancel, cancel}, {f->btnRemove, remove}};
    for (const auto& [button, state] : buttons)
        if (state >= 0)
            button->setEnabled(state == 1);
}

// Any modification disables Add and Remove and enables Save and Cancel until one of those two is
// used. The frequency field follows the DSM box.
void TFlow_UserAdministration::ModifiedEvent(QObject*) {
    SetButtons(0, 1, 1, 0);
    FForm->edtFrequency->setEnabled(!FForm->cbDSM->isChecked());
}

// When the field is emptied it is set to "0", the value for no transponder. That second
// textChanged call then reports the modification.
void TFlow_UserAdministration::TransponderChange() {
    if (FFilling)
        return;
    if (FForm->edtTransponder->text().isEmpty()) {
        FForm->edtTransponder->setText(QStringLiteral("0"));
        return; // the change to "0" comes back here
    }
    Modified(FForm->edtTransponder);
}

// Leaving the field covers an empty text that arrived while FFilling kept TransponderChange
// silent, for example after ShowEntry(nullptr).
void TFlow_UserAdministration::TransponderValidate() {
    if (!FFilling && FForm->edtTransponder->text().isEmpty())
        FForm->edtTransponder->setText(QStringLiteral("0"));
}

// The text is rewritten only when normalizing changes it. The field is marked modified on every
// finished edit, even when nothing changed.
void TFlow_UserAdministration::FrequencyValidate() {
    if (FFilling)
        return;
    const QString normalized = TFlow_FrequencySettings::NormalizeFrequencyText(FForm->edtFrequency->text());
    if (normalized != FForm->edtFrequency->text())
        FForm->edtFrequency->setText(normalized);
    Modified(FForm->edtFrequency);
}

TFlow_UserAdministration::TValues TFlow_UserAdministration::ReadEdits(const TKVX_UserAdds* entry) const {
    const TGUI_UserAdministrationDlg* f = FForm;
    TValues v;
    v.LastName = f->edtName->text();
    v.FirstName = f->edtPrename->text();
    v.StreetNr = f->edtAddress->text();
    v.ZipCode = f->edtZipCode->text();
    v.Location = f->edtLocation->text();
    v.Phone = f->edtPhone->text();
    v.Email = f->edtEMail->text();
    v.Birthday = FromEdit(f->dedtBirthday);
    v.IssueDate = FromEdit(f->dedtIssueDate);
    v.Validity = quint16(f->sedtValidity->value());
    v.Exhibitor = f->edtExhibitor->text();
    // Stored as the decoders send it: "01001" is transponder 1001.
    v.Transponder = TKVX_TransponderNumber::Normalized(f->edtTransponder->text());
    // Normalized may give an empty text, and "0" then stands for no transponder.
    if (v.Transponder.isEmpty())
        v.Transponder = QStringLiteral("0");
    v.Frequency = ParseLapTimeText(TFlow_FrequencySettings::NormalizeFrequencyText(f->edtFrequency->text()));
    const quint8 active = entry ? entry->ActiveFrequency : 1;
    // For example: an entry on channel 3 with the box unchecked gives 3, and with the box checked
    // gives kDsm. An entry on kDsm with the box unchecked gives 1, and so does no entry at all.
    v.ActiveFrequency = f->cbDSM->isChecked() ? kDsm : active >= 1 && active < kDsm ? active : 1;
    return v;
}

// Without an entry, the transponder stays empty, the frequency 0 and the active channel 1, which
// are the TValues defaults.
TFlow_UserAdministration::TValues TFlow_UserAdministration::Capture(const TKVX_User& user, const TKVX_UserAdds* entry) {
    TValues v;
    v.LastName = user.LastName;
    v.FirstName = user.FirstName;
    v.StreetNr = user.StreetNr;
    v.ZipCode = user.ZipCode;
    v.Location = user.Location;
    v.Phone = user.Phone;
    v.Email = user.Email;
    v.Birthday = user.Birthday;
    v.IssueDate = user.IssueDate;
    v.Validity = user.Validity;
    v.Exhibitor = user.Exhibitor;
    if (entry) {
        v.Transponder = entry->Transponder1;
        v.Frequency = entry->Frequencies[0];
        v.ActiveFrequency = entry->ActiveFrequency;
    }
    return v;
}

// The inverse of Capture. A null entry changes only the person. SaveExisting uses Capture followed
// by Apply to undo its changes in memory after a failed transaction.
void TFlow_UserAdministration::Apply(const TValues& v, TKVX_User& user, TKVX_UserAdds* entry) {
    user.LastName = v.LastName;
    user.FirstName = v.FirstName;
    user.StreetNr = v.StreetNr;
    user.ZipCode = v.ZipCode;
    user.Location = v.Location;
    user.Phone = v.Phone;
    user.Email = v.Email;
    user.Birthday = v.Birthday;
    user.IssueDate = v.IssueDate;
    user.Validity = v.Validity;
    user.Exhibitor = v.Exhibitor;
    if (entry) {
        entry->Transponder1 = v.Transponder;
        entry->Frequencies[0] = v.Frequency;
        entry->ActiveFrequency = v.ActiveFrequency;
    }
}

// Remembers the shown person so Cancel can go back to him. It then shows a blank person and entry
// owned by this controller until SaveNew commits them. State false sends Save to SaveNew, and
// ShowEntry with the new entry enables the edits.
void TFlow_UserAdministration::NewClick() {
    State = false;
    FSelection = kPersonSelected;
    SetButtons(0, 1, 1, 0);
    FPreviousUser = FUser;
    FPreviousEntry = FEntry;
    FNewUser = std::make_unique<TKVX_User>();
    FNewUser->Clear();
    FNewEntry = std::make_unique<TKVX_UserAdds>();
    FNewEntry->Clear();
    ShowPerson(FNewUser.get());
    ShowEntry(FNewEntry.get());
}

bool TFlow_UserAdministration::SaveClick() {
    // Refused when no person is selected, or when the record that the mode needs is missing: FUser
    // when editing, FNewUser when new.
    if (FSelection != kPersonSelected || (State && !FUser) || (!State && !FNewUser)) {
        // Nothing to store the edits into: say so rather than doing nothing.
        SetButtons(1, 0, 0, -1);
        Tell(TextId::kPersonSaveWithoutPerson);
        return false;
    }
    const bool saved = State ? SaveExisting() : SaveNew();
    if (!saved)
        return false; // the edits stay as typed, so the director can try again
    SetButtons(1, 0, 0, -1);
    // After either save FUser is the stored person, so the controller is back to editing an
    // existing one.
    State = true;
    return true;
}

// The person is inserted first because the entry needs his key. Both inserts run in one
// transaction, so either both rows exist or neither. Insert returns 0 on failure.
bool TFlow_UserAdministration::SaveNew() {
    TCore_MasterData* master = Master();
    TdmFFClient* client = TBaseObject::Client();
    if (!FNewUser || !FNewEntry || !master || !client)
        return false;
    const TValues values = ReadEdits(FNewEntry.get());
    if (!Acceptable(values, 0))
        return false;
    Apply(values, *FNewUser, FNewEntry.get());
    FNewEntry->SectionKey = 1;
    const bool stored = client->Transaction([this] {
        if (FNewUser->Insert() == 0)
            return false;
        FNewEntry->UserKey = FNewUser->Key;
        return FNewEntry->Insert() != 0;
    });
    if (!stored) {
        FNewUser->Key = 0; // rolled back: a second try inserts again
        FNewEntry->Key = 0;
        LogError(QStringLiteral("Saving the new person %1 failed; nothing was stored.").arg(FNewUser->FullName()));
        Tell(TextId::kPersonNotSaved);
        return false;
    }
    // Ownership passes from the unique_ptrs to the master-data lists only after commit, so a
    // failed save keeps both here for another try.
    FUser = FNewUser.release();
    FEntry = FNewEntry.release();
    master->Users()->Add(FUser, true);
    master->UserAdds()->Add(FEntry);
    master->BindUserAdds(FEntry);
    // Refill selects the new person, which runs TreeClick and sets FEntry again through
    // LastEntryOf.
    Refill(FUser);
    return true;
}

bool TFlow_UserAdministration::SaveExisting() {
    TCore_MasterData* master = Master();
    TdmFFClient* client = TBaseObject::Client();
    if (!FUser || !master || !client)
        return false;
    // before holds the values from before Apply. It is used to roll memory back on failure and to
    // detect a changed transponder or name afterwards.
    const TValues before = Capture(*FUser, FEntry);
    const TValues values = ReadEdits(FEntry);
    if (!Acceptable(values, FUser->Key))
        return false;
    // A person without an entry gets one, so his transponder is kept.
    std::unique_ptr<TKVX_UserAdds> created;
    TKVX_UserAdds* entry = FEntry;
    if (!entry) {
        created = std::make_unique<TKVX_UserAdds>();
        created->Clear();
        created->SectionKey = 1;
        created->UserKey = FUser->Key;
        entry = created.get();
    }
    Apply(values, *FUser, entry);
    // An entry created here is inserted, and an existing one is updated, in the same transaction
    // as the person.
    const bool stored = client->Transaction([&] {
        if (!FUser->Update())
            return false;
        return created ? entry->Insert() != 0 : entry->Update();
    });
    if (!stored) {
        // Memory goes back to the captured values. A created entry is simply freed with its
        // unique_ptr, and because FEntry is then null, only the person is restored.
        Apply(before, *FUser, FEntry);
        LogError(QStringLiteral("Saving the person %1 failed; the stored values are kept.").arg(FUser->FullName()));
        Tell(TextId::kPersonNotSaved);
        return false;
    }
    // A newly inserted entry passes into the master data only after commit.
    if (created) {
        FEntry = created.release();
        master->UserAdds()->Add(FEntry);
        master->BindUserAdds(FEntry);
    }
    // His car may have joined the running heat by the old number: his driver there carries the
    // new one, so that its passings count in his one row.
    if (!created && !TKVX_TransponderNumber::Same(before.Transponder, values.Transponder))
        if (const TKVX_Group* group = RunningGroup())
            if (TKVX_UserAdds* driver = group->DriverOfPerson(FUser->Key, before.Transponder))
                driver->Transponder1 = values.Transponder;
    // A driver who joined by his car holds a copy of the person's name: the race window, the
    // participant list and the heat's report show the name as it is now.
    if (!created && (before.LastName != values.LastName || before.FirstName != values.FirstName))
        if (const TKVX_Group* group = RunningGroup())
            if (TKVX_UserAdds* driver = group->DriverOfPerson(FUser->Key, values.Transponder))
                if (TKVX_User* copy = driver->User(); copy && copy != FUser) {
                    copy->LastName = FUser->LastName;
                    copy->FirstName = FUser->FirstName;
                    if (TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr) {
                        manager->RefreshDisplay(true);
                        manager->TellParticipantsChanged();
                    }
                }
    master->Users()->Sort();
    // The list is sorted again and tree and grid are rebuilt, so a changed name appears in its new
    // place with the person selected.
    Refill(FUser);
    SetButtons(-1, -1, -1, 1);
    return true;
}

bool TFlow_UserAdministration::Acceptable(const TValues& values, quint32 userKey) {
    // A nameless person would be a blank node in the tree and a blank driver in the race grid.
    if (values.LastName.trimmed().isEmpty() && values.FirstName.trimmed().isEmpty()) {
        Tell(TextId::kPersonWithoutName);
        return false;
    }
    // The rule every window that stores a transponder applies, over the persons and the drivers of
    // the running heat (his own driver's number is his); "0" is no transponder.
    const TCore_MasterData* master = Master();
    const TKVX_Group* group = RunningGroup();
    // An empty result means the transponder is accepted, and any other text is shown as the error.
    // When there is no master data or no running heat, that list is passed as null.
    const QString refusal = TKVX_TransponderNumber::Refusal(
        values.Transponder, {master ? master->UserAdds() : nullptr, group ? &group->Members() : nullptr}, userKey,
        nullptr, &TGUI_BaseFormDlg::LanguageText);
    if (!refusal.isEmpty()) {
        Message(refusal, MessageKind::kError, MessageButton::kOk);
        return false;
    }
    return true;
}

// Keeps the root expanded and lists every club again. When a person is given, SelectTreeNode runs
// TreeClick, which also shows him again and moves the grid.
void TFlow_UserAdministration::Refill(const TKVX_User* select) {
    FillUserTree(FForm->TreeModel);
    FForm->tvClubs->expand(FForm->TreeModel->index(0, 0));
    FillGrid(0);
    if (select)
        SelectTreeNode(select);
}

// For a new person the unsaved records are dropped and the person shown before comes back, or,
// when there was none, the fields are only disabled. For an existing person the fields are
// reloaded from the records, discarding what was typed. Either way Save and Cancel end disabled
// and State ends true.
void TFlow_UserAdministration::CancelClick() {
    if (FSelection != kPersonSelected)
        return;
    SetButtons(1, -1, -1, -1);
    if (!State) {
        FUser = FPreviousUser;
        FEntry = FPreviousEntry;
        FNewUser.reset();
        FNewEntry.reset();
        if (FUser) {
            ShowPerson(FUser);
            ShowEntry(FEntry);
        } else {
            EnableEdits(false);
        }
    } else {
        ShowPerson(FUser);
        ShowEntry(FEntry);
        SetButtons(-1, -1, -1, 1);
    }
    State = true;
    SetButtons(-1, 0, 0, -1);
}

bool TFlow_UserAdministration::RemoveClick() {
    if (FSelection != kPersonSelected || !FUser)
        return false;
    if (TAdmin_RaceDay::Locked()) {
        Tell(TextId::kPersonRemoveWhileRacing);
        return false;
    }
    // The QPointer notices if the form is deleted while the question is open.
    QPointer<TGUI_UserAdministrationDlg> form = FForm;
    const quint8 answer = Message(TGUI_BaseFormDlg::LanguageText(TextId::kConfirmRemovePerson),
                                  MessageKind::kDestructive, MessageButton::kOk | MessageButton::kCancel);
    // The window may have been closed while the question was open.
    if (answer != 0 || !form || FClosed || !FUser)
        return false;
    // A heat may have been started meanwhile.
    if (TAdmin_RaceDay::Locked()) {
        Tell(TextId::kPersonRemoveWhileRacing);
        return false;
    }
    TCore_MasterData* master = Master();
    TdmFFClient* client = TBaseObject::Client();
    if (!master || !client)
        return false;
    std::vector<TKVX_UserAdds*> entries;
    // Collects every entry of the person, not only the one shown, walking the list from its end.
    for (int i = master->UserAdds()->Count() - 1; i >= 0; --i)
        if (TKVX_UserAdds* entry = master->UserAdds()->GetItem(i); entry && entry->UserKey == FUser->Key)
            entries.push_back(entry);
    // Off the race day first: the groups and lists of the race must not keep a freed entry.
    for (TKVX_UserAdds* entry : entries)
        TAdmin_RaceDay::Forget(entry);
    TKVX_User* user = FUser;
    // Every entry is deleted before the person, in one transaction. A single failed delete rolls
    // everything back.
    const bool deleted = client->Transaction([&] {
        for (TKVX_UserAdds* entry : entries)
            if (!entry->Delete())
                return false;
        return user->Delete();
    });
    if (!deleted) {
        LogError(QStringLiteral("Removing the person %1 failed; nothing was deleted.").arg(user->FullName()));
        Tell(TextId::kPersonNotRemoved);
        return false;
    }
    // Out of the master data first, then every list that shows them lets them go, and only then
    // are they freed.
    master->Users()->Remove(user);
    // From here this function owns the person and his entries. The unique_ptrs free them only when
    // it returns, after OnPersonRemoved and Refill have let go of them.
    const std::unique_ptr<TKVX_User> freedUser(user);
    std::vector<std::unique_ptr<TKVX_UserAdds>> freedEntries;
    for (TKVX_UserAdds* entry : entries) {
        master->UserAdds()->Remove(entry);
        freedEntries.emplace_back(entry);
    }
    // Every pointer to the removed records is cleared, including the ones Cancel falls back on.
    FUser = nullptr;
    FEntry = nullptr;
    FPreviousUser = nullptr;
    FPreviousEntry = nullptr;
    // Other windows drop their references while the records still exist.
    if (OnPersonRemoved)
        OnPersonRemoved();
    Refill(nullptr);
    // Nothing is selected any more: no field may still show the removed person.
    FSelection = kNothingSelected;
    ClearEdits();
    SetButtons(1, 0, 0, 0);
    return true;
}

// Unlike the close box, this does not set FClosed. The main window is told through a posted
// message.
void TFlow_UserAdministration::CloseClick() {
    TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
}

// FBusy counts nested boxes. For example, if box A is open (1) and box B opens from within it (2),
// B returning leaves 1 and runs nothing, and A returning reaches 0 and runs OnIdle. OnIdle is
// moved into a local and cleared before the call, so it runs once and may set a new one.
quint8 TFlow_UserAdministration::Message(const QString& text, quint8 kind, quint16 buttons) {
    ++FBusy;
    const quint8 result = Ask ? Ask(text, kind, buttons) : ShowMessageDlg(text, kind, buttons, 0);
    if (--FBusy == 0 && OnIdle) {
        const std::function<void()> idle = std::move(OnIdle);
        OnIdle = nullptr;
        idle();
    }
    return result;
}

// An error box with only OK, whose answer is ignored.
void TFlow_UserAdministration::Tell(int textId) {
    Message(TGUI_BaseFormDlg::LanguageText(textId), MessageKind::kError, MessageButton::kOk);
}
