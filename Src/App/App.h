#pragma once
// The application object: finishes the start-up (user configuration, language, database
// connection, master data, peer servers), owns the user configuration and the single-instance
// dialog controllers that the main menu opens, logs uncaught exceptions and shows the memory
// use. Threads: window thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QTimer;
class TApp_Config;
class TCore_StartupProgress;
class QWidget;
class TFlow_Configuration;
class TFlow_EventAdministration;
class TFlow_Help;
class TFlow_Language;
class TFlow_LanguageEditor;
class TFlow_Participants;
class TFlow_QualyRace;
class TFlow_RCDecoderConfig;
class TFlow_StyleSheetEditor;
class TFlow_TemplateEditor;
class TFlow_ReportEditor;
class TFlow_TxLogFile;
class TFlow_UserAdministration;
class TMainDlg;

class TApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kTxLogWindowId = 17;

    // Becomes the global App; the splash (not owned) advances one step.
    TApp(TMainDlg* mainWindow, TCore_StartupProgress* splash);
    ~TApp() override;
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    void Start();
    // Saves "Config/config.ini", unless the start failed.
    void Stop();
    // True until every step of the start finished.
    bool StartFailed() const { return FStartFailed; }

    TApp_Config* Config() const { return FConfig.get(); }

    // Starts the peer servers that are switched on (the last step of a good start).
    void StartInterfaces();
    // Stops every peer server and joins its thread; its peers get close. Safe to call again.
    void StopInterfaces();

    void CloseApplication();
    void CloseExecute() { CloseApplication(); }
    // Restarts or reconnects the decoder.
    void InitDecoder();
    // Switches the transponder log window to the opposite of its state.
    void ToggleTxLog();
    // A single-instance window closed: frees its controller.
    void FlowClosed(int windowId);
    // Opens the race window, or brings the open one to the front.
    void OpenRaceWindow();
    TFlow_QualyRace* RaceFlow() const { return FRaceFlow.get(); }
    // The administration windows: each opens once, or comes to the front when it is open.
    void OpenParticipants();
    void OpenUserAdministration();
    void OpenEventAdministration();
    TFlow_Participants* ParticipantsFlow() const { return FParticipants.get(); }
    TFlow_UserAdministration* UserAdministrationFlow() const { return FUserAdministration.get(); }
    TFlow_EventAdministration* EventAdministrationFlow() const { return FEventAdministration.get(); }
    // The transponder commands, each run once and freed.
    void RemoveTempTransponders();
    void ClubTransponderEnabled();
    // Opens the configuration dialog, or brings the open one to the front.
    void OpenConfiguration();
    TFlow_Configuration* ConfigurationFlow() const { return FConfigurationFlow.get(); }
    // Opens the decoder settings dialog, or brings the open one to the front.
    void OpenDecoderConfig();
    TFlow_RCDecoderConfig* DecoderConfigFlow() const { return FDecoderConfigFlow.get(); }
    // The report editors: each opens once, or comes to the front when it is open.
    void OpenStyleSheetEditor();
    void OpenTemplateEditor();
    TFlow_StyleSheetEditor* StyleSheetEditorFlow() const { return FStyleSheetEditor.get(); }
    TFlow_TemplateEditor* TemplateEditorFlow() const { return FTemplateEditor.get(); }
    // Opens the help window, or brings the open one to the front.
    void OpenHelp();
    // Opens the help window on the topic of the context number (a topic's HelpIndex); without
    // such a topic the window opens as it is.
    void ShowHelpContext(int context);
    TFlow_Help* HelpFlow() const { return FHelp.get(); }
    // Opens the report page editor, or brings the open one to the front.
    void OpenReportEditor();
    TFlow_ReportEditor* ReportEditorFlow() const { return FReportEditor.get(); }
    // Runs the language selection until it is answered.
    void SelectLanguage();
    TFlow_Language* LanguageFlow() const { return FLanguageFlow.get(); }
    // Opens the translation editor, or brings the open one to the front.
    void OpenLanguageEditor();
    TFlow_LanguageEditor* LanguageEditorFlow() const { return FLanguageEditor.get(); }
    // The about window and the release history: each shown until it is closed, then freed.
    void ShowAbout();
    void ShowReleaseHistory();
    // Writes the memory readout into the last status panel.
    void StatusTimer();
    // Logs an exception that no code caught; nothing is shown.
    void ApplicationException(const QObject* sender, const QString& message, quintptr address = 0);

private:
    bool LoadConfiguration();
    static void Raise(QWidget* form);
    void Text(const QString& text);
    void Step();

    TMainDlg* FMain = nullptr;                // not owned
    TCore_StartupProgress* FSplash = nullptr; // not owned
    QTimer* FStatusTimer = nullptr;           // child
    std::unique_ptr<TApp_Config> FConfig;
    std::unique_ptr<TFlow_QualyRace> FRaceFlow;
    std::unique_ptr<TFlow_Participants> FParticipants;
    std::unique_ptr<TFlow_UserAdministration> FUserAdministration;
    std::unique_ptr<TFlow_EventAdministration> FEventAdministration;
    std::unique_ptr<TFlow_Configuration> FConfigurationFlow;
    std::unique_ptr<TFlow_RCDecoderConfig> FDecoderConfigFlow;
    std::unique_ptr<TFlow_StyleSheetEditor> FStyleSheetEditor;
    std::unique_ptr<TFlow_TemplateEditor> FTemplateEditor;
    std::unique_ptr<TFlow_Help> FHelp;
    std::unique_ptr<TFlow_ReportEditor> FReportEditor;
    std::unique_ptr<TFlow_Language> FLanguageFlow; // while the selection waits for its answer
    std::unique_ptr<TFlow_LanguageEditor> FLanguageEditor;
    QPointer<QWidget> FInfoWindow;           // the about window or the release history while it is waited for
    std::unique_ptr<TFlow_TxLogFile> FTxLog; // the race manager's transponder log
    bool FStartFailed = true;
};

// The one application object, while it exists.
extern TApp* App;

// Logs an exception that no code caught: through the application object while it exists, else
// to the main log, else (no core yet or any more) to the error output.
void LogUncaughtException(const QObject* sender, const QString& message, quintptr address = 0);
