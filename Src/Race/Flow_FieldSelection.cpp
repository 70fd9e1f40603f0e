/*
 * Shows the race configuration's four column flags as checkboxes in a non-modal form, then waits
 * in a nested loop until OK, Cancel or a close query sets the done flag, or until the form is
 * gone. Execute reports whether OK copied the checkboxes back into the configuration.
 */
#include "Flow_FieldSelection.h"

#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "GUI_ChildWindow.h"
#include "GUI_FieldSelectionDlg.h"

#include <QCheckBox>
#include <QPushButton>

// Prepare runs here, so the checkboxes are filled before Execute shows the form; the form is the
// connections' context, so they end with it.
TFlow_FieldSelection::TFlow_FieldSelection(QWidget* owner) : FForm(new TGUI_FieldSelectionDlg()) {
    Q_UNUSED(owner) // the controller, not the owner, frees the window
    Prepare();
    QObject::connect(FForm->btnOk, &QPushButton::clicked, FForm, [this] { OkClick(); });
    QObject::connect(FForm->btnCancel, &QPushButton::clicked, FForm, [this] { CancelClick(); });
    FForm->OnCloseQuery = [this] { FDone = true; };
}

TFlow_FieldSelection::~TFlow_FieldSelection() {
    TGUI_ChildWindow::Free(FForm);
}

void TFlow_FieldSelection::Prepare() {
    FForm->SetCaptionId(TextId::kFieldSelectionCaption, 0);
    FAccepted = false;
    // Without a core or a configuration, every box starts unchecked.
    const TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
    FForm->cbFieldTransponder->setChecked(config && config->FieldTransponder);
    FForm->cbFieldClub->setChecked(config && config->FieldClub);
    FForm->cbFieldCountry->setChecked(config && config->FieldCountry);
    FForm->cbFieldPNumber->setChecked(config && config->FieldPNumber);
}

void TFlow_FieldSelection::OkClick() {
    // With no configuration, OK still ends the dialog, but Accepted stays false and Execute
    // returns false.
    if (TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr) {
        config->FieldTransponder = FForm->cbFieldTransponder->isChecked();
        config->FieldClub = FForm->cbFieldClub->isChecked();
        config->FieldCountry = FForm->cbFieldCountry->isChecked();
        config->FieldPNumber = FForm->cbFieldPNumber->isChecked();
        FAccepted = true;
    }
    FDone = true;
}

bool TFlow_FieldSelection::Execute() {
    TGUI_ChildWindow::Show(FForm, false);
    // The wait also ends when the form is destroyed, because the QPointer then reads null.
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
    return FAccepted;
}
