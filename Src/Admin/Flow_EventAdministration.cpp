/*
 * Edits the host and track names of the race configuration in a child window. Execute runs Init,
 * which sets the caption. It then copies the configuration's current names into the two fields and
 * shows the window. OkClick checks the typed names against the file's code page, stores them and
 * saves the file. If the save fails, it puts the old names back so that memory matches the file.
 * Close and the close box share FClosing, so WM_FLOW_CLOSED reaches the main window once however
 * often either runs. Tell shows errors with the controller marked busy, then runs a pending OnIdle
 * once.
 */
#include "Flow_EventAdministration.h"

#include "Admin_CodePageCheck.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_Logfile.h"
#include "Core_RaceConfig.h"
#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_EventAdministration.h"
#include "MAIN.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

TFlow_EventAdministration::TFlow_EventAdministration() : FForm(new TGUI_EventAdministrationDlg()) {
    Window = FForm;
}

TFlow_EventAdministration::~TFlow_EventAdministration() {
    TGUI_ChildWindow::Free(FForm);
}

void TFlow_EventAdministration::Execute() {
    Init();
    // With no core or no race configuration, the fields keep what the form started with; the
    // window is shown either way.
    if (const TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr) {
        FForm->edtHostName->setText(config->HostName);
        FForm->edtTrackName->setText(config->TrackName);
    }
    TGUI_ChildWindow::Show(FForm, false);
}

void TFlow_EventAdministration::Init() {
    TFlow_Template::Init();
    FForm->SetCaptionId(TextId::kEventDataCaption, 0);
}

void TFlow_EventAdministration::HookEvents() {
    TFlow_Template::HookEvents();
    // Notify stays off in this dialog, so this never runs; Ok is enabled from the start.
    OnModified = [this](QObject*) { FForm->btnOk->setEnabled(true); };
    QObject::connect(FForm->btnOk, &QPushButton::clicked, FForm, [this] { OkClick(); });
    QObject::connect(FForm->btnCancel, &QPushButton::clicked, FForm, [this] { CancelClick(); });
    // The close box and Close use the same FClosing flag, so only the first of them posts the
    // message.
    FForm->OnCloseQuery = [this] {
        if (!FClosing)
            TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
        FClosing = true;
    };
}

bool TFlow_EventAdministration::OkClick() {
    TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
    // No configuration means nothing can be stored: false, and nothing is shown to the director.
    if (!config)
        return false;
    const QString typedHost = FForm->edtHostName->text();
    const QString typedTrack = FForm->edtTrackName->text();
    // The race configuration is a Windows-1252 file: a name it cannot hold is refused whole.
    const QString refusal =
        TAdmin_CodePageCheck::Refusal(QFileInfo(config->FileName()).fileName(), {typedHost, typedTrack});
    if (!refusal.isEmpty()) {
        Tell(refusal);
        return false;
    }
    // The old names are kept so a failed save can undo the change in memory.
    const QString host = config->HostName;
    const QString track = config->TrackName;
    config->HostName = typedHost;
    config->TrackName = typedTrack;
    // Save writes the whole race configuration, not only the two names.
    if (!config->Save()) {
        // Memory keeps what the file holds, and the window stays open with the typed names.
        config->HostName = host;
        config->TrackName = track;
        const QString text = TGUI_BaseFormDlg::LanguageText(TextId::kEventDataNotSaved);
        if (Core->MainLog())
            Core->MainLog()->Error(text + " " + config->FileName());
        Tell(text);
        return false;
    }
    // After a successful save this only posts the close message.
    Close();
    return true;
}

void TFlow_EventAdministration::Tell(const QString& text) {
    // Busy() reports true from here until the box returns, so an owner that checks it does not
    // free the controller during this call.
    FBusy = true;
    if (ShowError)
        ShowError(text);
    else
        ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0);
    FBusy = false;
    if (OnIdle) {
        // OnIdle is moved out and cleared before it runs, so it runs once even if the callback
        // sets a new OnIdle or calls Tell again.
        const std::function<void()> idle = std::move(OnIdle);
        OnIdle = nullptr;
        idle();
    }
}

void TFlow_EventAdministration::CancelClick() {
    Close();
}

void TFlow_EventAdministration::Close() {
    if (!FClosing)
        TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
    FClosing = true;
}
