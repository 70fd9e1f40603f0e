#include "Flow_TXSettings.h"

#include "Core.h"
#include "Core_Logfile.h"
#include "Core_MasterData.h"
#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_TXSettingsDlg.h"
#include "KVX_Group.h"
#include "KVX_TransponderNumber.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"

#include <QLineEdit>
#include <QPushButton>

TFlow_TXSettings::TFlow_TXSettings(QWidget* owner) : FForm(new TGUI_TXSettingsDlg()) {
    Q_UNUSED(owner) // the controller, not the owner, frees the window
    OnError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
}

TFlow_TXSettings::~TFlow_TXSettings() {
    TGUI_ChildWindow::Free(FForm);
}

QString TFlow_TXSettings::ValidateTransponder(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("0") : text;
}

void TFlow_TXSettings::Prepare(const TRace_EntryRef& entry) {
    FEntry = entry;
    FDone = false;
    const TKVX_UserAdds* member = entry.Resolve();
    const QString name = member && member->User() ? member->User()->FullName() : QString();
    FForm->SetCaptionFmt1(TextId::kTransponderCaption, name, 0);
    FForm->edtTransponder1->setText(member ? member->Transponder1 : QString());
    // The edit loses its focus also while the window is being freed: the handler touches the edit only.
    QLineEdit* edit = FForm->edtTransponder1;
    QObject::connect(edit, &QLineEdit::editingFinished, edit,
                     [edit] { edit->setText(ValidateTransponder(edit->text())); });
    QObject::connect(FForm->btnOk, &QPushButton::clicked, FForm, [this] { OkClick(); });
    QObject::connect(FForm->btnCancel, &QPushButton::clicked, FForm, [this] { CancelClick(); });
    FForm->OnCloseQuery = [this] { FDone = true; };
}

bool TFlow_TXSettings::OkClick() {
    TKVX_UserAdds* member = FEntry.Resolve();
    if (!member) {
        FDone = true;
        return false;
    }
    const QString number = TKVX_TransponderNumber::Normalized(ValidateTransponder(FForm->edtTransponder1->text()));
    // OK on the number the entry has changes nothing, whoever else may carry it.
    if (TKVX_TransponderNumber::Same(number, member->Transponder1)) {
        FDone = true;
        return true;
    }
    // The persons and the group's drivers count, as in the person administration; a driver who
    // joined by his car holds his number only there. His own person's numbers are his.
    const TCore_MasterData* master = Core ? Core->MasterData() : nullptr;
    const TKVX_Group* group = FEntry.Group();
    const QString refusal = TKVX_TransponderNumber::Refusal(
        number, {master ? master->UserAdds() : nullptr, group ? &group->Members() : nullptr}, member->UserKey, member,
        &TGUI_TXSettingsDlg::LanguageText);
    if (!refusal.isEmpty()) {
        // The window stays open with the typed number, to be corrected or cancelled.
        Tell(refusal);
        return false;
    }
    // A driver who joined by his car keeps the number for this heat in his own entry; his person
    // keeps it in Persons, so that his passings join him under his name in the next heats too.
    TKVX_UserAdds* row = member->Key != 0 ? member : PersonEntryOf(*member);
    const QString driver = member->User() ? member->User()->FullName() : QString();
    if (!row && member->AutoCreated && member->Named) {
        LogError(QStringLiteral("The person of driver %1 has no entry: transponder %2 was not stored.")
                     .arg(driver.trimmed(), number));
        Tell(TKVX_TransponderNumber::NotStored(number, driver, &TGUI_TXSettingsDlg::LanguageText));
        return false;
    }
    if (row) {
        const QString before = row->Transponder1;
        row->Transponder1 = number;
        if (!row->Update()) {
            row->Transponder1 = before;
            LogError(QStringLiteral("The transponder of entry %1 could not be stored.").arg(row->Key));
            Tell(TKVX_TransponderNumber::NotStored(number, driver, &TGUI_TXSettingsDlg::LanguageText));
            return false;
        }
        FStoredKey = row->Key;
    }
    member->Transponder1 = number;
    FDone = true;
    return true;
}

TKVX_UserAdds* TFlow_TXSettings::PersonEntryOf(const TKVX_UserAdds& provisional) {
    // He is tied to the person he is named after by that person's key, whatever number the
    // person has been given since.
    const TCore_MasterData* master = Core ? Core->MasterData() : nullptr;
    if (!provisional.AutoCreated || !provisional.Named || !master)
        return nullptr;
    return master->EntryOfPerson(provisional.UserKey, provisional.Transponder1);
}

void TFlow_TXSettings::Tell(const QString& text) const {
    if (OnError)
        OnError(text);
}

void TFlow_TXSettings::LogError(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text);
}

void TFlow_TXSettings::Execute(const TRace_EntryRef& entry) {
    Prepare(entry);
    TGUI_ChildWindow::Show(FForm, false);
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
}
