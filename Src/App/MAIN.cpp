#include "MAIN.h"

#include "App.h"
#include "App_ShutdownSignals.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_DecoderManager.h"
#include "Core_FormSetup.h"
#include "Core_Language.h"
#include "Core_Logfile.h"
#include "Core_MasterData.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_TextIds.h"
#include "Flow_QualyRace.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_Printers.h"
#include "GUI_RaceDlg.h"
#include "GUI_ReportProgressDlg.h"
#include "GUI_ReportViewer.h"
#include "GUI_SplashScreen.h"
#include "GUI_StatusPanels.h"
#include "GUI_SystemMessagePanel.h"
#include "KVX_UserList.h"
#include "Platform_Clock.h"
#include "Race_Overview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

TMainDlg* MainDlg = nullptr;

namespace {
// Status panel 0: red while its text says the decoder is offline.
class TDecoderPanel : public TGUI_StatusPanel {
public:
    using TGUI_StatusPanel::TGUI_StatusPanel;
    bool Alarm() const { return FullText().contains("Offline"); }

protected:
    // Drawn in the program font like the other panels.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Alarm() ? QColor(255, 0, 0) : palette().color(QPalette::Button));
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text());
    }
};

constexpr int kStatusWidths[TMainDlg::kStatusPanels] = {130, 115, 70, 170, 170, 170, 50};
// Where the bar cannot show every text: the decoder's state first, then the peer counts, the
// memory readout, and the empty panel last.
const QList<int> kStatusImportance = {0, 1, 2, 3, 4, 6, 5};

void EndAtExit() {
    const QCoreApplication* application = QCoreApplication::instance();
    if (MainDlg && application && QThread::currentThread() == application->thread())
        MainDlg->EndBeforeExit();
}

// exit() runs what was registered last first, before the static objects built earlier are
// destroyed. Registered once as the start begins and once when it is done, the program's end
// comes before every static object its threads may use (the clock, Qt's own).
void RegisterEndAtExit(bool& registered) {
    if (registered)
        return;
    registered = true;
    std::atexit(&EndAtExit);
}
bool gEndAtExitBeforeStart = false;
bool gEndAtExitAfterStart = false;

} // namespace

TMainDlg::TMainDlg(QWidget* parent) : TMainDlg(TOptions(), parent) {}

TMainDlg::TMainDlg(TOptions options, QWidget* parent) : QMainWindow(parent), FOptions(std::move(options)) {
    MainDlg = this;
    setObjectName("TMainDlg");
    setWindowTitle("Quendra");
    FMdiArea = new QMdiArea(this);
    // A maximised window (the race window) stays maximised while other windows open, take their
    // turn and close; they keep their own size.
    FMdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { SubWindowActivated(w); });
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildPrintMenu();
    pnlPrintMenu->setParent(central);
    layout->addWidget(pnlPrintMenu);
    auto* right = new QWidget(central);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(FMdiArea, 1);
    pnlMessage = new QWidget(right);
    pnlMessage->setObjectName("pnlMessage");
    rightLayout->addWidget(pnlMessage);
    layout->addWidget(right, 1);
    setCentralWidget(central);
    BuildMenus();
    BuildStatusBar();
    resize(1079, 583);
    FClockTimer = TClock::Current().CreateTimer();
    FClockTimer->SetInterval(1000);
    FClockTimer->OnTimeout = [this] { ClockTimerTimer(); };
}

TMainDlg::~TMainDlg() {
    // The area tells of its windows while it is freed with this window's children.
    QObject::disconnect(FMdiArea, nullptr, this, nullptr);
    FormDestroy();
    if (MainDlg == this)
        MainDlg = nullptr;
}

QAction* TMainDlg::MakeAction(const char* name, int textId, const char* designed) {
    auto* action = new QAction(QString::fromUtf8(designed), this);
    action->setObjectName(name);
    TCore_FormSetup::SetTextId(action, textId);
    FActions[name] = action;
    return action;
}

