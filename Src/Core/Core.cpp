/*
 * Owns the program's subsystems and builds them in Initialize, in fixed stages where each stage
 * uses what the earlier ones made. Any call into the user interface goes through FHooks and is
 * skipped when no hooks are set. Finalize tears the parts down in an order of its own: workers
 * stop first, and the language and the system information go last. The Set methods swap single
 * parts. PrintHtmlHeader and PrintHtmlFooter build the HTML that frames printed pages.
 */
#include "Core.h"

#include "Core_RaceController.h"
#include "Core_RaceManager.h"
#include "Data_Interface.h"

#include "App_Config.h"
#include "App_LanguageList.h"
#include "Core_FormSetup.h"
#include "Core_HelpManager.h"
#include "Core_ImageLibrary.h"
#include "Core_Language.h"
#include "Core_CarNumberManager.h"
#include "Core_DatabaseUpdate.h"
#include "Core_IniFileUpdate.h"
#include "Core_LanguageUpdate.h"
#include "Core_ChannelManager.h"
#include "Core_MasterData.h"
#include "Core_TxManager.h"
#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"
#include "Core_TextIds.h"
#include "KVX_Event.h"
#include "Platform_Clock.h"
#include "Core_LogManager.h"
#include "Core_Logfile.h"
#include "Core_Parameter.h"
#include "Core_RaceConfig.h"
#include "Core_SecurityManager.h"
#include "Core_StartupProgress.h"
#include "Core_StyleSheetManager.h"
#include "Core_AMBLogfile.h"
#include "Core_DecoderManager.h"
#include "Decoder_CoreHost.h"
#include "Core_System.h"
#include "Core_SystemMessage.h"
#include "Platform_Format.h"
#include "Platform_ProgramFolder.h"
#include "Race_ReportManager.h"
#include "Report_ConfigManager.h"
#include "Report_FooterManager.h"

#include <QLocale>

// The global access point to the core; the most recently constructed TCore takes it.
TCore* Core = nullptr;

TCore::TCore(TCore_StartupProgress* splash) : FSplash(splash) { Core = this; }

// Finalize checks or resets every member, so running it here after an earlier Finalize finds
// nothing left to stop.
TCore::~TCore() {
    Finalize();
    // The global is cleared only when it still points here, so destroying an older core leaves a
    // newer core's pointer alone.
    if (Core == this)
        Core = nullptr;
}

// Text and Step do nothing when no progress window was given.
void TCore::Text(const QString& text) {
    if (FSplash)
        FSplash->SetActionText(text);
}

void TCore::Step() {
    if (FSplash)
        FSplash->Step();
}

// Initialize polls this between stages. When a stop check is set and it answers true, the start is
// marked stopped and Initialize returns false. The parts already built stay in place for Finalize.
bool TCore::StopHere() {
    if (!FStopCheck || !FStopCheck())
        return false;
    FStartStopped = true;
    if (FMainLog)
        FMainLog->Info("The start was stopped by a shutdown request.");
    return true;
}

