/*
 * Holds the global application object: built with the main window and an optional splash, it ties
 * its configuration, transponder log, help hook and language list into the core. Start loads the
 * configuration, the languages, the database and the master data, then starts the data interfaces;
 * Stop saves the configuration only if Start succeeded. Each tool window is opened through a
 * controller held in a unique_ptr, so a second request raises the open form, and FlowClosed frees
 * a controller by window id when its close message arrives, later if one of its dialogs is still
 * open. The destructor stops the interfaces and frees the controllers before taking its hooks back
 * out of the core.
 */
#include "App.h"

#include "App_Config.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_DecoderManager.h"
#include "Core_FormSetup.h"
#include "Core_Language.h"
#include "Core_Logfile.h"
#include "Core_MasterData.h"
#include "Core_RaceManager.h"
#include "Core_StartupProgress.h"
#include "Core_System.h"
#include "Core_SystemMessage.h"
#include "Core_TextIds.h"
#include "Data_Interface.h"
#include "Flow_ClubTxEnabled.h"
#include "Flow_Configuration.h"
#include "Flow_EventAdministration.h"
#include "Flow_Help.h"
#include "Flow_Language.h"
#include "Flow_LanguageEditor.h"
#include "Flow_Participants.h"
#include "Flow_QualyRace.h"
#include "Flow_RCDecoderConfig.h"
#include "Flow_RemoveTempTX.h"
#include "Flow_ReportEditor.h"
#include "Flow_StyleSheetEditor.h"
#include "Flow_TemplateEditor.h"
#include "Flow_TxLogFile.h"
#include "Flow_UserAdministration.h"
#include "GUI_About.h"
#include "GUI_ChildWindow.h"
#include "GUI_EventAdministration.h"
#include "GUI_Help.h"
#include "GUI_Participants.h"
#include "GUI_RaceDlg.h"
#include "GUI_ReleaseHistory.h"
#include "GUI_StyleSheetEditor.h"
#include "GUI_TemplateEditor.h"
#include "GUI_UserAdministration.h"
#include "MAIN.h"
#include "Platform_Format.h"
#include "Platform_ProgramFolder.h"
#include "Report_InterruptedHeats.h"
#include "SystemMessage.h"

#include <QDebug>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

// Set in the constructor and cleared in the destructor only while it still points at that
// instance; LogUncaughtException checks it.
TApp* App = nullptr;