QMenu* TMainDlg::MakeMenu(const char* name, int textId, const char* designed) {
    auto* menu = new QMenu(QString::fromUtf8(designed), this);
    menu->setObjectName(name);
    TCore_FormSetup::SetTextId(menu, textId);
    menu->menuAction()->setObjectName(name);
    FMenus[name] = menu;
    return menu;
}

void TMainDlg::BuildMenus() {
    using namespace TextId;
    QMenuBar* bar = menuBar();

    QMenu* file = MakeMenu("dxBsiFile", kMenuFile, "&File");
    file->addAction(MakeAction("actClose", kMenuClose, "Close"));

    QMenu* race = MakeMenu("dxBsiRace", kMenuRace, "&Race");
    race->addAction(MakeAction("actOnlineRace", kMenuOnlineRace, "Online race"));
    race->addAction(MakeAction("actQualyRace", kMenuQualifyingHeats, "Qualifying heats"));
    race->addSeparator();
    race->addAction(MakeAction("actEditParticipants", kMenuParticipants, "Participants"));
    Action("actOnlineRace")->setVisible(false);
    // The race-day participants are the one way to put registered persons into a heat: the entry shows.

    QMenu* mainData = MakeMenu("dxBsiMainData", kMenuMasterData, "&Master data");
    mainData->addAction(MakeAction("actClubAdministration", kMenuClubs, "Clubs"));
    mainData->addAction(MakeAction("actEventAdministration", kMenuEvents, "Events"));
    mainData->addAction(MakeAction("actUserAdministration", kMenuPersons, "Persons"));
    Action("actClubAdministration")->setVisible(false);

    QMenu* configuration = MakeMenu("dxBsiConfiguration", kMenuConfiguration, "&Configuration");
    configuration->addAction(MakeAction("actLanguage", kMenuLanguage, "Language"));
    configuration->addSeparator();
    configuration->addAction(MakeAction("actOptions", kMenuOptions, "Options"));

    QMenu* tools = MakeMenu("dxBsiTools", kMenuTools, "&Tools");
    tools->addAction(MakeAction("actLanguageEditor", kMenuLanguageEditor, "Language editor"));
    tools->addSeparator();
    QMenu* templates = MakeMenu("dxBsiTemplates", kMenuTemplates, "Templates");
    templates->addAction(MakeAction("actReportEditor", kMenuReportEditor, "Report editor"));
    templates->addAction(MakeAction("actStyleSheetEditor", kMenuStyleSheetEditor, "Style sheet editor"));
    templates->addAction(MakeAction("actTemplateEditor", kMenuTemplateEditor, "Template editor"));
    tools->addMenu(templates);

    QMenu* help = MakeMenu("dxBsiHelp", kMenuHelp, "&Help");
    help->addAction(MakeAction("actHelp", kMenuHelpTopics, "Help"));
    help->addAction(MakeAction("actReleaseHistory", kMenuReleaseHistory, "Release history"));
    help->addSeparator();
    help->addAction(MakeAction("actAbout", kMenuAbout, "Info"));
    // Shown, unlike the other hidden entries: no message box names a help topic, so this entry is
    // the only way to the help pages.

    for (QMenu* menu : {file, race, mainData, configuration, tools, help})
        bar->addMenu(menu);

    // Bar items with text ids that are not linked into the menu bar.
    MakeMenu("dxBsiClassification", kMenuClassification, "Classification");
    MakeMenu("dxBsiPrint", kMenuPrint, "Print");
    QMenu* windows = MakeMenu("dxBsiWindows", kMenuWindow, "Window");
    windows->addAction(MakeAction("actWindowClose", kMenuWindowClose, "Close"));
    windows->addAction(MakeAction("actWindowCascade", kMenuWindowCascade, "Cascade"));
    windows->addAction(MakeAction("actWindowTileHorizontal", kMenuWindowTileHorizontal, "Tile horizontally"));
    windows->addAction(MakeAction("actWindowTileVertical", kMenuWindowTileVertical, "Tile vertically"));
    windows->addAction(MakeAction("actWindowMinimizeAll", kMenuWindowMinimizeAll, "Minimise all"));
    windows->addAction(MakeAction("actWindowArrange", kMenuWindowArrange, "Arrange"));
    connect(Action("actWindowClose"), &QAction::triggered, FMdiArea, &QMdiArea::closeActiveSubWindow);
    connect(Action("actWindowCascade"), &QAction::triggered, FMdiArea, &QMdiArea::cascadeSubWindows);
    connect(Action("actWindowTileHorizontal"), &QAction::triggered, this, [this] { TileWindows(Qt::Horizontal); });
    connect(Action("actWindowTileVertical"), &QAction::triggered, this, [this] { TileWindows(Qt::Vertical); });
    connect(Action("actWindowMinimizeAll"), &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : FMdiArea->subWindowList())
            w->showMinimized();
    });
    connect(Action("actWindowArrange"), &QAction::triggered, this, [this] { ArrangeIcons(); });
    QMenu* view = MakeMenu("dxBsiView", kMenuView, "View");
    view->addAction(MakeAction("actShowTxLogFile", kMenuTransponderLog, "Transponder log"));
    MakeMenu("dxBsiDatabase", kMenuDatabase, "Database");
    MakeMenu("dxBsiDecoder", kMenuDecoder, "Decoder");

    // Actions with a handler but no visible menu entry.
    MakeAction("actRCDecoderSettings", kMenuDecoderSettings, "Decoder settings");
    MakeAction("actInitRCDecoder", kMenuInitDecoder, "Initialise decoder");
    Action("actShowTxLogFile")->setShortcut(QKeySequence(Qt::Key_F4));
    Action("actShowTxLogFile")->setEnabled(false);
    MakeAction("actRemoveTempTX", 0, "Remove temporary transponders");
    MakeAction("actClubTransponderEnabled", 0, "Club transponders");
    MakeAction("actTrainingRace", 0, "Training");
    MakeAction("actFinalRace", 0, "Final");
    QAction* showPrintMenu = MakeAction("actShowPrintMenu", 0, "Overview");
    showPrintMenu->setShortcut(QKeySequence(Qt::Key_F2));
    showPrintMenu->setShortcutContext(Qt::ApplicationShortcut);
    addAction(showPrintMenu);
    addAction(Action("actShowTxLogFile"));
}