// The progress steps advance the splash thirteen times over a full start. The start returns false
// when the instance lock fails, when the database cannot be brought up to date, or when a stop is
// requested. FCompleted is set only after the last stage.
bool TCore::Initialize() {
    FStarted = true;
    FCompleted = false;
    FStartStopped = false;
    FCurrentSection = nullptr;

    // Stage 2: system information.
    FSystem = std::make_unique<TCore_System>();
    Text("Initializing Application");
    Step(); // 1

    // Stage 3: the language, built-in English first.
    FLanguage = std::make_unique<TCore_Language>();
    // Both notice callbacks look up the hooks and the main log when they are called. So messages
    // sent before stage 5 or without hooks are shown only where a target exists, and dropped
    // otherwise.
    FLanguage->SetNotices({[this](const QString& message) {
                               if (FHooks)
                                   FHooks->ShowInformation(message);
                           },
                           [this](const QString& line) {
                               if (FMainLog)
                                   FMainLog->Info(line);
                           }});
    // The language list is fetched when it is needed, and it is null while no application
    // configuration is set.
    FLanguage->SetLanguageListSource(
        [this]() -> const TApp_LanguageList* { return FAppConfig ? FAppConfig->LanguageList() : nullptr; });
    Step(); // 2
    FLanguage->LoadBuiltIn(2);
    Step(); // 3

    // Stage 4: one instance only.
    if (!FSystem->WaitForSingleInstance(FInstanceWaitMs)) {
        FStarted = false;
        if (FHooks)
            FHooks->ShowError(
                FSystem->LockError().isEmpty()
                    ? SafeFormat("%s Server is already running !!!", {FSystem->FileDescription()})
                    : FLanguage->Format(TextId::kInstanceLockFailed, {TProgramFolder::Path(), FSystem->LockError()}));
        return false;
    }

    if (StopHere())
        return false;

    // Stage 5: logs.
    FLogManager = std::make_unique<TCore_LogManager>();
    Step(); // 4
    // FMainLog is a plain pointer obtained from the log manager. Finalize clears it before the
    // manager is destroyed.
    FMainLog = FLogManager->GetLog(TCore_LogManager::kMainLog, 0);

    // Stage 6: parameters.
    FParameter = std::make_unique<TCore_Parameter>();
    Step(); // 5
    FParameter->LoadFromFile(TProgramFolder::File("Config/parameter.ini"));
    Step(); // 6

    // Stage 7: race configuration.
    FRaceConfig = std::make_unique<TCore_RaceConfig>();
    Step(); // 7
    FRaceConfig->LoadFromFile(TProgramFolder::File("Config/Race/RaceConfig.ini"), FMainLog);
    Step(); // 8

    if (StopHere())
        return false;

    // Stage 8: database engine.
    Text("Starting Database Engine");
    FEngineManager = std::make_unique<TFF_EngineManager>();
    StartDatabaseEngine();
    Step(); // 9

    // Stage 9: database updater (kept until Finalize). A database it cannot bring to the current
    // level stops the start: the program must not run on tables it does not know.
    FDatabaseUpdate = std::make_unique<TCore_DatabaseUpdate>(FSplash);
    Text("Check for Database Updates");
    bool databaseReady = true;
    // Run happens only after a successful Connect; when Connect fails, databaseReady keeps its
    // true value. Disconnect follows either way, and the updater object stays alive until
    // Finalize.
    if (FDatabaseUpdate->Connect(FEngineManager.get()))
        databaseReady = FDatabaseUpdate->Run();
    FDatabaseUpdate->Disconnect();
    if (!databaseReady) {
        const QString text =
            SafeFormat(FLanguage->GetText(TextId::kDatabaseUpdateFailed), {FDatabaseUpdate->LastError()});
        if (FMainLog)
            FMainLog->Error(text);
        if (FHooks)
            FHooks->ShowError(text);
        return false;
    }

    if (StopHere())
        return false;

    // Stage 10: ini-file updater (lives only during its stage).
    FUpdateWarnings.clear();
    {
        // The updater is scoped to this block, so it is destroyed when the stage ends. A failure
        // only adds a warning, and the start continues.
        TCore_IniFileUpdate update(FSplash);
        Text("Check for IniFile Updates");
        if (!update.Run())
            FUpdateWarnings << SafeFormat(FLanguage->GetText(TextId::kIniFileUpdateFailed), {update.LastError()});
        if (FMainLog)
            for (const QString& note : update.Notes())
                FMainLog->Info("Ini-file update: " + note);
    }

    if (StopHere())
        return false;

    // Stage 11: language-file updater; a changed language file reloads the language.
    {
        TCore_LanguageUpdate update(FSplash);
        Text("Check for Language Updates");
        // A language file that changed is reloaded before this stage's warnings are formatted, so
        // those warnings use the reloaded texts. The stage 10 warnings were formatted earlier.
        if (update.Run())
            FLanguage->Reload();
        for (const QString& error : update.Errors())
            FUpdateWarnings << SafeFormat(FLanguage->GetText(TextId::kLanguageUpdateFailed), {error});
        for (const QString& file : update.UnreadableUpdates())
            FUpdateWarnings << SafeFormat(FLanguage->GetText(TextId::kLanguageUpdateFileUnreadable), {file});
        if (FMainLog)
            for (const QString& note : update.Notes())
                FMainLog->Info("Language update: " + note);
    }
    if (FMainLog)
        for (const QString& warning : FUpdateWarnings)
            FMainLog->Error(warning);

    // Stage 12: database client, not yet connected.
    Text("Starting Database Client");
    FClient = std::make_unique<TdmFFClient>();
    Step(); // 10

    // Stage 13: decoder session log on "AmbLogfile".
    FAMBLogfile = std::make_unique<TCore_AMBLogfile>();
    // The log's line limit, archiving and on/off switch come from the parameters loaded in stage
    // 6.
    if (FParameter)
        FAMBLogfile->Open(TProgramFolder::File("AmbLogfile"), FParameter->MaxLogfileLines, FParameter->ArchiveLogfiles,
                          FParameter->LogfileEnabled);

    // Stage 14: access manager, race manager, master data and the lookup managers.
    FSecurityManager = std::make_unique<TCore_SecurityManager>([this](const QString& name, bool enabled) {
        if (FHooks)
            FHooks->SetActionEnabled(name, enabled);
    });
    FRaceManager = std::make_unique<TCore_RaceManager>();
    FMasterData = std::make_unique<TCore_MasterData>();
    FTxManager = std::make_unique<TCore_TxManager>();
    FChannelManager = std::make_unique<TCore_ChannelManager>();
    FCarNumberManager = std::make_unique<TCore_CarNumberManager>();

    // Stage 15: nothing to create: every print and preview lays out a document of its own.

    if (StopHere())
        return false;

    // Stage 16: form setup, image library, notifications.
    if (FHooks)
        FFormSetup = FHooks->CreateFormSetup(FLanguage.get());
    Step(); // 11
    FImageLibrary = std::make_unique<TCore_ImageLibrary>();
    Step(); // 12
    TSystemMessage::TPanelFactory panels;
    // The panel factory captures the hooks pointer as it is now; without hooks the factory stays
    // empty. The text lookup holds the raw language pointer, which stays valid because Finalize
    // resets FSystemMessage before FLanguage.
    if (FHooks)
        panels = [hooks = FHooks](const TSystemMessage& m) { return hooks->CreateMessagePanel(m); };
    FSystemMessage = std::make_unique<TCore_SystemMessage>(
        panels, [language = FLanguage.get()](int id) { return language->GetText(id); });
    // The notifications are started before the collected update warnings are added to them.
    FSystemMessage->Start();
    // What the updaters could not do reaches the race director once notifications can show.
    for (const QString& warning : FUpdateWarnings)
        FSystemMessage->Add(TSystemMessage::kError, FLanguage->GetText(TextId::kUpdateTitle), warning);

    if (StopHere())
        return false;

    // Stage 17: the decoder of the first active configuration; passings may arrive from here on.
    // The start runs on the manager's control thread: its result reaches panel 0 when known.
    Text("Initializing RC Decoder");
    FDecoderHost = std::make_unique<TDecoder_CoreHost>();
    // The manager keeps a reference to the host, so the host must outlive it. StopWorkers resets
    // the manager first and the host afterwards.
    FDecoderManager = std::make_unique<TCore_DecoderManager>(*FDecoderHost);
    if (FHooks)
        FDecoderManager->OnStatusText = [hooks = FHooks](const QString& text) { hooks->SetStatusText(0, text); };
    if (FRaceManager) {
        // Both race-manager hooks reach the decoder manager through this core and check it at call
        // time, because StopWorkers destroys the manager. StopWorkers also empties these hooks
        // before it does so.
        FRaceManager->Hooks().ResetDecoderTime = [this](qint64 zero) {
            if (FDecoderManager)
                FDecoderManager->ResetDecoderTime(zero);
        };
        FRaceManager->Hooks().DecideDecoderTimes = [this] {
            if (FDecoderManager)
                FDecoderManager->DecideWaitingTimes();
        };
    }
    FDecoderManager->StartDecoder();

    // Stage 18: peer blackboard; its servers start with the application object, show their client
    // counts in status panels 1 to 4 and take up a new language.
    FDataInterface = std::make_unique<TData_Interface>();
    if (FHooks)
        FDataInterface->OnStatusText = [hooks = FHooks](int panel, const QString& text) {
            hooks->SetStatusText(panel, text);
        };
    // The check matters because Finalize resets FDataInterface well before FLanguage, so a
    // language selection in between must not reach a destroyed interface.
    FLanguage->SetOnLanguageSelected([this] {
        if (FDataInterface)
            FDataInterface->LanguageChanged();
    });
    Step(); // 13

    if (StopHere())
        return false;

    // Stage 19: running order, style sheets, report configurations, help, footer fields, overview.
    FRaceController = std::make_unique<TCore_RaceController>();
    FStyleSheetManager = std::make_unique<TCore_StyleSheetManager>();
    FReportConfigManager = std::make_unique<TReport_ConfigManager>();
    FReportConfigManager->LoadAll();
    if (FRaceManager)
        TRace_ReportManager::AttachTo(*FRaceManager);
    FHelpManager = std::make_unique<TCore_HelpManager>();
    FHelpManager->Load(TProgramFolder::File("Config/Help/help.ini"), FMainLog);
    FFooterManager = std::make_unique<TReport_FooterManager>();
    FFooterManager->Load();
    // Race windows and the overview are created only when hooks are set.
    if (FHooks) {
        if (FRaceManager)
            FHooks->AttachRaceWindows(*FRaceManager);
        FOverview = FHooks->CreateOverview();
    }

    if (StopHere())
        return false;
    // Reached only when no stage failed and no stop was requested.
    FCompleted = true;
    return true;
}

