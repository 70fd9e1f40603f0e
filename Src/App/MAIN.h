#pragma once
// The main window: MDI parent of every other window. Its FormCreate drives the start-up (splash,
// core, application object, menu bindings, day clock) and its destruction the shutdown.
// It is also the window side of the core (TCore_WindowHooks). Threads: window thread.

#include "Core_WindowHooks.h"

#include <QDateTime>
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class TGUI_StatusPanels;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QAction;
class TApp;
class TApp_ShutdownSignals;
class TCore;
class TGUI_SplashScreenDlg;
class TTimer;

class TMainDlg : public QMainWindow, public TCore_WindowHooks {
    Q_OBJECT
public:
    struct TOptions {
        int SplashPauseMs = 140;
        int InstanceWaitMs = 30000;
        // Shows an error box; the default is the program's message box.
        std::function<void(const QString& text)> ShowError;
        // Shows a notice; the default is a box that does not wait for its OK.
        std::function<void(const QString& text)> ShowInformation;
    };
    static constexpr int kStatusPanels = 7;

    explicit TMainDlg(QWidget* parent = nullptr);
    explicit TMainDlg(TOptions options, QWidget* parent = nullptr);
    ~TMainDlg() override;

    // The start-up: splash, core, application object, menu bindings, clock. A failed start posts
    // WM_CLOSE_APPLICATION to the window itself.
    void FormCreate();
    // Every step of FormCreate finished without failure.
    bool StartCompleted() const { return FStartCompleted; }
    // The program's exit code once the window is closed: not 0 after a refused or failed start.
    // A start that a shutdown signal stopped ends with 0, as the end of a started program does.
    int ExitCode() const { return FStartCompleted || FStartStopped ? 0 : 1; }
    // A shutdown signal (SIGTERM, SIGINT) stopped the start between two of its stages.
    bool StartStopped() const { return FStartStopped; }
    // Ends the program as File > Exit does, asking nothing (SIGTERM, SIGINT, SIGHUP): every open
    // box and dialog is closed without its action, and a close that a window refuses while its
    // dialog runs is tried again until it goes through.
    void CloseForShutdown();
    // The end of a program that exit() ends while it runs (Qt does so when the display connection
    // breaks), before exit destroys the static objects the threads use: the peer servers (their
    // peers get the close frame) and the decoder stop, the settings are written back; a running
    // heat's laps stay in the database, as after a logout. The windows are left as they are.
    // Window thread only.
    void EndBeforeExit();
    // The window menu's MDI commands.
    void TileWindows(Qt::Orientation orientation);
    void ArrangeIcons();

    TGUI_SplashScreenDlg* Splash() const { return FSplash; }
    QMdiArea* MdiArea() const { return FMdiArea; }
    QListWidget* PilotList() const { return lbPilots; }
    QWidget* PrintMenuPanel() const { return pnlPrintMenu; }
    QAction* Action(const QString& name) const;
    QMenu* Menu(const QString& name) const;
    int BoundActionCount() const { return FBoundActions; }
    bool ClockRunning() const;
    QDateTime DayStamp() const { return FDayStamp; }

    // The status bar's panels: 0 decoder, 1 to 4 peer clients, 5 empty, 6 memory.
    void SetStatusText(int panel, const QString& text) override;
    QString StatusText(int panel) const;
    // True while panel 0 is drawn red.
    bool DecoderPanelAlarm() const;

    void SetActionEnabled(const QString& name, bool enabled) override;
    void ShowError(const QString& text) override;
    void ShowInformation(const QString& text) override;
    std::unique_ptr<TSystemMessage::TPanel> CreateMessagePanel(const TSystemMessage& message) override;
    TWindowPtr<TCore_FormSetup> CreateFormSetup(TCore_Language* language) override;
    TWindowPtr<TRace_Overview> CreateOverview() override;
    void AttachRaceWindows(TCore_RaceManager& raceManager) override;
    // The default printer's paper, as the print preview shows it.
    QSizeF ReportPaperPoints(bool landscape) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    void BuildPrintMenu();
    QAction* MakeAction(const char* name, int textId, const char* designed);
    QMenu* MakeMenu(const char* name, int textId, const char* designed);
    void InitMainWindow(TGUI_SplashScreenDlg* splash);
    void AssignTextIds();
    void Bind(const char* action, std::function<void()> handler);
    void ClockTimerTimer();
    void FormDestroy();
    void StartFailed(const QString& reason);
    void ShowPrintMenuExecute();
    bool HeatRunning() const;
    void SubWindowActivated(QMdiSubWindow* window);
    void ShutdownSignal();
    // Answers every open message box with its shutdown answer and closes every other dialog.
    void CloseBoxesForShutdown();
    // Handles a signal that arrived during the start; true once one asked to end.
    bool StopRequested();
    void RefreshTitle();

    TOptions FOptions;
    QMdiArea* FMdiArea = nullptr;
    QWidget* pnlPrintMenu = nullptr;
    QListWidget* lbPilots = nullptr;
    QWidget* pnlMessage = nullptr;
    TGUI_StatusPanels* FPanels = nullptr; // the status bar's panels
    std::map<QString, QAction*> FActions;
    std::map<QString, QMenu*> FMenus;
    TGUI_SplashScreenDlg* FSplash = nullptr; // child of this window
    std::unique_ptr<TTimer> FClockTimer;
    QDateTime FDayStamp;
    bool FStartCompleted = false;
    bool FStarting = false;      // inside FormCreate
    bool FStopRequested = false; // a signal arrived during the start
    bool FStartStopped = false;
    std::unique_ptr<TApp_ShutdownSignals> FShutdownSignals;
    QTimer* FShutdownRetry = nullptr;
    bool FDestroying = false;
    bool FShownOnce = false;
    int FBoundActions = 0;

    std::unique_ptr<TCore> FCore;
    std::unique_ptr<TApp> FApp;
};

// The one main window, while it exists.
extern TMainDlg* MainDlg;