void TMainDlg::TileWindows(Qt::Orientation orientation) {
    // Horizontally: full-width windows one below the other; vertically: full-height windows side
    // by side. Minimised windows stay where they are.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : FMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect area = FMdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized())
            w->showNormal();
        if (orientation == Qt::Horizontal) {
            const int top = area.top() + area.height() * i / n;
            w->setGeometry(area.left(), top, area.width(), area.top() + area.height() * (i + 1) / n - top);
        } else {
            const int left = area.left() + area.width() * i / n;
            w->setGeometry(left, area.top(), area.left() + area.width() * (i + 1) / n - left, area.height());
        }
    }
}

void TMainDlg::RefreshTitle() {
    // The area names a maximised window in this title ("Quendra - [Lap view]") but leaves the
    // name behind when that window closes while maximised: the title names open windows only.
    const QString base = QStringLiteral("Quendra");
    for (QMdiSubWindow* w : FMdiArea->subWindowList())
        if (w->isVisible() && w->isMaximized() && !w->windowTitle().isEmpty() &&
            windowTitle() == QMdiSubWindow::tr("%1 - [%2]").arg(base, w->windowTitle()))
            return;
    if (windowTitle() != base)
        setWindowTitle(base);
}

void TMainDlg::SubWindowActivated(QMdiSubWindow* window) {
    // After the area's own title change for the window.
    QTimer::singleShot(0, this, [this] { RefreshTitle(); });
    // A window waiting for one of its dialogs is disabled: activating it (a click on it) brings
    // that dialog back to the front instead of leaving it behind a window that takes no input.
    if (!window || !window->widget() || window->widget()->isEnabled())
        return;
    QPointer<QMdiSubWindow> waiting(window);
    QTimer::singleShot(0, this, [this, waiting] {
        if (!waiting || FMdiArea->currentSubWindow() != waiting || !waiting->widget() || waiting->widget()->isEnabled())
            return;
        const QList<QMdiSubWindow*> recent = FMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = recent.crbegin(); it != recent.crend(); ++it)
            if (*it != waiting && (*it)->isVisible() && TGUI_ChildWindow::OwnerOf(*it) == waiting) {
                FMdiArea->setActiveSubWindow(*it);
                return;
            }
    });
}