// The race-manager hooks are emptied before the decoder manager is destroyed, and the manager goes
// before the host it refers to. The data-interface servers are only stopped here; the object
// itself lives on until Finalize.
void TCore::StopWorkers() {
    if (FRaceManager)
        FRaceManager->Hooks().ResetDecoderTime = nullptr;
    if (FRaceManager)
        FRaceManager->Hooks().DecideDecoderTimes = nullptr;
    FDecoderManager.reset();
    FDecoderHost.reset();
    if (FDataInterface)
        FDataInterface->StopInterfaces();
}

// Each file is written only when it has a file name: a race configuration or parameter set that
// was never loaded from a file is not saved.
void TCore::SaveSettings() {
    if (FAMBLogfile)
        FAMBLogfile->Flush();
    if (FRaceConfig && !FRaceConfig->FileName().isEmpty())
        FRaceConfig->Save();
    if (FParameter && !FParameter->FileName().isEmpty())
        FParameter->Save();
}

// Waiting laps are written after the decoders have stopped and before the database client
// disconnects. The settings are saved once the database is gone, while the parameters and race
// configuration still exist. The language and the system information go last, after every part
// whose callbacks use them.
void TCore::Finalize() {
    StopWorkers();
    FFooterManager.reset();
    FHelpManager.reset();
    FStyleSheetManager.reset();
    FReportConfigManager.reset();
    if (FRaceManager) {
        // These hooks are emptied while the race manager still exists, before the overview and
        // master data are destroyed. The race manager itself lives on until near the end.
        FRaceManager->Hooks().SectionChanged = nullptr;
        FRaceManager->Hooks().ParticipantsChanged = nullptr;
        FRaceManager->Hooks().CreateProgress = nullptr;
    }
    FOverview.reset();
    FMasterData.reset();
    FDatabaseUpdate.reset();
    // The decoders are stopped: no passing comes any more, and what waits is written now.
    if (FRaceManager)
        FRaceManager->WriteWaitingLapsAtExit();
    DisconnectDatabase();
    FClient.reset();
    StopDatabaseEngine();
    FEngineManager.reset();
    SaveSettings();
    FAMBLogfile.reset();
    FDataInterface.reset();
    FRaceConfig.reset();
    FParameter.reset();
    FSecurityManager.reset();
    FSystemMessage.reset();
    FCarNumberManager.reset();
    FImageLibrary.reset();
    FFormSetup.reset();
    // Cleared before the log manager that handed it out is destroyed, so the language's log
    // callback finds null.
    FMainLog = nullptr;
    FLogManager.reset();
    FRaceManager.reset();
    FTxManager.reset();
    FChannelManager.reset();
    FRaceController.reset();

    // Last, in every case.
    FLanguage.reset();
    FSystem.reset();
    FStarted = false;
    FCompleted = false;
}

