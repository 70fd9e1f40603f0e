#pragma once
// The one owner of the program's core services, reached through the global Core.
// Threads: created, initialised and finalised on the window thread; decoder and server threads
// only read services through the getters (the services say what is safe to call from them).
//
// Every service is held here as an owning pointer with a getter named after it and a setter
// that lets a test install a service of its own into a core that was never initialised.
// The constructor only sets the global; Initialize() creates the services in their fixed order,
// each at its own numbered stage, and Finalize() frees whatever exists, in the reverse order
// that the rest of the program relies on.
//
// Services that live in the window library (they need widgets) are created through the
// TCore_WindowHooks that the main window installs, and are held in a TWindowPtr.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "Core_WindowHooks.h"

class TCore_StartupProgress;
class TCore_System;
class TCore_StyleSheetManager;
class TReport_ConfigManager;
class TReport_FooterManager;
class TCore_HelpManager;
class TCore_Language;
class TCore_LogManager;
class TCore_Logfile;
class TCore_Parameter;
class TCore_RaceConfig;
class TCore_SecurityManager;
class TCore_SystemMessage;
class TCore_RaceManager;
class TCore_RaceController;
class TData_Interface;
class TApp_Config;
class TKVX_Section;
class TFF_EngineManager;
class TdmFFClient;
class TCore_MasterData;
class TCore_FormSetup;
class TCore_ImageLibrary;
class TRace_Overview;
class TCore_TxManager;
class TCore_CarNumberManager;
class TCore_ChannelManager;
class TCore_AMBLogfile;
class TCore_DecoderManager;
class TDecoder_CoreHost;
class TCore_DatabaseUpdate;

class TCore {
public:
    explicit TCore(TCore_StartupProgress* splash = nullptr);
    virtual ~TCore();
    TCore(const TCore&) = delete;
    TCore& operator=(const TCore&) = delete;

    // Runs every start-up stage; true only when all of them finished. False when another
    // instance runs or the database cannot be brought to the program's level (the error has been
    // shown then); an exception of a stage escapes.
    bool Initialize();
    // Frees every service that exists, also after a failed or partial start. The decoder and the
    // peer servers stop first (StopWorkers).
    void Finalize();
    // Stops the threads that work for the core: the decoder's and the peer servers'. Nothing
    // else is freed; the ones stopped stay stopped.
    void StopWorkers();
    // Writes the race configuration and the parameters back, and the decoder session log out.
    void SaveSettings();
    // False only when the single-instance wait failed.
    bool Started() const { return FStarted; }
    // True when Initialize ran through every stage.
    bool Completed() const { return FCompleted; }
    // The program ends on a signal: windows close without asking, and a running heat stays as
    // it is in the database (its counted laps are kept, as after a crash).
    void SetQuietShutdown(bool quiet) { FQuietShutdown = quiet; }
    bool QuietShutdown() const { return FQuietShutdown; }

    virtual bool StartDatabaseEngine();
    virtual bool StopDatabaseEngine();
    // Connects the database client; on failure reason (when given) says why.
    virtual bool ConnectDatabase(QString* reason = nullptr);
    virtual bool DisconnectDatabase();
    void SettingsChanged() {}

    // The HTML of a printed report page's header and of page n's footer; the print viewer loads
    // them and sets its left and right margins to the user configuration's report margins.
    QString PrintHtmlHeader() const;
    QString PrintHtmlFooter(int pageNumber) const;

    // Start-up settings (before Initialize).
    void SetWindowHooks(TCore_WindowHooks* hooks) { FHooks = hooks; }
    TCore_WindowHooks* WindowHooks() const { return FHooks; }
    void SetInstanceWaitMs(int ms) { FInstanceWaitMs = ms; }
    // Asked between the start-up stages: true stops the start there (Initialize returns false,
    // StartStopped() says why); every stage that ran has finished, none runs half.
    void SetStopCheck(std::function<bool()> check) { FStopCheck = std::move(check); }
    bool StartStopped() const { return FStartStopped; }