void TMainDlg::ArrangeIcons() {
    // Lines the minimised windows up along the bottom edge, left to right, wrapping upwards.
    const QRect area = FMdiArea->viewport()->rect();
    int x = area.left();
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* w : FMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        const QSize size = w->size();
        if (x > area.left() && x + size.width() > area.right() + 1) {
            x = area.left();
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        w->move(x, y - size.height());
        x += size.width();
    }
}

void TMainDlg::BuildPrintMenu() {
    using namespace TextId;
    pnlPrintMenu = new QWidget(this);
    pnlPrintMenu->setObjectName("pnlPrintMenu");
    pnlPrintMenu->setFixedWidth(241);
    auto* layout = new QVBoxLayout(pnlPrintMenu);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(pnlPrintMenu);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 2, 2, 2);
    auto* pnlHeader = new QLabel("Participants", header);
    pnlHeader->setObjectName("pnlHeader");
    TCore_FormSetup::SetTextId(pnlHeader, kPrintPanelHeader);
    headerLayout->addWidget(pnlHeader, 1);
    auto* btnHidePrintMenu = new QPushButton(header);
    btnHidePrintMenu->setObjectName("btnHidePrintMenu");
    btnHidePrintMenu->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btnHidePrintMenu->setFlat(true);
    btnHidePrintMenu->setFixedSize(18, 18);
    connect(btnHidePrintMenu, &QPushButton::clicked, this, [this] { ShowPrintMenuExecute(); });
    headerLayout->addWidget(btnHidePrintMenu);
    layout->addWidget(header);
    lbPilots = new QListWidget(pnlPrintMenu);
    lbPilots->setObjectName("lbPilots");
    layout->addWidget(lbPilots, 1);
    pnlPrintMenu->hide();

    // The overview's popup actions, and the print actions that carry text ids only.
    MakeAction("actPrint", kActionPrint, "Print");
    MakeAction("actPrintPreview", kActionPrintPreview, "Print preview");
    MakeAction("actRemovePilot", kActionRemovePilot, "Remove");
    MakeAction("actPrintGroup", kActionPrintGroup, "Print group");
    MakeAction("actPrintPreviewGroup", kActionPrintGroup, "Print group");
    MakeAction("actPrintGroup_Frequency", kActionPrintGroupFrequency, "Frequencies");
    MakeAction("actPrintPreviewGroup_Frequency", kActionPrintGroupFrequency, "Frequencies");
    MakeAction("actPrintGroup_Conflicts", kActionPrintGroupConflicts, "Conflicts");
    MakeAction("actPrintPreviewGroup_Conflicts", kActionPrintGroupConflicts, "Conflicts");
    MakeAction("actPrintGroup_Country", kActionPrintGroupCountry, "Countries");
    MakeAction("actPrintPreviewGroup_Country", kActionPrintGroupCountry, "Countries");
    for (const char* name :
         {"actPrint_GroupArrangement", "actPrint_TrainingTable", "actPrint_QualyTable", "actPrint_FinalTable"})
        MakeAction(name, kActionPrint, "Print");
    for (const char* name : {"actPrintPreview_GroupArrangement", "actPrintPreview_TrainingTable",
                             "actPrintPreview_QualyTable", "actPrintPreview_FinalTable"})
        MakeAction(name, kActionPrintPreview, "Print preview");
}

void TMainDlg::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    FPanels = new TGUI_StatusPanels(bar);
    FPanels->setObjectName("StatusPanels");
    for (int i = 0; i < kStatusPanels; ++i) {
        auto* panel = i == 0 ? new TDecoderPanel : new TGUI_StatusPanel;
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        FPanels->AddPanel(panel, kStatusWidths[i]);
    }
    FPanels->SetImportance(kStatusImportance);
    bar->addWidget(FPanels, 1);
}