bool TCore::StartDatabaseEngine() {
    // A failing engine shows itself when the client connects (the engine logs why).
    if (FEngineManager)
        FEngineManager->Startup();
    return true;
}

bool TCore::StopDatabaseEngine() {
    if (FEngineManager)
        FEngineManager->Shutdown();
    return true;
}

// The reason comes from the client's last error, or says that no client exists.
bool TCore::ConnectDatabase(QString* reason) {
    const bool ok = FClient && FClient->Connect(FEngineManager.get());
    if (!ok && reason)
        *reason = FClient ? FClient->LastError() : QString("no database client");
    return ok;
}

bool TCore::DisconnectDatabase() {
    if (FClient)
        FClient->Disconnect();
    return true;
}

// Each setter takes ownership of the new part and destroys the one it replaces. None of them
// attaches the callbacks that Initialize sets, such as OnStatusText or the language notices.
void TCore::SetSystem(std::unique_ptr<TCore_System> s) { FSystem = std::move(s); }
void TCore::SetStyleSheetManager(std::unique_ptr<TCore_StyleSheetManager> m) { FStyleSheetManager = std::move(m); }
void TCore::SetReportConfigManager(std::unique_ptr<TReport_ConfigManager> m) { FReportConfigManager = std::move(m); }
void TCore::SetFooterManager(std::unique_ptr<TReport_FooterManager> m) { FFooterManager = std::move(m); }
void TCore::SetHelpManager(std::unique_ptr<TCore_HelpManager> m) { FHelpManager = std::move(m); }
void TCore::SetRaceManager(std::unique_ptr<TCore_RaceManager> m) { FRaceManager = std::move(m); }
void TCore::SetDataInterface(std::unique_ptr<TData_Interface> d) { FDataInterface = std::move(d); }
void TCore::SetRaceController(std::unique_ptr<TCore_RaceController> c) { FRaceController = std::move(c); }
void TCore::SetEngine(std::unique_ptr<TFF_EngineManager> e) { FEngineManager = std::move(e); }
void TCore::SetClient(std::unique_ptr<TdmFFClient> c) { FClient = std::move(c); }
void TCore::SetMasterData(std::unique_ptr<TCore_MasterData> m) { FMasterData = std::move(m); }
void TCore::SetTxManager(std::unique_ptr<TCore_TxManager> m) { FTxManager = std::move(m); }
void TCore::SetCarNumberManager(std::unique_ptr<TCore_CarNumberManager> m) { FCarNumberManager = std::move(m); }
void TCore::SetChannelManager(std::unique_ptr<TCore_ChannelManager> m) { FChannelManager = std::move(m); }
void TCore::SetFormSetup(TWindowPtr<TCore_FormSetup> f) { FFormSetup = std::move(f); }
void TCore::SetOverview(TWindowPtr<TRace_Overview> o) { FOverview = std::move(o); }
void TCore::SetImageLibrary(std::unique_ptr<TCore_ImageLibrary> l) { FImageLibrary = std::move(l); }
void TCore::SetAMBLogfile(std::unique_ptr<TCore_AMBLogfile> l) { FAMBLogfile = std::move(l); }
void TCore::SetDecoderManager(std::unique_ptr<TCore_DecoderManager> m) { FDecoderManager = std::move(m); }
void TCore::SetLanguage(std::unique_ptr<TCore_Language> l) { FLanguage = std::move(l); }
void TCore::SetLogManager(std::unique_ptr<TCore_LogManager> m) {
    FLogManager = std::move(m);
    // The main log is fetched again, so FMainLog follows the new manager, or is null when it is
    // empty.
    FMainLog = FLogManager ? FLogManager->GetLog(TCore_LogManager::kMainLog, 0) : nullptr;
}
void TCore::SetParameter(std::unique_ptr<TCore_Parameter> p) { FParameter = std::move(p); }
void TCore::SetRaceConfig(std::unique_ptr<TCore_RaceConfig> c) { FRaceConfig = std::move(c); }
void TCore::SetSecurityManager(std::unique_ptr<TCore_SecurityManager> m) { FSecurityManager = std::move(m); }
void TCore::SetSystemMessage(std::unique_ptr<TCore_SystemMessage> m) { FSystemMessage = std::move(m); }