    // Services (one getter and one setter each):
    TCore_System* System() const { return FSystem.get(); }
    void SetSystem(std::unique_ptr<TCore_System> s);
    TCore_StyleSheetManager* StyleSheetManager() const { return FStyleSheetManager.get(); }
    void SetStyleSheetManager(std::unique_ptr<TCore_StyleSheetManager> m);
    TReport_ConfigManager* ReportConfigManager() const { return FReportConfigManager.get(); }
    void SetReportConfigManager(std::unique_ptr<TReport_ConfigManager> m);
    TReport_FooterManager* FooterManager() const { return FFooterManager.get(); }
    void SetFooterManager(std::unique_ptr<TReport_FooterManager> m);
    // The help index of "Config/Help/help.ini", loaded once at start.
    TCore_HelpManager* HelpManager() const { return FHelpManager.get(); }
    void SetHelpManager(std::unique_ptr<TCore_HelpManager> m);
    TCore_Language* Language() const { return FLanguage.get(); }
    void SetLanguage(std::unique_ptr<TCore_Language> l);
    TCore_LogManager* LogManager() const { return FLogManager.get(); }
    void SetLogManager(std::unique_ptr<TCore_LogManager> m);
    // The main log (number 10000), owned by the log manager; nullptr before the log manager exists.
    TCore_Logfile* MainLog() const { return FMainLog; }
    TCore_Parameter* Parameter() const { return FParameter.get(); }
    void SetParameter(std::unique_ptr<TCore_Parameter> p);
    TCore_RaceConfig* RaceConfig() const { return FRaceConfig.get(); }
    void SetRaceConfig(std::unique_ptr<TCore_RaceConfig> c);
    TCore_SecurityManager* SecurityManager() const { return FSecurityManager.get(); }
    void SetSecurityManager(std::unique_ptr<TCore_SecurityManager> m);
    TCore_SystemMessage* SystemMessage() const { return FSystemMessage.get(); }
    void SetSystemMessage(std::unique_ptr<TCore_SystemMessage> m);
    TCore_RaceManager* RaceManager() const { return FRaceManager.get(); }
    void SetRaceManager(std::unique_ptr<TCore_RaceManager> m);
    TData_Interface* DataInterface() const { return FDataInterface.get(); }
    void SetDataInterface(std::unique_ptr<TData_Interface> d);
    TCore_RaceController* RaceController() const { return FRaceController.get(); }
    void SetRaceController(std::unique_ptr<TCore_RaceController> c);
    TFF_EngineManager* Engine() const { return FEngineManager.get(); }
    void SetEngine(std::unique_ptr<TFF_EngineManager> e);
    // The database client every record writes through (see BaseObject.h).
    TdmFFClient* Client() const { return FClient.get(); }
    void SetClient(std::unique_ptr<TdmFFClient> c);
    TCore_MasterData* MasterData() const { return FMasterData.get(); }
    void SetMasterData(std::unique_ptr<TCore_MasterData> m);
    TCore_TxManager* TxManager() const { return FTxManager.get(); }
    void SetTxManager(std::unique_ptr<TCore_TxManager> m);
    TCore_CarNumberManager* CarNumberManager() const { return FCarNumberManager.get(); }
    void SetCarNumberManager(std::unique_ptr<TCore_CarNumberManager> m);
    TCore_ChannelManager* ChannelManager() const { return FChannelManager.get(); }
    void SetChannelManager(std::unique_ptr<TCore_ChannelManager> m);
    // The registry of windows (window library); nullptr without window hooks.
    TCore_FormSetup* FormSetup() const { return FFormSetup.get(); }
    void SetFormSetup(TWindowPtr<TCore_FormSetup> f);
    TCore_ImageLibrary* ImageLibrary() const { return FImageLibrary.get(); }
    void SetImageLibrary(std::unique_ptr<TCore_ImageLibrary> l);
    // The participant overview (window library); nullptr without window hooks.
    TRace_Overview* Overview() const { return FOverview.get(); }
    void SetOverview(TWindowPtr<TRace_Overview> o);
    TCore_AMBLogfile* AMBLogfile() const { return FAMBLogfile.get(); }
    void SetAMBLogfile(std::unique_ptr<TCore_AMBLogfile> l);
    // The one decoder: its settings list and the running device (decoders reach the core's
    // services through the host it is given).
    TCore_DecoderManager* DecoderManager() const { return FDecoderManager.get(); }
    void SetDecoderManager(std::unique_ptr<TCore_DecoderManager> m);