QAction* TMainDlg::Action(const QString& name) const {
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

QMenu* TMainDlg::Menu(const QString& name) const {
    const auto it = FMenus.find(name);
    return it == FMenus.end() ? nullptr : it->second;
}

bool TMainDlg::ClockRunning() const {
    return FClockTimer && FClockTimer->IsActive();
}

void TMainDlg::SetStatusText(int panel, const QString& text) {
    FPanels->SetText(panel, text);
}

QString TMainDlg::StatusText(int panel) const {
    return FPanels->Text(panel);
}

bool TMainDlg::DecoderPanelAlarm() const {
    return static_cast<TDecoderPanel*>(FPanels->Panel(0))->Alarm();
}

void TMainDlg::SetActionEnabled(const QString& name, bool enabled) {
    if (QMenu* menu = Menu(name))
        menu->menuAction()->setEnabled(enabled);
    else if (QAction* action = Action(name))
        action->setEnabled(enabled);
}

void TMainDlg::ShowError(const QString& text) {
    if (FOptions.ShowError) {
        FOptions.ShowError(text);
        return;
    }
    ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0);
}

void TMainDlg::ShowInformation(const QString& text) {
    if (FOptions.ShowInformation) {
        FOptions.ShowInformation(text);
        return;
    }
    // Its button is the platform's: the language table may be half loaded when this shows.
    auto* box = new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("InformationBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

std::unique_ptr<TSystemMessage::TPanel> TMainDlg::CreateMessagePanel(const TSystemMessage& message) {
    return std::make_unique<TGUI_SystemMessagePanel>(message, this, statusBar());
}

TWindowPtr<TCore_FormSetup> TMainDlg::CreateFormSetup(TCore_Language* language) {
    return MakeWindowPtr(new TCore_FormSetup(language));
}

TWindowPtr<TRace_Overview> TMainDlg::CreateOverview() {
    auto* overview = new TRace_Overview(lbPilots, pnlPrintMenu);
    // The hide button already goes through ShowPrintMenuExecute.
    overview->BindEvents(Action("actPrint"), Action("actPrintPreview"), Action("actRemovePilot"), nullptr);
    if (Core && Core->RaceManager()) {
        Core->RaceManager()->Hooks().SectionChanged = [overview] { overview->SectionChanged(); };
        Core->RaceManager()->Hooks().ParticipantsChanged = [overview] { overview->Refresh(); };
    }
    return MakeWindowPtr(overview);
}

void TMainDlg::AttachRaceWindows(TCore_RaceManager& raceManager) {
    TGUI_ReportProgressDlg::AttachTo(raceManager);
}

QSizeF TMainDlg::ReportPaperPoints(bool landscape) {
    return TGUI_ReportViewer::DefaultPaperPoints(landscape);
}

void TMainDlg::FormCreate() {
    // The handlers come before any thread or device: a TERM from here on ends the program
    // through its own shutdown, never by the signal, whatever stage the start has reached.
    FShutdownSignals = std::make_unique<TApp_ShutdownSignals>([this](int) { ShutdownSignal(); });
    RegisterEndAtExit(gEndAtExitBeforeStart);
    FStarting = true;
    pnlMessage->hide();
    InstallSystemPrinters();
    FSplash = new TGUI_SplashScreenDlg(this, FOptions.SplashPauseMs);
    FSplash->Start();
    try {
        FCore = std::make_unique<TCore>(FSplash);
        FCore->SetWindowHooks(this);
        FCore->SetInstanceWaitMs(FOptions.InstanceWaitMs);
        // The start runs without the event loop: a signal is looked for between its stages.
        FCore->SetStopCheck([this] { return StopRequested(); });
        bool started = FCore->Initialize();
        if (started && !StopRequested()) {
            FApp = std::make_unique<TApp>(this, FSplash);
            FApp->Start();
            started = !FApp->StartFailed();
        }
        const bool stopped = StopRequested();
        if (stopped || !started) {
            // Every stage that ran has finished; the close saves what a normal end saves.
            if (stopped)
                FStartStopped = true;
            FSplash->Finish();
            TApp_WindowMessage::Post(this, WM_CLOSE_APPLICATION);
        } else {
            InitMainWindow(FSplash);
            FClockTimer->Start();
            FSplash->Finish();
            FStartCompleted = true;
        }
    } catch (const std::exception& e) {
        StartFailed(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        StartFailed(QStringLiteral("unknown exception"));
    }
    FStarting = false;
    RegisterEndAtExit(gEndAtExitAfterStart);
    qApp->installEventFilter(this);
}

bool TMainDlg::StopRequested() {
    if (FShutdownSignals)
        FShutdownSignals->Poll();
    return FStopRequested;
}

void TMainDlg::ShutdownSignal() {
    if (FDestroying)
        return;
    // Whatever waits for an answer lets the shutdown through.
    if (FStarting) {
        CloseBoxesForShutdown();
        FStopRequested = true; // the start ends at its next stage
        return;
    }
    CloseForShutdown();
}

void TMainDlg::CloseBoxesForShutdown() {
    TGUI_MessageDlg::BeginShutdown();
    // Every other dialog closes as its close box would close it: file and colour choosers,
    // the go-to-page box, a print's status window (which cancels the print).
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window);
            dialog && dialog->isVisible() && !qobject_cast<TGUI_MessageDlg*>(dialog))
            dialog->close();
}

void TMainDlg::CloseForShutdown() {
    if (Core)
        Core->SetQuietShutdown(true);
    CloseBoxesForShutdown();
    close();
    if (!isVisible() || FShutdownRetry)
        return;
    // A window that waited for its dialog, or a dialog opened meanwhile, is tried again.
    FShutdownRetry = new QTimer(this);
    connect(FShutdownRetry, &QTimer::timeout, this, [this] {
        if (!isVisible()) {
            FShutdownRetry->stop();
            return;
        }
        CloseBoxesForShutdown();
        close();
    });
    FShutdownRetry->start(250);
}

void TMainDlg::StartFailed(const QString& reason) {
    // The remaining stages do not run: no bindings, no clock; the user sees why.
    const QString text = QString("The start-up failed: %1").arg(reason);
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text);
    else
        qCritical().noquote() << text;
    FSplash->Finish();
    ShowError(text);
}