namespace {
// The full-width, borderless table that the header nests its parts in.
const char* const kTable = "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">";

// Each page starts with this head. The encoding and the program folder are HTML-escaped, and the
// folder is joined directly to the stylesheet path, so it must end with a separator.
QString PageHead(const QString& encoding, const QString& programFolder) {
    return "<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset=" + encoding.toHtmlEscaped() +
           "\">" + "<meta name=\"generator\" content=\"KVX [Korvex]\">" + "<link href=\"" +
           programFolder.toHtmlEscaped() + "Template/Layout/CSS/kvx.css\" rel=\"stylesheet\" media=\"screen\">" +
           "</head>" + "<body bgcolor=\"#ffffff\">";
}
} // namespace

// The header page is built from a banner, a spacer row, and a table of host, date range and track
// with the logo beside it.
QString TCore::PrintHtmlHeader() const {
    // Settings and event texts are typed by people: they go into the page as text, never as markup.
    const QString folder = TProgramFolder::Path();
    const QString encoding = FAppConfig ? FAppConfig->GetEncoding() : QString("ISO-8859-1");
    const TKVX_Event* event = FRaceManager ? FRaceManager->Event() : nullptr;
    // The host name is shown only when the event has a host, and the track name only while a
    // section is current.
    const QString hostName = event && event->Host() && FRaceConfig ? FRaceConfig->HostName : QString();
    const QString trackName = FCurrentSection && FRaceConfig ? FRaceConfig->TrackName : QString();
    // The labels are empty when no language is loaded.
    const auto text = [this](int id) { return FLanguage ? FLanguage->GetText(id) : QString(); };
    const QString dateRange = event ? event->DateRangeText(text(TextId::kEventDateRange)) : QString();
    // logo.gif is used when no application configuration is set. The logo is taken from
    // Template/Layout/Images/ and drawn at a fixed 129 x 49.
    const QString logo = FAppConfig ? FAppConfig->GetLogoFileName() : QString("logo.gif");
    const auto row = [](const QString& label, const QString& value) {
        return "<tr><td width=\"100\">" + label.toHtmlEscaped() + "</td><td>" + value.toHtmlEscaped() + "</td></tr>";
    };
    QString html = PageHead(encoding, folder);
    html += QString(kTable) + "<tr><td class=\"report_header\">" + kTable +
            "<tr><td>Quendra</td><td width=\"250\" align=\"right\">Powered by Trexlin&nbsp;&nbsp;</td></tr>"
            "</table></td></tr></table>";
    html += QString(kTable) + "<tr height=\"5\"><td height=\"5\"></td></tr></table>";
    html += QString(kTable) + "<tr><td>" +
            "<table class=\"tabledata\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">" +
            row(text(TextId::kReportHost), hostName) + row(text(TextId::kReportDate), dateRange) +
            row(text(TextId::kReportTrack), trackName) +
            "<tr><td width=\"100\">&nbsp;</td><td></td></tr></table></td>";
    html += "<td width=\"129\"><img src=\"" + (folder + "Template/Layout/Images/" + logo).toHtmlEscaped() +
            "\" alt=\"\" height=\"49\" width=\"129\" border=\"0\"></td></tr></table>";
    html += "<br></body></html>";
    return html;
}