    // The database updater of the start (disconnected after its stage).
    TCore_DatabaseUpdate* DatabaseUpdate() const { return FDatabaseUpdate.get(); }
    // What the ini-file and language-file updaters of the start could not do.
    QStringList UpdateWarnings() const { return FUpdateWarnings; }

    // Not owned: the user configuration of the application object, while it exists.
    TApp_Config* AppConfig() const { return FAppConfig; }
    void SetAppConfig(TApp_Config* config) { FAppConfig = config; }
    // Not owned: the section of the open race window; set once a race window prepared a heat.
    TKVX_Section* CurrentSection() const { return FCurrentSection; }
    void SetCurrentSection(TKVX_Section* section) { FCurrentSection = section; }

private:
    void Text(const QString& text);
    void Step();
    // True when the stop check asks the start to end here (logged).
    bool StopHere();

    bool FStarted = false;
    bool FCompleted = false;
    bool FQuietShutdown = false;
    int FInstanceWaitMs = 30000;
    std::function<bool()> FStopCheck;
    bool FStartStopped = false;
    TCore_StartupProgress* FSplash = nullptr; // not owned
    TCore_WindowHooks* FHooks = nullptr;      // not owned
    TApp_Config* FAppConfig = nullptr;        // not owned
    TKVX_Section* FCurrentSection = nullptr;  // not owned
    TCore_Logfile* FMainLog = nullptr;        // owned by the log manager

    std::unique_ptr<TCore_System> FSystem;
    std::unique_ptr<TCore_StyleSheetManager> FStyleSheetManager;
    std::unique_ptr<TReport_ConfigManager> FReportConfigManager;
    std::unique_ptr<TReport_FooterManager> FFooterManager;
    std::unique_ptr<TCore_HelpManager> FHelpManager;
    std::unique_ptr<TCore_Language> FLanguage;
    std::unique_ptr<TCore_LogManager> FLogManager;
    std::unique_ptr<TCore_Parameter> FParameter;
    std::unique_ptr<TCore_RaceConfig> FRaceConfig;
    std::unique_ptr<TCore_SecurityManager> FSecurityManager;
    std::unique_ptr<TCore_SystemMessage> FSystemMessage;
    std::unique_ptr<TCore_RaceManager> FRaceManager;
    std::unique_ptr<TData_Interface> FDataInterface;
    std::unique_ptr<TCore_RaceController> FRaceController;
    std::unique_ptr<TFF_EngineManager> FEngineManager;
    std::unique_ptr<TdmFFClient> FClient;
    std::unique_ptr<TCore_MasterData> FMasterData;
    std::unique_ptr<TCore_TxManager> FTxManager;
    std::unique_ptr<TCore_CarNumberManager> FCarNumberManager;
    std::unique_ptr<TCore_ChannelManager> FChannelManager;
    TWindowPtr<TCore_FormSetup> FFormSetup;
    std::unique_ptr<TCore_ImageLibrary> FImageLibrary;
    TWindowPtr<TRace_Overview> FOverview;
    std::unique_ptr<TCore_AMBLogfile> FAMBLogfile;
    std::unique_ptr<TDecoder_CoreHost> FDecoderHost; // outlives the decoder manager
    std::unique_ptr<TCore_DecoderManager> FDecoderManager;
    std::unique_ptr<TCore_DatabaseUpdate> FDatabaseUpdate;
    QStringList FUpdateWarnings;
};

// The global instance; set by the constructor, cleared by the destructor.
extern TCore* Core;