void TMainDlg::InitMainWindow(TGUI_SplashScreenDlg* splash) {
    splash->SetActionText("Starting Application");
    splash->Step(); // 18
    FDayStamp = TClock::Current().Now();
    TApp* app = FApp.get();
    Bind("actClose", [app] { app->CloseExecute(); });
    Bind("actInitRCDecoder", [app] { app->InitDecoder(); });
    Bind("actShowTxLogFile", [app] { app->ToggleTxLog(); });
    // Bound as their windows are built:
    Bind("actQualyRace", [app] { app->OpenRaceWindow(); });
    Bind("actEditParticipants", [app] { app->OpenParticipants(); });
    Bind("actEventAdministration", [app] { app->OpenEventAdministration(); });
    Bind("actUserAdministration", [app] { app->OpenUserAdministration(); });
    Bind("actLanguage", [app] { app->SelectLanguage(); });
    Bind("actOptions", [app] { app->OpenConfiguration(); });
    Bind("actRCDecoderSettings", [app] { app->OpenDecoderConfig(); });
    Bind("actLanguageEditor", [app] { app->OpenLanguageEditor(); });
    Bind("actAbout", [app] { app->ShowAbout(); });
    Bind("actReleaseHistory", [app] { app->ShowReleaseHistory(); });
    Bind("actStyleSheetEditor", [app] { app->OpenStyleSheetEditor(); });
    Bind("actTemplateEditor", [app] { app->OpenTemplateEditor(); });
    Bind("actHelp", [app] { app->OpenHelp(); });
    Bind("actReportEditor", [app] { app->OpenReportEditor(); });
    Bind("actRemoveTempTX", [app] { app->RemoveTempTransponders(); });
    Bind("actClubTransponderEnabled", [app] { app->ClubTransponderEnabled(); });
    // The club-transponder entry shows the setting by its check mark.
    if (QAction* clubTx = Action("actClubTransponderEnabled")) {
        clubTx->setCheckable(true);
        clubTx->setChecked(Core && Core->RaceConfig() && Core->RaceConfig()->ClubTxEnabled);
    }
    Bind("actShowPrintMenu", [this] { ShowPrintMenuExecute(); });
    AssignTextIds();
}

