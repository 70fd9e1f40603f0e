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
    // The group's drivers count too: a provisional one holds his number only there.
    const TCore_MasterData* master = Core ? Core->MasterData() : nullptr;
    const TKVX_Group* group = FEntry.Group();
    const QString refusal = TKVX_TransponderNumber::Refusal(
        number, {master ? master->UserAdds() : nullptr, group ? &group->Members() : nullptr}, member->UserKey, member,
        &TGUI_TXSettingsDlg::LanguageText);
    if (!refusal.isEmpty()) {
        // The window stays open with the typed number, to be corrected or cancelled.
        if (OnError)
            OnError(refusal);
        return false;
    }
    FDone = true;
    const QString before = member->Transponder1;
    member->Transponder1 = number;
    if (member->Key == 0) // a provisional entry has no row
        return true;
    if (!member->Update()) {
        member->Transponder1 = before;
        if (Core && Core->MainLog())
            Core->MainLog()->Error(QStringLiteral("The transponder of entry %1 could not be stored.").arg(member->Key));
        return false;
    }
    return true;
}

void TFlow_TXSettings::Execute(const TRace_EntryRef& entry) {
    Prepare(entry);
    TGUI_ChildWindow::Show(FForm, false);
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
}