QString TCore::PrintHtmlFooter(int pageNumber) const {
    const QString encoding = FAppConfig ? FAppConfig->GetEncoding() : QString("ISO-8859-1");
    QString html = PageHead(encoding, TProgramFolder::Path());
    html += "<table bgcolor=\"#ffffff\" border=\"0\" cellspacing=\"2\" cellpadding=\"1\" width=\"100%\">"
            "<tr height=\"5\"><td height=\"5\"></td></tr><tr>";
    // Each footer field adds its own cell, and a cell may contain the #LEFT# or #RIGHT# markers.
    if (FFooterManager)
        for (int i = 0; i < FFooterManager->Count(); ++i)
            html += FFooterManager->Item(i)->CellHtml();
    // The page number keeps its line, however much of it the fields take.
    html += "<td class=\"footer\" width=\"10%\" align=\"right\" style=\"white-space: nowrap\"><b>#RIGHT#</b></td>"
            "</tr></table></body></html>";
    // Every #LEFT# marker becomes today's date from the installed clock, in the system's short
    // format.
    html.replace("#LEFT#", QLocale::system().toString(TClock::Current().Now().date(), QLocale::ShortFormat));
    // Without a language the text is built directly: page 3 gives "Page 3".
    const QString page = FLanguage ? FLanguage->Format(TextId::kPrintPageNumber, {pageNumber})
                                   : QStringLiteral("Page %1").arg(pageNumber);
    // The page text is escaped before it replaces the markers, so a translated text cannot add
    // markup. It also fills any #RIGHT# that a field cell carries.
    html.replace("#RIGHT#", page.toHtmlEscaped());
    return html;
}