void TMainDlg::Bind(const char* action, std::function<void()> handler) {
    if (QAction* a = Action(action)) {
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        ++FBoundActions;
    }
}

void TMainDlg::AssignTextIds() {
    // The text ids sit on every action, menu and labelled panel since construction; the form
    // setup translates them and applies the configured fonts.
    if (Core && Core->FormSetup())
        Core->FormSetup()->RegisterForm(this);
}

void TMainDlg::ShowPrintMenuExecute() {
    if (Core && Core->Overview())
        Core->Overview()->TogglePanel();
    else
        pnlPrintMenu->setVisible(!pnlPrintMenu->isVisible());
}

void TMainDlg::ClockTimerTimer() {
    const QDateTime now = TClock::Current().Now();
    if (now.date() != FDayStamp.date()) {
        FDayStamp = now;
        if (Core && Core->MasterData() && Core->MasterData()->Users())
            Core->MasterData()->Users()->ResetAllStates();
    }
}

bool TMainDlg::HeatRunning() const {
    return Core && Core->RaceManager() && Core->RaceManager()->HeatState() == 0;
}

void TMainDlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    setWindowTitle("Quendra");
    if (!FStartCompleted)
        return;
    ShowPrintMenuExecute(); // the overview panel starts hidden, so it shows now
    if (Core && Core->RaceConfig() && Core->RaceConfig()->AutoStart && FApp)
        FApp->OpenRaceWindow();
}

void TMainDlg::closeEvent(QCloseEvent* event) {
    FMdiArea->closeAllSubWindows();
    if (!FMdiArea->subWindowList().isEmpty()) {
        // A race window that is finishing its heat, or waiting for one of its dialogs (the lap
        // view), closes after it, and the program with it.
        if (TFlow_QualyRace* race = FApp ? FApp->RaceFlow() : nullptr;
            race && (race->ClosePending() || race->DialogOpen()))
            race->CloseAfterFinish(true);
        event->ignore();
        return;
    }
    FClockTimer->Stop();
    event->accept();
}

bool TMainDlg::event(QEvent* event) {
    const auto type = event->type();
    if (type == WM_FLOW_CLOSED) {
        if (FApp)
            FApp->FlowClosed(static_cast<TApp_WindowMessage*>(event)->WParam);
        return true;
    }
    if (type == WM_CLOSE_APPLICATION) {
        close();
        return true;
    }
    if (type == WM_DECODERS_RESTART) {
        if (Core && Core->DecoderManager())
            Core->DecoderManager()->RestartDecoder();
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && HeatRunning() && !lbPilots->hasFocus())
            lbPilots->setFocus();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainDlg::EndBeforeExit() {
    // Nothing here touches a window: exit may already have destroyed what Qt built lazily for them.
    if (FDestroying)
        return;
    FDestroying = true;
    if (FApp)
        FApp->StopInterfaces();
    if (FCore) {
        FCore->SetQuietShutdown(true);
        FCore->StopWorkers();
    }
    if (FApp)
        FApp->Stop();
    if (FCore)
        FCore->SaveSettings();
}

void TMainDlg::FormDestroy() {
    // A signal while the program ends finds it ending already; the handlers stay until the
    // settings are saved, so a second one cannot cut the save short.
    FDestroying = true;
    qApp->removeEventFilter(this);
    if (Core && Core->FormSetup())
        Core->FormSetup()->UnregisterForm(this);
    if (FApp) {
        FApp->Stop();
        FApp.reset();
    }
    if (FCore) {
        FCore->Finalize();
        FCore.reset();
    }
    FShutdownSignals.reset();
    TGUI_MessageDlg::EndShutdown();
}
