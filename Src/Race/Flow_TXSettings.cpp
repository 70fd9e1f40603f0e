#include "Flow_TXSettings.h"

#include "Core.h"
#include "Core_Logfile.h"
#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "GUI_ChildWindow.h"
#include "GUI_TXSettingsDlg.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"

#include <QLineEdit>
#include <QPushButton>

TFlow_TXSettings::TFlow_TXSettings(QWidget* owner) : FForm(new TGUI_TXSettingsDlg()) {
    Q_UNUSED(owner) // the controller, not the owner, frees the window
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
    QObject::connect(FForm->edtTransponder1, &QLineEdit::editingFinished, FForm,
                     [this] { FForm->edtTransponder1->setText(ValidateTransponder(FForm->edtTransponder1->text())); });
    QObject::connect(FForm->btnOk, &QPushButton::clicked, FForm, [this] { OkClick(); });
    QObject::connect(FForm->btnCancel, &QPushButton::clicked, FForm, [this] { CancelClick(); });
    FForm->OnCloseQuery = [this] { FDone = true; };
}

bool TFlow_TXSettings::OkClick() {
    FDone = true;
    TKVX_UserAdds* member = FEntry.Resolve();
    if (!member)
        return false;
    member->Transponder1 = ValidateTransponder(FForm->edtTransponder1->text()).trimmed();
    if (member->Key == 0) // a provisional entry has no row
        return true;
    if (!member->Update()) {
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