TApp::TApp(TMainDlg* mainWindow, TCore_StartupProgress* splash) : FMain(mainWindow), FSplash(splash) {
    // Every 500 ms StatusTimer refreshes the memory field of the status bar; the destructor stops
    // the timer first.
    FStatusTimer = new QTimer(this);
    FStatusTimer->setInterval(500);
    connect(FStatusTimer, &QTimer::timeout, this, &TApp::StatusTimer);
    FStatusTimer->start();
    App = this;
    // Without a core the configuration gets no language object.
    FConfig = std::make_unique<TApp_Config>(Core ? Core->Language() : nullptr);
    if (FMain) {
        // After the geometry is set, State 0 clears maximized and minimized, State 1 maximizes,
        // and any other value, such as a stored 2 for minimized, leaves the window state as it is.
        FConfig->OnApplyPlacement = [main = FMain](const TApp_Config::TPlacement& p) {
            main->setGeometry(p.Left, p.Top, p.Width, p.Height);
            if (p.State == 0)
                main->setWindowState(main->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
            else if (p.State == 1)
                main->setWindowState((main->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        };
        // A minimized window is read through normalGeometry; the state is stored as 2 for
        // minimized, 1 for maximized and 0 otherwise.
        FConfig->OnReadPlacement = [main = FMain] {
            TApp_Config::TPlacement p;
            const bool minimized = main->isMinimized();
            const QRect bounds = minimized ? main->normalGeometry() : main->geometry();
            p.Left = bounds.left();
            p.Top = bounds.top();
            p.Width = bounds.width();
            p.Height = bounds.height();
            p.State = minimized ? 2 : main->isMaximized() ? 1 : 0;
            return p;
        };
    }
    // Each hook is installed only when its core part exists, and the destructor removes each one
    // again.
    if (Core) {
        if (Core->RaceManager()) {
            FTxLog = std::make_unique<TFlow_TxLogFile>();
            Core->RaceManager()->SetTxLog(FTxLog.get());
        }
        Core->SetAppConfig(FConfig.get());
        if (Core->System())
            Core->System()->SetHelpSystem([this](int context) { ShowHelpContext(context); });
        if (Core->Language())
            Core->Language()->SetLanguageListSource([config = FConfig.get()] { return config->LanguageList(); });
    }
    Step(); // 14
}

TApp::~TApp() {
    FStatusTimer->stop();
    // The Publisher reads the logo name of the configuration freed below.
    StopInterfaces();
    if (Core && Core->System())
        Core->System()->SetHelpSystem({});
    FHelp.reset();
    FEventAdministration.reset();
    FUserAdministration.reset();
    FParticipants.reset();
    FRaceFlow.reset();
    FConfigurationFlow.reset();
    FDecoderConfigFlow.reset();
    FLanguageEditor.reset();
    FStyleSheetEditor.reset();
    FTemplateEditor.reset();
    FReportEditor.reset();
    // The log is detached from the race manager before it is freed, so the manager never holds a
    // freed pointer.
    if (Core && Core->RaceManager())
        Core->RaceManager()->SetTxLog(nullptr);
    FTxLog.reset();
    if (Core) {
        if (Core->Language())
            Core->Language()->SetLanguageListSource({});
        // Detached only if the core still points at this configuration.
        if (Core->AppConfig() == FConfig.get())
            Core->SetAppConfig(nullptr);
    }
    FConfig.reset();
    if (App == this)
        App = nullptr;
}

// Without a splash, Text and Step do nothing.
void TApp::Text(const QString& text) {
    if (FSplash)
        FSplash->SetActionText(text);
}

void TApp::Step() {
    if (FSplash)
        FSplash->Step();
}

void TApp::Start() {
    FStartFailed = true; // an exception leaves the start failed, so Stop never saves half-loaded values
    // A false result from LoadConfiguration keeps the start marked as failed.
    FStartFailed = !LoadConfiguration();
}

// Order: configuration file, language chosen from the configuration's Program, database,
// interrupted-heat report, master data, then the interfaces. A database or master-data failure
// returns false before the interfaces start. Without a core every core step is skipped and the
// load still succeeds.
bool TApp::LoadConfiguration() {
    TCore_Logfile* log = Core ? Core->MainLog() : nullptr;
    Text("Loading Configuration");
    FConfig->LoadFromFile(TProgramFolder::File("Config/config.ini"), log);
    Step(); // 15

    Text("Loading Languages");
    if (Core && Core->Language())
        Core->Language()->Select(FConfig->Program, false);
    Step(); // 16

    Text("Connection Client to Database Engine");
    QString reason;
    if (Core && !Core->ConnectDatabase(&reason)) {
        // An empty reason is reported as "unknown reason".
        const QString text = "Connecting to the database failed: " + (reason.isEmpty() ? "unknown reason" : reason);
        if (log)
            log->Error(text);
        if (Core->WindowHooks())
            Core->WindowHooks()->ShowError(text);
        return false;
    }
    // The laps of a heat that never finished reach the race director before the master data
    // empties the rows that name its drivers.
    if (Core && Core->MasterData())
        TReport_InterruptedHeats::ReportAllFromCore([log](quint8 kind, const QString& text) {
            if (log)
                kind == TSystemMessage::kError ? log->Error(text) : log->Info(text);
            if (Core && Core->SystemMessage())
                Core->SystemMessage()->Add(kind,
                                           Core->Language() ? Core->Language()->GetText(TextId::kInterruptedHeat)
                                                            : QStringLiteral("Interrupted heat"),
                                           text);
        });
    if (Core && Core->MasterData() && !Core->MasterData()->LoadAll()) {
        const QString text = "Loading the master data from the database failed";
        if (log)
            log->Error(text);
        if (Core->WindowHooks())
            Core->WindowHooks()->ShowError(text);
        return false;
    }
    Step(); // 17

    // Started only after a complete load; the destructor stops them again.
    StartInterfaces();
    return true;
}

void TApp::StartInterfaces() {
    if (Core && Core->DataInterface())
        Core->DataInterface()->StartInterfaces();
}

void TApp::StopInterfaces() {
    if (Core && Core->DataInterface())
        Core->DataInterface()->StopInterfaces();
}

// Written to the same file that LoadConfiguration read.
void TApp::Stop() {
    if (!FStartFailed)
        FConfig->SaveToFile(TProgramFolder::File("Config/config.ini"));
}

void TApp::CloseApplication() {
    if (FMain)
        FMain->close();
}

void TApp::InitDecoder() {
    if (Core && Core->DecoderManager())
        Core->DecoderManager()->RestartDecoder();
}

void TApp::ToggleTxLog() {
    // Flips the transponder log between on and off.
    if (Core && Core->RaceManager())
        Core->RaceManager()->SetTxLogActive(!Core->RaceManager()->IsTxLogActive());
}

void TApp::FlowClosed(int windowId) {
    // The single-instance controllers are freed here by their window id (3 race window, 5
    // participants, 11 decoder settings, 12 persons, 24 configuration, 32 translation editor,
    // 34 event data, 35 help, 39 template editor, 40 style sheet editor, 41 report page editor);
    // 17 switches the transponder log off when it is on. Other ids change nothing.
    switch (windowId) {
    case kTxLogWindowId:
        if (Core && Core->RaceManager() && Core->RaceManager()->IsTxLogActive())
            Core->RaceManager()->SetTxLogActive(false);
        break;
    case 3:
        FRaceFlow.reset();
        break;
    case TFlow_Participants::kWindowId:
        FParticipants.reset();
        break;
    case TFlow_UserAdministration::kWindowId:
        // Freed only once its message box has returned; until then the close waits.
        if (FUserAdministration && FUserAdministration->Busy())
            FUserAdministration->OnIdle = [this] {
                TApp_WindowMessage::Post(FMain, WM_FLOW_CLOSED, TFlow_UserAdministration::kWindowId);
            };
        else
            FUserAdministration.reset();
        break;
    case TFlow_EventAdministration::kWindowId:
        if (FEventAdministration && FEventAdministration->Busy())
            FEventAdministration->OnIdle = [this] {
                TApp_WindowMessage::Post(FMain, WM_FLOW_CLOSED, TFlow_EventAdministration::kWindowId);
            };
        else
            FEventAdministration.reset();
        break;
    case TFlow_LanguageEditor::kWindowId:
        if (FLanguageEditor && FLanguageEditor->Busy())
            FLanguageEditor->OnIdle = [this] {
                TApp_WindowMessage::Post(FMain, WM_FLOW_CLOSED, TFlow_LanguageEditor::kWindowId);
            };
        else
            FLanguageEditor.reset();
        break;
    case TFlow_RCDecoderConfig::kWindowId:
        FDecoderConfigFlow.reset();
        break;
    case TFlow_Configuration::kWindowId:
        FConfigurationFlow.reset();
        break;
    case TFlow_StyleSheetEditor::kWindowId:
        // Freed only once its colour, font list or message dialog has returned.
        if (FStyleSheetEditor && FStyleSheetEditor->Dialogs.Busy())
            FStyleSheetEditor->Dialogs.OnIdle = [this] {
                TApp_WindowMessage::Post(FMain, WM_FLOW_CLOSED, TFlow_StyleSheetEditor::kWindowId);
            };
        else
            FStyleSheetEditor.reset();
        break;
    case TFlow_TemplateEditor::kWindowId:
        if (FTemplateEditor && FTemplateEditor->Dialogs.Busy())
            FTemplateEditor->Dialogs.OnIdle = [this] {
                TApp_WindowMessage::Post(FMain, WM_FLOW_CLOSED, TFlow_TemplateEditor::kWindowId);
            };
        else
            FTemplateEditor.reset();
        break;
    case TFlow_Help::kWindowId:
        // The message of a window closed and opened again in between belongs to the old one.
        if (FHelp && FHelp->Closed())
            FHelp.reset();
        break;
    case TFlow_ReportEditor::kWindowId:
        if (FReportEditor && FReportEditor->Dialogs.Busy())
            FReportEditor->Dialogs.OnIdle = [this] {
                TApp_WindowMessage::Post(FMain, WM_FLOW_CLOSED, TFlow_ReportEditor::kWindowId);
            };
        else
            FReportEditor.reset();
        break;
    default:
        break;
    }
}

// A form inside the MDI area is made the active child window; any other form is raised and
// activated as a top-level window. A null form changes nothing.
void TApp::Raise(QWidget* form) {
    if (!form)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        frame->raise();
        return;
    }
    form->raise();
    form->activateWindow();
}

// As with every single-instance window here, a second request raises the existing form instead of
// creating another controller, which lives until FlowClosed frees it.
void TApp::OpenConfiguration() {
    if (FConfigurationFlow) {
        Raise(FConfigurationFlow->Form());
        return;
    }
    FConfigurationFlow = std::make_unique<TFlow_Configuration>();
    FConfigurationFlow->Execute();
}

void TApp::OpenDecoderConfig() {
    if (FDecoderConfigFlow) {
        Raise(FDecoderConfigFlow->Form());
        return;
    }
    FDecoderConfigFlow = std::make_unique<TFlow_RCDecoderConfig>();
    FDecoderConfigFlow->Execute();
}

void TApp::OpenReportEditor() {
    if (FReportEditor) {
        Raise(FReportEditor->Form());
        return;
    }
    FReportEditor = std::make_unique<TFlow_ReportEditor>();
    FReportEditor->Execute();
}

void TApp::SelectLanguage() {
    // A request that arrives while WaitClosed is still waiting raises the open window; the
    // controller is freed as soon as the wait ends.
    if (FLanguageFlow) { // already waiting for its answer
        Raise(FLanguageFlow->Form());
        return;
    }
    FLanguageFlow = std::make_unique<TFlow_Language>();
    FLanguageFlow->WaitClosed();
    FLanguageFlow.reset();
}

void TApp::OpenLanguageEditor() {
    if (FLanguageEditor) {
        Raise(FLanguageEditor->Form());
        return;
    }
    FLanguageEditor = std::make_unique<TFlow_LanguageEditor>();
    FLanguageEditor->Execute();
}

namespace {
// Shows an information window centred on the main window, waits until it is closed and frees it.
template <typename TForm> void ShowAndWait(TMainDlg* main, QPointer<QWidget>& open) {
    // A QPointer, so FInfoWindow becomes null by itself once the form is destroyed, and the next
    // request opens a new window.
    QPointer<TForm> form = new TForm();
    open = form.data();
    // Read before the frame exists: the frame is made at least this size, so with a size hint of
    // 600x400 and a designed 681x415 it becomes 681x415.
    const QSize designed = form->size();
    // When Show gives no frame, the placement is skipped but the wait still happens.
    if (QMdiSubWindow* frame = TGUI_ChildWindow::Show(form, false)) {
        // Only the title, the system menu and the close button remain, so the frame offers no
        // minimize or maximize.
        frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
        frame->show();
        // Never maximized, also when the other child windows are.
        frame->showNormal();
        frame->resize(frame->sizeHint().expandedTo(designed));
        if (main && main->MdiArea())
            frame->move(main->MdiArea()->viewport()->rect().center() - frame->rect().center());
        // A window larger than a small area fits it; its text scrolls inside.
        TCore_FormSetup::PullInsideArea(frame);
    }
    // Returns only once the form is closed; then the form is freed.
    form->WaitClosed();
    TGUI_ChildWindow::Free(form);
}
} // namespace

// About and the release history share FInfoWindow, so while either is open, a request for either
// raises the open one.
void TApp::ShowAbout() {
    if (FInfoWindow)
        Raise(FInfoWindow); // already waited for
    else
        ShowAndWait<TGUI_AboutDlg>(FMain, FInfoWindow);
}

void TApp::ShowReleaseHistory() {
    if (FInfoWindow)
        Raise(FInfoWindow);
    else
        ShowAndWait<TGUI_ReleaseHistoryDlg>(FMain, FInfoWindow);
}

void TApp::OpenRaceWindow() {
    if (FRaceFlow) {
        Raise(FRaceFlow->Form());
        return;
    }
    FRaceFlow = std::make_unique<TFlow_QualyRace>();
    // An open person window shows the transponder or channels the race window stored for him.
    FRaceFlow->Ui().TransponderStored = [this](quint32 entryKey) {
        if (FUserAdministration)
            FUserAdministration->ShowStoredTransponder(entryKey);
    };
    FRaceFlow->Ui().ChannelsStored = [this](quint32 entryKey) {
        if (FUserAdministration)
            FUserAdministration->ShowStoredChannels(entryKey);
    };
    FRaceFlow->Show();
}

void TApp::OpenParticipants() {
    if (FParticipants) {
        Raise(FParticipants->Form());
        return;
    }
    FParticipants = std::make_unique<TFlow_Participants>();
    FParticipants->Show();
}

void TApp::OpenUserAdministration() {
    if (FUserAdministration) {
        Raise(FUserAdministration->Form());
        return;
    }
    FUserAdministration = std::make_unique<TFlow_UserAdministration>();
    // The participants window lists entries of the master data: a removed person's go with him.
    FUserAdministration->OnPersonRemoved = [this] {
        if (FParticipants)
            FParticipants->Reload();
    };
    FUserAdministration->Show();
}

void TApp::OpenEventAdministration() {
    if (FEventAdministration) {
        Raise(FEventAdministration->Form());
        return;
    }
    FEventAdministration = std::make_unique<TFlow_EventAdministration>();
    FEventAdministration->Execute();
}

void TApp::OpenStyleSheetEditor() {
    if (FStyleSheetEditor) {
        Raise(FStyleSheetEditor->Form());
        return;
    }
    FStyleSheetEditor = std::make_unique<TFlow_StyleSheetEditor>();
    FStyleSheetEditor->Execute();
}

void TApp::OpenTemplateEditor() {
    if (FTemplateEditor) {
        Raise(FTemplateEditor->Form());
        return;
    }
    FTemplateEditor = std::make_unique<TFlow_TemplateEditor>();
    FTemplateEditor->Execute();
}

void TApp::OpenHelp() {
    // A form that is closed but whose controller is still waiting for its close message is not
    // raised; a new controller replaces it and the old one is freed here.
    if (FHelp && FHelp->Form() && !FHelp->Closed()) {
        Raise(FHelp->Form());
        return;
    }
    // A window that asked to close keeps its controller until its close message arrives.
    FHelp = std::make_unique<TFlow_Help>();
    FHelp->Show();
}

void TApp::ShowHelpContext(int context) {
    OpenHelp();
    // The window is opened or raised first; without a help manager it stays on whatever it shows.
    if (const TCore_HelpManager* manager = Core ? Core->HelpManager() : nullptr)
        FHelp->ShowTopic(manager->FindByHelpIndex(context));
}

void TApp::RemoveTempTransponders() {
    // The command object is freed at the end of this call, so all of its work happens inside
    // Execute.
    auto command = std::make_unique<TFlow_RemoveTempTX>();
    command->Execute();
}

void TApp::ClubTransponderEnabled() {
    // Without a main window the command gets no menu action.
    auto command = std::make_unique<TFlow_ClubTxEnabled>(FMain ? FMain->Action("actClubTransponderEnabled") : nullptr);
    command->Execute();
}

void TApp::StatusTimer() {
    if (!FMain || !Core || !Core->System())
        return;
    // Status field 6 shows the memory use reported by the core in KB.
    FMain->SetStatusText(6, SafeFormat(" Memory Size : %d KB", {Core->System()->GetMemoryUsage()}));
}

namespace {
QString ExceptionLine(const QObject* sender, const QString& message, quintptr address) {
    // A null sender gives an empty class name.
    const QString className = sender ? QString::fromLatin1(sender->metaObject()->className()) : QString();
    return "Global Exception Handler: " +
           SafeFormat("%s (by class %s at address 0x%.8x)", {message, className, qulonglong(address)});
}

// The main log while the core has one; the error output before and after, so no line is lost.
void WriteExceptionLine(const QString& line) {
    if (Core && Core->MainLog())
        Core->MainLog()->Info(line);
    else
        qCritical().noquote() << line;
}
} // namespace

void TApp::ApplicationException(const QObject* sender, const QString& message, quintptr address) {
    WriteExceptionLine(ExceptionLine(sender, message, address));
}

// Works before App exists and after it is freed by writing the line directly.
void LogUncaughtException(const QObject* sender, const QString& message, quintptr address) {
    if (App)
        App->ApplicationException(sender, message, address);
    else
        WriteExceptionLine(ExceptionLine(sender, message, address));
}
