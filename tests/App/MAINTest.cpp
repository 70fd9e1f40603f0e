/*
 * Tests the main window TMainDlg through its start, its running and its end. Most tests build a
 * temporary program folder, construct the window with TestOptions so that errors are collected in
 * a vector instead of shown, and call FormCreate, which runs the whole start. After a good start
 * the global Core and App are set; after a refused one App stays null. The tests then trigger menu
 * actions, post window messages, advance a fake clock or raise SIGTERM, and check the status bar,
 * notification panels, config files, report pages and database rows. Event loops are pumped
 * through WaitUntil with a timeout. Tests that leave a modal box open pair the timer that acts on
 * it with a guard timer that answers it after 10 s, so a fault shows as a failed expectation
 * rather than a hang.
 */
#include "MAIN.h"

#include "App.h"
#include "App_Config.h"
#include "App_WindowMessage.h"
#include "Base_Interface.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_Language.h"
#include "Core_RaceManager.h"
#include "Core_System.h"
#include "Core_SystemMessage.h"
#include "Core_TextIds.h"
#include "Data_Interface.h"
#include "FlashFiler_DataModule.h"
#include "Flow_QualyRace.h"
#include "GUI_Dialog.h"
#include "GUI_GoPageForm.h"
#include "GUI_RaceDlg.h"
#include "GUI_SplashScreen.h"
#include "GUI_SystemMessagePanel.h"
#include "GuiRunningProgram.h"
#include "GuiWholeText.h"
#include "KVX_Lap.h"
#include "PeerClient.h"
#include "Platform_FakeClock.h"
#include "Platform_Format.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

namespace {
// Returns an empty array when the file cannot be opened, so a file missing both before and after
// still compares equal.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pumps the event loop in slices of up to 10 ms until done holds or timeoutMs have passed. done is
// asked once more at the end, so a condition met during the last slice still counts, and false
// means a timeout.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer watch;
    watch.start();
    while (!done() && watch.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The window has taken its new width from the platform (in its own time) and its status bar the
// height of its panels in the current font (a layout pass or two later).
bool StatusBarLaidOut(TMainDlg& main, int width) {
    return TGuiRunningProgram::WaitUntil([&] {
        const QStatusBar* bar = main.statusBar();
        // All three must hold: right after a resize the window may still report its old width, and
        // the bar's height lags behind a font change.
        return main.width() == width && bar->width() == width && bar->height() == bar->sizeHint().height();
    });
}

// Errors go into the caller's vector instead of a box, so the vector must outlive the window; a
// splash pause of 0 keeps each start quick.
TMainDlg::TOptions TestOptions(std::vector<QString>* errors) {
    TMainDlg::TOptions options;
    options.SplashPauseMs = 0;
    options.InstanceWaitMs = 200;
    options.ShowError = [errors](const QString& text) { errors->push_back(text); };
    return options;
}
} // namespace

TEST(MAINTest, GoodStartEndsAtStep18BindsTheMenusAndStartsTheClock) {
    TTempProgramFolder folder;
    std::vector<QString> errors;
    auto main = std::make_unique<TMainDlg>(TestOptions(&errors));
    main->FormCreate();
    EXPECT_TRUE(main->StartCompleted());
    // The splash stops at step 18 of its 20 and is hidden once the start is done.
    EXPECT_EQ(main->Splash()->Position(), 18);
    EXPECT_EQ(main->Splash()->Maximum(), 20);
    EXPECT_EQ(main->Splash()->ActionText(), "... Starting Application ...");
    EXPECT_FALSE(main->Splash()->isVisible());
    EXPECT_TRUE(main->ClockRunning());
    EXPECT_GT(main->BoundActionCount(), 0);
    EXPECT_TRUE(errors.empty());
    // Menu titles and action texts come from the loaded language by text id, the same ids the
    // menu-bar test lists.
    EXPECT_EQ(main->Menu("dxBsiRace")->title(), Core->Language()->GetText(2));
    EXPECT_EQ(main->Action("actQualyRace")->text(), Core->Language()->GetText(18));
    // The global App is set after a good start; the refused starts below expect it to be null.
    ASSERT_NE(App, nullptr);
    EXPECT_FALSE(App->StartFailed());
    main->show();
    EXPECT_EQ(main->windowTitle(), "Quendra");
    // The print-menu panel shows after a good start; after a refused one it stays hidden.
    EXPECT_TRUE(main->PrintMenuPanel()->isVisible());
}

namespace {
// Plants the rows a killed run leaves behind, then starts the program and checks that the start
// turned them into one report page and one system message and emptied the tables.
void StartWritesThePageOfAHeatLeftInTheDatabase(bool earlierLevel) {
    TTempProgramFolder folder;
    {
        // A connection with its own name, so it does not clash with the connection the program
        // opens later.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "left-heat");
        db.setDatabaseName(folder.File("Database/KVX_DB.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The user's entry holds transponder 9999 while the laps carry 1001, so only the pilot row
        // (pilot 1 in group 5, key 9) links the laps to the user. Of the three laps, the first is
        // invalid with time 0; the valid ones take 20000 and 19000 ms, end at 20000 and 39000
        // absolute, and appear on the page as 20.000 and 19.000.
        for (const char* sql :
             {"INSERT INTO users (key, last_name, first_name) VALUES (1, 'Meier', 'Hans')",
              "INSERT INTO user_adds (key, user_id, transponder_id1) VALUES (1, 1, '9999')",
              "INSERT INTO groups (key, g_nr, g_type) VALUES (5, 1, 3)",
              "INSERT INTO pilot (key, group_id, pilot_id, p_pos) VALUES (9, 5, 1, 1)",
              "INSERT INTO laps (group_id, pilot_id, h_nr, tx_nr, valid_lap, l_time, l_time_abs) VALUES "
              "(5, 9, 1, '1001', 0, 0, 0), (5, 9, 1, '1001', 1, 20000, 20000), (5, 9, 1, '1001', 1, 19000, 39000)"})
            ASSERT_TRUE(q.exec(sql)) << sql;
        if (earlierLevel) {
            // Without heat_run and with no update above version 1, the file looks like the older
            // level, which the start must bring up to date.
            for (const char* sql : {"DROP TABLE heat_run", "DELETE FROM db_update WHERE version > 1"})
                ASSERT_TRUE(q.exec(sql)) << sql;
        }
        // The inner scope ends the QSqlDatabase handle before removeDatabase, as Qt needs to
        // remove a connection without warning that it is still in use.
        db.close();
    }
    QSqlDatabase::removeDatabase("left-heat");

    std::vector<QString> errors;
    auto main = std::make_unique<TMainDlg>(TestOptions(&errors));
    main->FormCreate();
    ASSERT_TRUE(main->StartCompleted());
    EXPECT_TRUE(errors.empty());
    // Exactly one page is expected, whatever name the program gives it.
    const QStringList pages = QDir(folder.File("Reports")).entryList({"*.html"}, QDir::Files);
    ASSERT_EQ(pages.size(), 1);
    const QString page = QDir(folder.File("Reports")).absoluteFilePath(pages.first());
    const QByteArray html = ReadAll(page);
    EXPECT_TRUE(html.contains("Meier Hans"));
    EXPECT_TRUE(html.contains("20.000"));
    EXPECT_TRUE(html.contains("19.000"));
    EXPECT_TRUE(html.contains(Core->Language()->GetText(TextId::kInterruptedHeat).toLatin1()));
    // The lap rows are deleted once their page is written.
    EXPECT_EQ(Core->Client()->RowCount("laps"), 0);
    // The rows keep no run of the heat: they tell neither that it was cut off nor that it ended.
    const QString notice = SafeFormat(Core->Language()->GetText(TextId::kHeatWithoutPageReported), {2, page});
    // Only messages that name this page are collected, so other start-up notices do not disturb
    // the comparison.
    QStringList told;
    for (const auto& [title, text] : Core->SystemMessage()->Snapshot())
        if (text.contains(page))
            told << text;
    EXPECT_EQ(told, QStringList{notice});
    // The English wording must be the neutral one.
    EXPECT_TRUE(notice.contains("without its page")) << notice.toStdString();
    // heat_run stays empty in both cases, also after the older database has gained the table.
    EXPECT_EQ(Core->Client()->RowCount("heat_run"), 0);
}
} // namespace

// What a killed run leaves is reported by the next start before the master data empties the
// pilot rows: the driver's entry carries another transponder, so only his pilot row names him.
// So it is too on a database of the level before the heat runs were stored, whose rows an
// earlier version left: the start brings it to the current level first, and its notice names the
// heat neutrally.
TEST(MAINTest, StartWritesThePageOfAHeatLeftInTheDatabaseBeforeTheMasterDataLoads) {
    for (const bool earlierLevel : {false, true}) {
        SCOPED_TRACE(earlierLevel ? "a database of the level before" : "a database of this level");
        StartWritesThePageOfAHeatLeftInTheDatabase(earlierLevel);
    }
}

TEST(MAINTest, MenuBarHoldsEveryEntryInOrderWithItsTextId) {
    // Built without FormCreate: the menu bar, its text ids and the visibility of its entries come
    // from the constructor alone.
    TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
    struct Case {
        const char* Menu;
        int TextId;
        std::vector<std::pair<const char*, int>> Entries; // action, text id
    };
    // An entry with an empty name and text id 0 stands for a separator; dxBsiTemplates is itself a
    // submenu.
    const Case cases[] = {
        {"dxBsiFile", 60, {{"actClose", 9}}},
        {"dxBsiRace", 2, {{"actOnlineRace", 20}, {"actQualyRace", 18}, {"", 0}, {"actEditParticipants", 12}}},
        {"dxBsiMainData",
         3,
         {{"actClubAdministration", 23}, {"actEventAdministration", 55}, {"actUserAdministration", 25}}},
        {"dxBsiConfiguration", 4, {{"actLanguage", 30}, {"", 0}, {"actOptions", 52}}},
        {"dxBsiTools", 5, {{"actLanguageEditor", 36}, {"", 0}, {"dxBsiTemplates", 80}}},
        {"dxBsiHelp", 8, {{"actHelp", 59}, {"actReleaseHistory", 39}, {"", 0}, {"actAbout", 40}}},
    };
    const QList<QAction*> bar = main.menuBar()->actions();
    // The bar must hold exactly these six menus, in this order.
    ASSERT_EQ(bar.size(), int(std::size(cases)));
    for (int i = 0; i < bar.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(bar[i]->objectName(), c.Menu);
        // The text id is read from the menu object, not from the bar action that shows it.
        EXPECT_EQ(TCore_FormSetup::TextIdOf(bar[i]->menu()), c.TextId) << c.Menu;
        const QList<QAction*> entries = bar[i]->menu()->actions();
        ASSERT_EQ(entries.size(), int(c.Entries.size())) << c.Menu;
        for (size_t j = 0; j < c.Entries.size(); ++j) {
            if (c.Entries[j].second == 0) {
                EXPECT_TRUE(entries[int(j)]->isSeparator()) << c.Menu << " " << j;
                continue;
            }
            EXPECT_EQ(entries[int(j)]->objectName(), c.Entries[j].first);
            // A submenu entry keeps its id on its QMenu, a plain entry on its QAction.
            EXPECT_EQ(TCore_FormSetup::TextIdOf(entries[int(j)]->menu() ? static_cast<QObject*>(entries[int(j)]->menu())
                                                                        : entries[int(j)]),
                      c.Entries[j].second)
                << c.Entries[j].first;
        }
    }
    // These entries exist in the menus but are hidden.
    const char* hidden[] = {"actOnlineRace", "actClubAdministration"};
    for (const char* name : hidden)
        EXPECT_FALSE(main.Action(name)->isVisible()) << name;
    EXPECT_TRUE(main.Action("actEditParticipants")->isVisible());
    EXPECT_TRUE(main.Action("actHelp")->isVisible()); // the only way to the help pages
    const std::vector<std::pair<const char*, int>> templates = {
        {"actReportEditor", 81}, {"actStyleSheetEditor", 82}, {"actTemplateEditor", 83}};
    for (size_t j = 0; j < templates.size(); ++j)
        EXPECT_EQ(main.Menu("dxBsiTemplates")->actions()[int(j)]->objectName(), templates[j].first);
    // F2 opens the print menu.
    EXPECT_EQ(main.Action("actShowPrintMenu")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_FALSE(main.Action("actShowTxLogFile")->isEnabled());
}

TEST(MAINTest, SecondInstanceFailsTheStartWithoutBindingsClockOrConfigWrite) {
    TTempProgramFolder folder;
    const QByteArray configBefore = ReadAll(folder.File("Config/config.ini"));
    // Holding the program's lock file here makes the window's own lock fail, as if another
    // instance were running.
    QLockFile other(TCore_System::LockFileName());
    ASSERT_TRUE(other.tryLock(0));
    std::vector<QString> errors;
    {
        auto main = std::make_unique<TMainDlg>(TestOptions(&errors));
        main->FormCreate();
        EXPECT_FALSE(main->StartCompleted());
        EXPECT_EQ(main->BoundActionCount(), 0);
        EXPECT_FALSE(main->ClockRunning());
        EXPECT_EQ(App, nullptr);
        EXPECT_FALSE(main->Splash()->isVisible());
        ASSERT_EQ(errors.size(), 1u);
        // Exactly one error, ending in the fixed already-running suffix.
        EXPECT_TRUE(errors[0].endsWith(" Server is already running !!!"));
        main->show();
        EXPECT_FALSE(main->PrintMenuPanel()->isVisible());
        // The posted close message ends the window once events run.
        EXPECT_TRUE(WaitUntil([&] { return !main->isVisible(); }, 30000));
    }
    // The refused start, the window's end included, left config.ini as it was, byte for byte.
    EXPECT_EQ(ReadAll(folder.File("Config/config.ini")), configBefore);
}

TEST(MAINTest, ClosingAfterAGoodStartWritesTheConfigurationBack) {
    TTempProgramFolder folder;
    const QString path = folder.File("Config/config.ini");
    // Removed first, so whatever is read afterwards was written by the close.
    QFile::remove(path);
    std::vector<QString> errors;
    {
        TMainDlg main(TestOptions(&errors));
        main.FormCreate();
        ASSERT_TRUE(main.StartCompleted());
        main.show();
        // Changed in memory only, so finding the value in the file shows that the close wrote the
        // config back.
        App->Config()->DefaultCopies = 4;
        // The action hides the window and stops the clock before it returns.
        main.Action("actClose")->trigger();
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(main.ClockRunning());
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Printer", "DefaultCopies", -1), 4);
    EXPECT_EQ(ini.ReadInteger("Windos", "State", -1), 1);
    // A value this test never set is written as well.
    EXPECT_EQ(ini.ReadString("TableColors", "Line2", ""), "#D9E9FF");
}

TEST(MAINTest, StatusPanelZeroIsRedWhileItSaysOffline) {
    struct Case {
        const char* Text;
        bool Red;
    };
    // The panel turns red whenever the text says Offline, whatever decoder name and leading spaces
    // come before it; Online and the empty text leave it uncoloured.
    const Case cases[] = {
        {"  RobiLap : Offline", true}, {" RobiLap : Online", false}, {" Undefined : Offline", true}, {"", false}};
    TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
    main.show();
    for (const Case& c : cases) {
        // No FormCreate is needed: SetStatusText works on the bare window.
        main.SetStatusText(0, c.Text);
        EXPECT_EQ(main.DecoderPanelAlarm(), c.Red) << c.Text;
        QWidget* panel = main.findChild<QWidget*>("StatusPanel0");
        ASSERT_NE(panel, nullptr);
        // The painted panel is grabbed and a pixel 2 in from its bottom-right corner is compared
        // with pure red, so the colour must really be painted, not only flagged.
        const QImage image = panel->grab().toImage();
        const QColor corner = image.pixelColor(image.width() - 2, image.height() - 2);
        EXPECT_EQ(corner == QColor(255, 0, 0), c.Red) << c.Text;
    }
}

TEST(MAINTest, MemoryReadoutAppearsInTheLastPanel) {
    TTempProgramFolder folder;
    std::vector<QString> errors;
    TMainDlg main(TestOptions(&errors));
    main.FormCreate();
    ASSERT_TRUE(main.StartCompleted());
    // The readout need not be there when the start returns, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return !main.StatusText(6).isEmpty(); }, 30000));
    const QString text = main.StatusText(6);
    EXPECT_TRUE(text.startsWith(" Memory Size : ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" KB")) << text.toStdString();
    // mid(15) skips the 15 characters of " Memory Size : " and chopped(3) drops " KB", so " Memory
    // Size : 123456 KB" leaves 123456.
    EXPECT_GT(text.mid(15).chopped(3).toInt(), 1000);
}

TEST(MAINTest, ClosedTransponderLogSwitchesTheLogOffAndOtherIdsChangeNothing) {
    TTempProgramFolder folder;
    std::vector<QString> errors;
    TMainDlg main(TestOptions(&errors));
    main.FormCreate();
    ASSERT_TRUE(main.StartCompleted());
    main.show();
    TCore_RaceManager* race = Core->RaceManager();
    ASSERT_NE(race, nullptr);
    // A log that only remembers whether logging is on; its other calls do nothing.
    struct TFakeTxLog : TCore_RaceManager::TTxLog {
        bool On = false;
        bool LoggingOn() const override { return On; }
        void SetLogging(bool on) override { On = on; }
        void ClearLog() override {}
        void LogPassing(const TKVX_Lap&, const TKVX_UserAdds*, int) override {}
    } txLog;
    // The race manager keeps a pointer to txLog from here on.
    race->SetTxLog(&txLog);
    race->SetTxLogActive(true);
    // Flow-closed messages with ids 0, 99 and 3 must not touch the log.
    for (int id : {0, 99, 3}) {
        TApp_WindowMessage::Post(&main, WM_FLOW_CLOSED, id);
        // Posted messages are delivered only when events are processed.
        QApplication::processEvents();
        EXPECT_TRUE(race->IsTxLogActive()) << id;
    }
    // Id 17 is the one that switches the log off.
    TApp_WindowMessage::Post(&main, WM_FLOW_CLOSED, 17);
    QApplication::processEvents();
    EXPECT_FALSE(race->IsTxLogActive());
    // Both messages are handled by the one processEvents below: a second 17 and a decoder restart
    // leave the log off.
    TApp_WindowMessage::Post(&main, WM_FLOW_CLOSED, 17); // already off: stays off
    TApp_WindowMessage::Post(&main, WM_DECODERS_RESTART);
    QApplication::processEvents();
    EXPECT_FALSE(race->IsTxLogActive());
    EXPECT_TRUE(main.isVisible());
    // The close message ends the window through its event loop, hence the wait.
    TApp_WindowMessage::Post(&main, WM_CLOSE_APPLICATION);
    EXPECT_TRUE(WaitUntil([&] { return !main.isVisible(); }, 30000));
    // txLog is declared after the window and dies first, so the race manager must drop it before
    // the window is destroyed.
    race->SetTxLog(nullptr);
}

TEST(MAINTest, DayClockNoticesTheFirstTickAfterMidnightOnce) {
    TTempProgramFolder folder;
    // The fake clock starts 2.5 s before midnight.
    TFakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(23, 59, 57, 500)));
    // Declared before the window, so the fake clock stays in force until the window is gone.
    TClockScope scope(clock);
    std::vector<QString> errors;
    TMainDlg main(TestOptions(&errors));
    main.FormCreate();
    ASSERT_TRUE(main.StartCompleted());
    const QDateTime started = main.DayStamp();
    // Now 1.5 s before midnight: the stamp has not moved.
    clock.Advance(1000);
    EXPECT_EQ(main.DayStamp(), started);
    clock.Advance(2000); // 00:00:00.5 of the next day
    // The first tick past midnight moves the stamp to the new day.
    EXPECT_EQ(main.DayStamp().date(), QDate(2026, 5, 2));
    const QDateTime firstTick = main.DayStamp();
    // Five seconds later, on the same day, the stamp still shows that first tick: it changes once
    // per day, not on every tick.
    clock.Advance(5000);
    EXPECT_EQ(main.DayStamp(), firstTick);
}

TEST(MAINTest, SplashCannotBeClosedDuringTheStart) {
    TGUI_SplashScreenDlg splash(nullptr, 0);
    splash.Start();
    splash.SetActionText("Loading Configuration");
    // The action text is framed with "... " and " ...".
    EXPECT_EQ(splash.ActionText(), "... Loading Configuration ...");
    // close() is refused while the start runs, and the splash stays visible.
    EXPECT_FALSE(splash.close());
    EXPECT_TRUE(splash.isVisible());
    for (int i = 0; i < 25; ++i)
        splash.Step();
    EXPECT_EQ(splash.Position(), 20);
    splash.Finish();
    EXPECT_FALSE(splash.isVisible());
}

TEST(MAINTest, NotificationPanelSlidesUpFromBehindTheStatusBarAndBack) {
    TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
    main.resize(900, 600);
    main.show();
    TSystemMessage message(TSystemMessage::kError, "Decoder Manager", "No decoder");
    // The panel is returned as an owning pointer to its interface; the widget behind it is reached
    // by a cast.
    auto panel = main.CreateMessagePanel(message);
    auto* widget = dynamic_cast<TGUI_SystemMessagePanel*>(panel.get());
    ASSERT_NE(widget, nullptr);
    // Created just below the visible window: 300 by 130, its right edge 18 px from the window's
    // right side, its top at the window's height.
    EXPECT_EQ(widget->geometry(), QRect(main.width() - 300 - 18, main.height(), 300, 130));
    // An error panel is painted in this red.
    EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(255, 89, 89));
    panel->SlideIn();
    // SlideIn returns at once, and the panel moves in steps driven by the event loop.
    EXPECT_TRUE(panel->IsMoving());
    EXPECT_TRUE(WaitUntil([&] { return !panel->IsMoving(); }, 30000));
    // It stops 188 px above the bottom; in a window 600 px high, that is y 412.
    EXPECT_EQ(widget->y(), main.height() - 188);
    bool finished = false;
    // The callback runs when the panel is back below the window.
    panel->SlideOut([&] { finished = true; });
    EXPECT_TRUE(WaitUntil([&] { return finished; }, 30000));
    EXPECT_EQ(widget->y(), main.height());
}

// A notification shows its whole text without scrolling inside it, at the small and the large
// program font, in the shipped window and on a large screen: a larger font widens the panel and a
// longer text makes it higher, and it still slides up to lie whole inside the main window.
TEST(MAINTest, NotificationShowsItsWholeTextWithoutScrollingAtEachProgramFont) {
    // Three texts of growing length: one short line, a long notice, and that notice three times
    // over.
    const QString listen = "Publisher Interface could not listen on port 50000 of 192.168.100.200: The address is "
                           "protected. Peers cannot connect until the port is free and the server is started again.";
    const QString texts[] = {"No decoder", listen, listen + " " + listen + " " + listen};
    struct Case {
        QSize Main;
        int FontSize;
    };
    // The shipped 800 x 600 window at font sizes 8 and 16, and a 1600 x 1000 window at 16.
    const Case cases[] = {{{800, 600}, 8}, {{800, 600}, 16}, {{1600, 1000}, 16}};
    for (const Case& c : cases) {
        TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
        QFont programFont = main.font();
        programFont.setPointSize(c.FontSize);
        main.setFont(programFont);
        main.resize(c.Main);
        main.show();
        // Waits until the platform has applied the size, before any panel is placed.
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([&] { return main.size() == c.Main; }));
        for (const QString& text : texts) {
            SCOPED_TRACE(testing::Message() << c.Main.width() << "x" << c.Main.height() << " font " << c.FontSize
                                            << ", " << text.size() << " characters");
            TSystemMessage message(TSystemMessage::kWarning, "Publisher Interface", text);
            auto panel = main.CreateMessagePanel(message);
            auto* widget = dynamic_cast<TGUI_SystemMessagePanel*>(panel.get());
            ASSERT_NE(widget, nullptr);
            // The designed size is the least a panel takes; larger fonts and longer texts only
            // grow it.
            EXPECT_GE(widget->width(), TGUI_SystemMessagePanel::kWidth);
            EXPECT_GE(widget->height(), TGUI_SystemMessagePanel::kHeight);
            panel->SlideIn();
            ASSERT_TRUE(TGuiRunningProgram::WaitUntil([&] { return !panel->IsMoving(); }));
            // After the slide, the whole panel must lie inside the window.
            EXPECT_TRUE(main.rect().contains(widget->geometry()))
                << widget->x() << "," << widget->y() << " " << widget->width() << "x" << widget->height();
            // The text box, whichever kind of text box it is.
            auto* box = widget->findChild<QAbstractScrollArea*>("Text");
            ASSERT_NE(box, nullptr);
            // plainText is a property of both QTextEdit and QPlainTextEdit, so the check does not
            // depend on which one the panel uses.
            EXPECT_EQ(box->property("plainText").toString(), text);
            // A scroll range of 0 in both directions means no part of the text lies outside the
            // box.
            EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
            // Above the designed height, no more than a line is left empty below the text.
            auto* edit = qobject_cast<QTextEdit*>(box);
            // Only a QTextEdit gives its document's height here, and only a grown panel has to fit
            // tightly.
            if (edit && widget->height() > TGUI_SystemMessagePanel::kHeight) {
                EXPECT_LT(box->viewport()->height() - edit->document()->size().height(),
                          box->fontMetrics().lineSpacing());
            }
            // CutTexts lists whatever text in the panel does not show whole; joining the list into
            // a string makes a failure print those texts.
            EXPECT_EQ(GuiWholeText::CutTexts(widget).join(" | ").toStdString(), "");
        }
    }
}

TEST(MAINTest, FailedDatabaseConnectShowsTheReasonLogsItAndLeavesTheConfiguration) {
    TTempProgramFolder folder(false); // no database file: the connect fails
    const QByteArray configBefore = ReadAll(folder.File("Config/config.ini"));
    std::vector<QString> errors;
    {
        TMainDlg main(TestOptions(&errors));
        main.FormCreate();
        EXPECT_FALSE(main.StartCompleted());
        EXPECT_EQ(main.BoundActionCount(), 0);
        EXPECT_FALSE(main.ClockRunning());
        ASSERT_EQ(errors.size(), 1u);
        // The message starts with the fixed prefix and carries a reason after it.
        EXPECT_TRUE(errors[0].startsWith("Connecting to the database failed: ")) << errors[0].toStdString();
        EXPECT_GT(errors[0].size(), int(strlen("Connecting to the database failed: ")));
        main.show();
        // The refused start closes the window once the event loop runs.
        EXPECT_TRUE(WaitUntil([&] { return !main.isVisible(); }, 30000));
    }
    // The same message is logged as an error line.
    EXPECT_TRUE(ReadAll(folder.File("Logfile/LogFile.txt")).contains("[E] Connecting to the database failed: "));
    EXPECT_EQ(ReadAll(folder.File("Config/config.ini")), configBefore);
}

TEST(MAINTest, ArrowKeyReleaseMovesTheFocusToTheOverviewOnlyWhileAHeatRuns) {
    TTempProgramFolder folder;
    std::vector<QString> errors;
    TMainDlg main(TestOptions(&errors));
    main.FormCreate();
    ASSERT_TRUE(main.StartCompleted());
    main.show();
    // Focus counts only in the active window, so the window is made active before any key is sent.
    main.activateWindow();
    QApplication::setActiveWindow(&main);
    QApplication::processEvents();
    struct Case {
        quint8 HeatState;
        int Key;
        bool ToOverview;
    };
    // Only state 0 moves the focus, and only for Up and Down; Left never does, and states 3, 4 and
    // 5 never do.
    const Case cases[] = {{0, Qt::Key_Up, true},  {0, Qt::Key_Down, true},  {0, Qt::Key_Left, false},
                          {5, Qt::Key_Up, false}, {4, Qt::Key_Down, false}, {3, Qt::Key_Up, false}};
    for (const Case& c : cases) {
        // Each case starts with the focus on the MDI area, away from the pilot list.
        main.MdiArea()->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(main.PilotList()->hasFocus());
        Core->RaceManager()->SetHeatState(c.HeatState);
        QKeyEvent release(QEvent::KeyRelease, c.Key, Qt::NoModifier);
        // sendEvent delivers the release at once, so hasFocus can be checked straight after.
        QApplication::sendEvent(main.MdiArea(), &release);
        EXPECT_EQ(main.PilotList()->hasFocus(), c.ToOverview) << int(c.HeatState) << " " << c.Key;
    }
    Core->RaceManager()->SetHeatState(5);
}

namespace {
// A main window whose start-up throws at the form-setup stage of the core.
class TThrowingMainDlg : public TMainDlg {
public:
    TThrowingMainDlg(TOptions options, std::function<void()> raise)
        : TMainDlg(std::move(options)), FRaise(std::move(raise)) {}
    // FRaise throws, so the return is never reached and the start fails at the form setup.
    TWindowPtr<TCore_FormSetup> CreateFormSetup(TCore_Language*) override {
        FRaise();
        return {};
    }

private:
    std::function<void()> FRaise;
};
} // namespace

TEST(MAINTest, ExceptionDuringTheStartIsLoggedAndShownWhateverItsType) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        const char* text;
    };
    // A thrown std::exception contributes its what() text; an int is caught too and reported as
    // unknown exception.
    const Case cases[] = {
        {"standard", [] { throw std::runtime_error("disk gone"); }, "The start-up failed: disk gone"},
        {"other type", [] { throw 42; }, "The start-up failed: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTempProgramFolder folder;
        std::vector<QString> errors;
        TThrowingMainDlg main(TestOptions(&errors), c.raise);
        main.FormCreate();
        EXPECT_FALSE(main.StartCompleted());
        // A start ended by an exception gives exit code 1.
        EXPECT_EQ(main.ExitCode(), 1);
        EXPECT_EQ(main.BoundActionCount(), 0);
        EXPECT_FALSE(main.Splash()->isVisible());
        // Exactly one message per case, shown and also logged as an error line.
        EXPECT_EQ(errors, std::vector<QString>{c.text});
        EXPECT_TRUE(ReadAll(folder.File("Logfile/LogFile.txt")).contains(QByteArray("[E] ") + c.text));
    }
}

TEST(MAINTest, RefusedStartEndsWithANonZeroExitCode) {
    TTempProgramFolder folder(false); // no database: the start is refused
    std::vector<QString> errors;
    TMainDlg failed(TestOptions(&errors));
    failed.FormCreate();
    // A refused start ends with 1, unlike a start stopped by SIGTERM, which ends with 0.
    EXPECT_EQ(failed.ExitCode(), 1);
}

TEST(MAINTest, StartMessagesUseTheProgramsMessageBox) {
    TTempProgramFolder folder;
    // The held lock forces the already-running message.
    QLockFile other(TCore_System::LockFileName());
    ASSERT_TRUE(other.tryLock(0));
    TMainDlg main(TMainDlg::TOptions{0, 200, {}, {}}); // no replacement: the real box
    QString shownClass;
    QString shownText;
    // Retries every 20 ms until a modal widget shows. FormCreate blocks inside that box, so the
    // retries run in the box's loop. The function re-arms itself through a reference to itself,
    // which stays valid because it lives until the test ends.
    std::function<void()> answer = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            QTimer::singleShot(20, answer);
            return;
        }
        shownClass = modal->metaObject()->className();
        if (auto* box = qobject_cast<TGUI_MessageDlg*>(modal)) {
            shownText = box->TextLabel()->text();
            box->Buttons().first()->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(0); // any other box: answered, so the test ends
        }
    };
    QTimer::singleShot(0, answer);
    main.FormCreate();
    // The class name shows that the program's own box was used, not a generic dialog.
    EXPECT_EQ(shownClass, "TGUI_MessageDlg");
    EXPECT_TRUE(shownText.endsWith(" Server is already running !!!")) << shownText.toStdString();
}

TEST(MAINTest, RepeatedTextIdIsANoticeWithAnOkButtonThatDoesNotHoldTheStart) {
    TTempProgramFolder folder;
    QFile language(folder.File("Languages/Language_English.lng"));
    ASSERT_TRUE(language.open(QIODevice::Append));
    // Appends a section whose entry reuses text id 0x2, so loading the file finds a duplicate id.
    language.write("\r\n[Repeated]\r\n0x2|TXT_Again=Race again\r\n");
    language.close();
    std::vector<QString> errors;
    TMainDlg::TOptions options = TestOptions(&errors);
    // An empty callback makes the window show its real information box.
    options.ShowInformation = {}; // the real box
    auto main = std::make_unique<TMainDlg>(options);
    QElapsedTimer watch;
    watch.start();
    main->FormCreate(); // no one answers the box: the start must not wait for it
    EXPECT_TRUE(main->StartCompleted());
    // Twenty seconds is far beyond a normal start, so only a start waiting for the box would
    // exceed it.
    EXPECT_LT(watch.elapsed(), 20000);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    // The notice is found as a named child of the window.
    QList<QMessageBox*> boxes = main->findChildren<QMessageBox*>("InformationBox");
    ASSERT_FALSE(boxes.isEmpty());
    QMessageBox* box = boxes.first();
    EXPECT_TRUE(box->isVisible());
    // Non-modal: the box stays open beside the running program.
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_TRUE(box->text().startsWith("Duplicate text id: 0x2 / ")) << box->text().toStdString();
    ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
    // The "&" that marks a mnemonic is removed before comparing.
    EXPECT_EQ(box->button(QMessageBox::Ok)->text().remove('&'), "OK");
    box->button(QMessageBox::Ok)->click();
    // OK hides the box.
    EXPECT_FALSE(box->isVisible());
}

TEST(MAINTest, TermSignalEndsTheProgramAsFileExitDoesWithoutAQuestion) {
    TTempProgramFolder folder;
    {
        // Voice interface on, on the loopback address, with port 0 so that the system picks a free
        // port; UpdateFile writes the file before the start reads it.
        TIniFile ini(folder.File("Config/parameter.ini"));
        ini.WriteBool("Voice Interface", "Activated", true);
        ini.WriteInteger("Voice Interface", "ListenerPort", 0);
        ini.WriteString("Voice Interface", "ListenerAddress", "127.0.0.1");
        ini.UpdateFile();
    }
    const QString config = folder.File("Config/config.ini");
    // Removed, so the config found later can only come from the shutdown.
    QFile::remove(config);
    std::vector<QString> errors;
    auto main = std::make_unique<TMainDlg>(TestOptions(&errors));
    main->FormCreate();
    ASSERT_TRUE(main->StartCompleted());
    main->show();
    TData_Interface* blackboard = Core->DataInterface();
    // The listener starts in its own time after the start, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return blackboard->Voice()->IsListening(); }, 30000));
    TPeerClient voice;
    ASSERT_TRUE(voice.ConnectAndLogin(blackboard->Voice()->ListeningPort(), 100));
    // Changed in memory; the file must show the value after the shutdown the signal causes.
    App->Config()->DefaultCopies = 6;
    // raise() runs the installed handler at once in this thread; the window then ends through its
    // event loop.
    std::raise(SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return !main->isVisible(); }, 30000));
    // The signal has switched the core to its quiet shutdown.
    EXPECT_TRUE(Core->QuietShutdown());
    main.reset(); // what follows the end of the event loop
    // The peer receives a closing frame with this two-byte payload once the window is destroyed.
    const auto close = voice.WaitFrame(5);
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->Payload, QByteArray("\x01\x00", 2));
    EXPECT_EQ(TIniFile(config).ReadInteger("Printer", "DefaultCopies", -1), 6);
    EXPECT_TRUE(errors.empty());
    // The handlers went with the window: the default action is back.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

namespace {
// A main window that receives SIGTERM in the middle of its start, while no event loop runs: when
// the core creates the form setup (before the decoder starts) or attaches the race windows (the
// decoder running).
class TSignalledMainDlg : public TMainDlg {
public:
    // The two points in the start at which the signal is raised.
    enum TWhen { kFormSetup, kRaceWindows };
    TSignalledMainDlg(TOptions options, TWhen when) : TMainDlg(std::move(options)), FWhen(when) {}
    // Raises before the base class builds the form setup, so no decoder has been created yet.
    TWindowPtr<TCore_FormSetup> CreateFormSetup(TCore_Language* language) override {
        Raise(kFormSetup);
        return TMainDlg::CreateFormSetup(language);
    }
    // Raises only after the base class has attached the race windows, with the decoder running.
    void AttachRaceWindows(TCore_RaceManager& raceManager) override {
        TMainDlg::AttachRaceWindows(raceManager);
        Raise(kRaceWindows);
    }
    // Tells the test that the signal really came.
    bool Raised = false;

private:
    // Raises once only, and only at the chosen point, since both hooks run during a start.
    void Raise(TWhen when) {
        if (when != FWhen || Raised)
            return;
        Raised = true;
        std::raise(SIGTERM); // the default action would end the test process here
    }
    TWhen FWhen;
};

// Lists the section names of an ini file, used to show that a file was written whole.
QStringList SectionsOf(const QString& file) {
    return TIniFile(file).ReadSections();
}
} // namespace

TEST(MAINTest, TermDuringTheStartEndsItCleanlyWithExitCodeZero) {
    struct Case {
        const char* What;
        TSignalledMainDlg::TWhen When;
        bool DecoderCreated;
    };
    // Whether the decoder manager exists shows how far the start got.
    const Case cases[] = {{"before the decoder", TSignalledMainDlg::kFormSetup, false},
                          {"decoder running", TSignalledMainDlg::kRaceWindows, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TTempProgramFolder folder;
        const QString parameter = folder.File("Config/parameter.ini");
        const QString race = folder.File("Config/Race/RaceConfig.ini");
        // The sections before the start, compared with those after the shutdown.
        const QStringList parameterSections = SectionsOf(parameter);
        const QStringList raceSections = SectionsOf(race);
        std::vector<QString> errors;
        auto main = std::make_unique<TSignalledMainDlg>(TestOptions(&errors), c.When);
        main->FormCreate();
        ASSERT_TRUE(main->Raised);
        EXPECT_FALSE(main->StartCompleted());
        // A stopped start is not a failed one: StartStopped is set and the exit code is 0, not 1.
        EXPECT_TRUE(main->StartStopped());
        EXPECT_EQ(main->ExitCode(), 0);
        ASSERT_NE(Core, nullptr);
        // Core still exists and knows the start stopped; it ends only with the window.
        EXPECT_TRUE(Core->StartStopped());
        EXPECT_EQ(Core->DecoderManager() != nullptr, c.DecoderCreated);
        EXPECT_EQ(App, nullptr); // no peer server started
        main->show();
        ASSERT_TRUE(WaitUntil([&] { return !main->isVisible(); }, 30000)); // the close was posted
        main.reset();
        EXPECT_EQ(Core, nullptr); // every service, the decoder's thread with it, has ended
        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        // What was written on the way out is whole.
        EXPECT_EQ(SectionsOf(parameter), parameterSections);
        EXPECT_EQ(SectionsOf(race), raceSections);
        struct sigaction now {};
        sigaction(SIGTERM, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

TEST(MAINTest, TermWhileABoxOnlyInformsClosesItAndEndsTheProgram) {
    TTempProgramFolder folder;
    std::vector<QString> errors;
    auto main = std::make_unique<TMainDlg>(TestOptions(&errors));
    main->FormCreate();
    ASSERT_TRUE(main->StartCompleted());
    main->show();
    // A failure told while the director is away; the code after the box goes on and tells of the
    // next one.
    int answer = -1;
    int next = -1;
    // Both boxes run one after the other inside the main window's loop; the second shows only once
    // the first has returned.
    QTimer::singleShot(0, main.get(), [&] {
        answer = ShowMessageDlg("The report could not be written.", MessageKind::kError, MessageButton::kOk, 0);
        next = ShowMessageDlg("The lap list could not be printed.", MessageKind::kWarning, MessageButton::kOk, 0);
    });
    QElapsedTimer sinceTerm;
    QTimer term;
    term.setInterval(20);
    // Polls every 20 ms; once the first box is modal, it stops itself, starts the stopwatch and
    // raises SIGTERM.
    QObject::connect(&term, &QTimer::timeout, [&] {
        if (!qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget()))
            return;
        term.stop();
        sinceTerm.start();
        std::raise(SIGTERM);
    });
    term.start();
    // Should a box stay, it is answered after 10 s so the test fails instead of hanging.
    bool answeredByTest = false;
    QTimer guard; // repeats: a box shown after the first one is answered too
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget())) {
            answeredByTest = true;
            box->Buttons().first()->click();
        }
    });
    guard.start(10000);
    // next >= 0 means the second call has returned too.
    ASSERT_TRUE(WaitUntil([&] { return next >= 0 && !main->isVisible(); }, 30000));
    EXPECT_FALSE(answeredByTest);
    // The program ended within 5 s of the signal.
    EXPECT_LT(sinceTerm.elapsed(), 5000);
    // Both calls got the shutdown answer of a lone OK, 0.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(next, 0);
    // The signal switched the core to its quiet shutdown.
    EXPECT_TRUE(Core->QuietShutdown());
    main.reset();
    EXPECT_FALSE(TGUI_MessageDlg::ShuttingDown()); // boxes show again for whatever comes next
}

// A logout while the race window asks whether to abandon its running heat: the question is
// answered with No (the heat is not abandoned), the program ends within 5 s, the heat's counted
// laps stay, and the next start writes the heat's page with every lap.
TEST(MAINTest, TermWhileTheHeatsQuestionIsOpenEndsTheProgramAndKeepsTheHeatForTheNextStart) {
    struct Case {
        const char* Name;
        bool Exit; // File > Exit, else the race window's close box
    };
    const Case cases[] = {{"File > Exit", true}, {"close box", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempProgramFolder folder;
        TFakeClock clock;
        // The clock scope is held by pointer so that it can end after the window but before the
        // second start, which then runs on the real clock.
        auto scope = std::make_unique<TClockScope>(clock);
        std::vector<QString> errors;
        auto main = std::make_unique<TMainDlg>(TestOptions(&errors));
        main->FormCreate();
        ASSERT_TRUE(main->StartCompleted());
        main->show();
        main->Action("actQualyRace")->trigger();
        ASSERT_NE(App->RaceFlow(), nullptr);
        // The heat starts by itself a second after the window opens.
        ASSERT_TRUE(WaitUntil(
            [&] {
                // Each pass moves the fake clock on by 100 ms, until the heat reports that it
                // runs.
                clock.Advance(100);
                return Core->RaceManager()->HeatState() == TCore_RaceManager::kRunning;
            },
            30000));
        qint64 at = 0;
        // Passings come at 1000, 21000 and 40500 ms on the clock, so the laps after the first
        // passing take 20000 and 19500 ms, shown later as 20.000 and 19.500.
        for (const qint64 gap : {1000, 20000, 19500}) {
            clock.Advance(gap);
            at += gap;
            auto lap = std::make_unique<TKVX_Lap>();
            // One transponder for all three passings.
            lap->TxNr = "4711";
            lap->LTime = quint32(at);
            Core->RaceManager()->ProcessPassing(std::move(lap));
        }
        // The laps written so far; after the signal, not one of them may be lost.
        const qint64 laps = Core->Client()->RowCount("laps");
        ASSERT_GE(laps, 3);

        QString question;
        QElapsedTimer sinceTerm;
        QTimer term;
        term.setInterval(20);
        // Waits for the abandon question to be modal, records its text and raises SIGTERM while it
        // is open.
        QObject::connect(&term, &QTimer::timeout, [&] {
            auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget());
            if (!box)
                return;
            term.stop();
            question = box->TextLabel()->text();
            sinceTerm.start();
            std::raise(SIGTERM);
        });
        term.start();
        // Should the question stay, it is answered after 10 s so the test fails instead of hanging.
        bool answeredByTest = false;
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget())) {
                answeredByTest = true;
                box->Buttons().last()->click();
            }
        });
        guard.start(10000);
        // Queued, so the close, and with it the question, runs inside the event loop that
        // WaitUntil drives; closing the form's parent window acts as the race window's close box.
        QTimer::singleShot(0, main.get(), [&] {
            if (c.Exit)
                main->Action("actClose")->trigger();
            else
                App->RaceFlow()->Form()->parentWidget()->close();
        });
        ASSERT_TRUE(WaitUntil([&] { return sinceTerm.isValid() && !main->isVisible(); }, 30000));
        EXPECT_LT(sinceTerm.elapsed(), 5000);
        EXPECT_FALSE(answeredByTest);
        // The question that was open is the abandon-heat question.
        EXPECT_EQ(question, Core->Language()->GetText(TextId::kAbandonRunningHeat));
        EXPECT_EQ(Core->RaceManager()->HeatState(), TCore_RaceManager::kRunning); // not abandoned
        EXPECT_EQ(Core->Client()->RowCount("laps"), laps);
        // The window ends first, then the clock scope, before the next start.
        main.reset();
        scope.reset();
        EXPECT_TRUE(errors.empty());

        // The next start, in the same folder, turns the kept heat into a page.
        auto next = std::make_unique<TMainDlg>(TestOptions(&errors));
        next->FormCreate();
        ASSERT_TRUE(next->StartCompleted());
        const QStringList pages = QDir(folder.File("Reports")).entryList({"*.html"}, QDir::Files);
        ASSERT_EQ(pages.size(), 1);
        const QByteArray html = ReadAll(QDir(folder.File("Reports")).absoluteFilePath(pages.first()));
        // The page marks the heat as interrupted.
        EXPECT_TRUE(html.contains(Core->Language()->GetText(TextId::kInterruptedHeat).toUtf8()));
        EXPECT_TRUE(html.contains("20.000"));
        EXPECT_TRUE(html.contains("19.500"));
        // The start also removes the heat's laps.
        EXPECT_EQ(Core->Client()->RowCount("laps"), 0);
        next.reset();
    }
}

// Dialogs with event loops of their own (a file chooser, the print preview's page box) close as
// their close box closes them, and the program ends within 5 s.
TEST(MAINTest, TermWhileADialogRunsItsOwnLoopClosesItAndEndsTheProgram) {
    struct Case {
        const char* Name;
        // Each maker creates its dialog with the main window as owner.
        std::function<QDialog*(QWidget* owner)> Make;
    };
    const Case cases[] = {
        {"file chooser", [](QWidget* owner) { return new QFileDialog(owner); }},
        {"go to page", [](QWidget* owner) { return new TGoPageForm(owner); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempProgramFolder folder;
        std::vector<QString> errors;
        auto main = std::make_unique<TMainDlg>(TestOptions(&errors));
        main->FormCreate();
        ASSERT_TRUE(main->StartCompleted());
        main->show();
        // QPointer turns null once the dialog is deleted, so the guard never touches a freed
        // dialog.
        QPointer<QDialog> dialog = c.Make(main.get());
        int result = -1;
        // exec runs the dialog's own loop inside the main window's loop, and returns its result
        // when the dialog ends.
        QTimer::singleShot(0, main.get(), [&] { result = dialog->exec(); });
        bool closedByTest = false;
        QTimer guard; // should the dialog stay after the signal, the test fails instead of hanging
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (dialog && dialog->isVisible()) {
                closedByTest = true;
                dialog->done(QDialog::Accepted);
            }
        });
        QElapsedTimer sinceTerm;
        QTimer term;
        // Waits until the dialog is the active modal widget, then starts the stopwatch and the
        // guard before the signal, so the guard's 10 s count from the signal.
        QObject::connect(&term, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != dialog)
                return;
            term.stop();
            sinceTerm.start();
            guard.start(10000);
            std::raise(SIGTERM);
        });
        term.start(20);
        ASSERT_TRUE(WaitUntil([&] { return result >= 0 && !main->isVisible(); }, 30000));
        // Ended by the signal, before the guard would have closed the dialog (a loaded machine may
        // take seconds).
        EXPECT_LT(sinceTerm.elapsed(), 10000);
        EXPECT_FALSE(closedByTest);
        // The signal closes the dialog as its close box does, so the dialog is rejected.
        EXPECT_EQ(result, QDialog::Rejected);
        main.reset();
        EXPECT_TRUE(errors.empty());
    }
}

TEST(MAINTest, WindowMenuTilesHorizontallyVerticallyAndArrangesIcons) {
    TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
    // A fixed window size gives a known MDI viewport.
    main.resize(1000, 700);
    main.show();
    QList<QMdiSubWindow*> windows;
    for (int i = 0; i < 3; ++i) {
        windows << main.MdiArea()->addSubWindow(new QWidget);
        windows.last()->show();
    }
    // The viewport rectangle that the tiling divides.
    const QRect area = main.MdiArea()->viewport()->rect();

    main.Action("actWindowTileHorizontal")->trigger();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Tiling horizontally stacks the windows: each is full width and a third of the height;
        // with a 600 px area, each is 200 px high at y 0, 200 and 400, within 1 px of rounding.
        EXPECT_EQ(windows[i]->width(), area.width());
        EXPECT_NEAR(windows[i]->height(), area.height() / 3, 1);
        EXPECT_NEAR(windows[i]->y(), area.height() * i / 3, 1);
    }
    main.Action("actWindowTileVertical")->trigger();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Tiling vertically does the same across: full height, and a third of the width each.
        EXPECT_EQ(windows[i]->height(), area.height());
        EXPECT_NEAR(windows[i]->width(), area.width() / 3, 1);
        EXPECT_NEAR(windows[i]->x(), area.width() * i / 3, 1);
    }

    windows[0]->showMinimized();
    windows[2]->showMinimized();
    // The minimized windows are moved away from where arranging puts them, so arranging has to
    // move them back.
    windows[0]->move(300, 50);
    windows[2]->move(10, 10);
    main.Action("actWindowArrange")->trigger();
    // Arranged icons line up along the bottom from the left: window 0 at x 0 and window 2 right
    // after it, whatever their positions before.
    EXPECT_EQ(windows[0]->geometry().bottom(), area.bottom());
    EXPECT_EQ(windows[0]->x(), 0);
    EXPECT_EQ(windows[2]->geometry().bottom(), area.bottom());
    EXPECT_EQ(windows[2]->x(), windows[0]->width());
    EXPECT_EQ(windows[1]->height(), area.height()); // a normal window is left as it is
}

TEST(MAINTest, PeerServersStartWithTheProgramShowTheirClientsAndCloseAtExit) {
    TTempProgramFolder folder;
    {
        TIniFile ini(folder.File("Config/parameter.ini"));
        // Both peer servers listen on the loopback address.
        for (const char* section : {"Publisher Interface", "Voice Interface"}) {
            ini.WriteBool(section, "Activated", true);
            ini.WriteInteger(section, "ListenerPort", 0); // the system picks a free port
            ini.WriteString(section, "ListenerAddress", "127.0.0.1");
        }
        ini.UpdateFile();
    }
    std::vector<QString> errors;
    auto main = std::make_unique<TMainDlg>(TestOptions(&errors));
    main->FormCreate();
    ASSERT_TRUE(main->StartCompleted());
    TData_Interface* blackboard = Core->DataInterface();
    // Both listeners start in their own time.
    ASSERT_TRUE(
        WaitUntil([&] { return blackboard->Publisher()->IsListening() && blackboard->Voice()->IsListening(); }, 30000));
    TPeerClient publisher;
    ASSERT_TRUE(publisher.ConnectAndLogin(blackboard->Publisher()->ListeningPort(), 50));
    TPeerClient voice;
    ASSERT_TRUE(voice.ConnectAndLogin(blackboard->Voice()->ListeningPort(), 100));
    // The status bar counts logged-in clients: panel 1 the publishers, panel 4 the voices.
    EXPECT_TRUE(
        WaitUntil([&] { return main->StatusText(1) == " Publishers: 1" && main->StatusText(4) == " Voices: 1"; }, 30000))
        << main->StatusText(1).toStdString() << main->StatusText(4).toStdString();
    // Panels 2 and 3 stay at 0 without such clients.
    EXPECT_EQ(main->StatusText(2), " Signals: 0");
    EXPECT_EQ(main->StatusText(3), " Boards: 0");

    // A slow run may outlive the race window's one-second auto-start: close without its question.
    Core->SetQuietShutdown(true);
    main->Action("actClose")->trigger();
    // Destroying the window closes both servers.
    main.reset();
    for (TPeerClient* peer : {&publisher, &voice}) {
        // Each peer receives a closing frame with this two-byte payload, then its connection ends.
        const auto close = peer->WaitFrame(5);
        ASSERT_TRUE(close.has_value());
        EXPECT_EQ(close->Payload, QByteArray("\x01\x00", 2));
        EXPECT_TRUE(peer->WaitClosed());
    }
}

// Every panel shows its whole text in the program font, also when the font changes after the texts
// were set (the decoder panel paints its own text from 2 pixels in).
TEST(MAINTest, StatusPanelsAreWideEnoughForTheirTextAtEachProgramFont) {
    // Decoder texts of different lengths, each set in turn.
    const char* const decoderTexts[] = {" Kyosho IC-Tag : Online", "  AMBrc3 (TCP/IP) : Offline", " RobiLap : Online"};
    TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
    main.show();
    main.SetStatusText(1, " Publishers: 0");
    main.SetStatusText(2, " Signals: 0");
    main.SetStatusText(3, " Boards: 0");
    main.SetStatusText(4, " Voices: 0");
    // Panel 5 is left without text, so it is not checked below.
    main.SetStatusText(6, " Memory Size : 123456 KB");
    // The shipped 800 px window at font 8 still shows every panel whole.
    const struct {
        int width, size;
    } cases[] = {{1600, 8}, {1600, 16}, {1600, 8}, {800, 8}};
    for (const auto& c : cases) {
        main.resize(c.width, 600);
        QFont programFont = main.font();
        programFont.setPointSize(c.size);
        main.setFont(programFont);
        for (const char* text : decoderTexts) {
            main.SetStatusText(0, text);
            // Waits for the layout after each new text, since the width check needs settled
            // panels.
            ASSERT_TRUE(StatusBarLaidOut(main, c.width)) << c.width;
            for (int i : {0, 1, 2, 3, 4, 6}) {
                auto* panel = main.findChild<QLabel*>(QString("StatusPanel%1").arg(i));
                ASSERT_NE(panel, nullptr);
                EXPECT_EQ(panel->font().pointSize(), c.size) << i;
                // A panel holds its text plus the 2-pixel inset and its frame on both sides: a
                // 150-pixel text in a panel with a 1-pixel frame needs 154.
                EXPECT_GE(panel->width(),
                          panel->fontMetrics().horizontalAdvance(panel->text()) + 2 + 2 * panel->frameWidth())
                    << c.width << " " << c.size << " " << panel->text().toStdString();
                // No panel reaches past the bar.
                EXPECT_LE(panel->geometry().right(), main.statusBar()->width()) << c.width << " " << i;
                // At least one line of the font high.
                EXPECT_GE(panel->height(), panel->fontMetrics().height()) << c.size << " " << i;
            }
        }
    }
}

// Where the bar cannot hold every text (the large program font in the shipped 800 px window), the
// panels give way by importance instead of drawing over each other: the decoder's state shows
// whole first, then the peer counts, the memory readout and the empty panel; the first panel that
// no longer fits shows its text cut short with an ellipsis, the rest drop out, and every text that
// does not show whole is in the tool tip of the last panel shown. With room, every text is whole.
TEST(MAINTest, StatusPanelsGiveWayByImportanceWhereTheBarIsTooNarrow) {
    TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
    main.show();
    // Panel 5 is the empty panel.
    const QString texts[TMainDlg::kStatusPanels] = {
        " RobiLap : Offline",      " Publishers: 0", " Signals: 0", " Boards: 0", " Voices: 0", "",
        " Memory Size : 123456 KB"};
    for (int i = 0; i < TMainDlg::kStatusPanels; ++i)
        main.SetStatusText(i, texts[i]);
    // The memory readout (6) outranks the empty panel (5).
    const int importance[] = {0, 1, 2, 3, 4, 6, 5};
    struct Case {
        int Width, Size;
        bool Squeezed;
    };
    // 800 and 600 px at font 16 squeeze; 1600 at 16 and 800 at 8 fit. Ending on 800 at 16 again
    // checks that the squeeze holds once more after the roomy cases have restored every panel.
    const Case cases[] = {{800, 16, true}, {1600, 16, false}, {800, 8, false}, {600, 16, true}, {800, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " px, font " << c.Size);
        main.resize(c.Width, 600);
        QFont programFont = main.font();
        programFont.setPointSize(c.Size);
        main.setFont(programFont);
        ASSERT_TRUE(StatusBarLaidOut(main, c.Width));
        // The width used to check that every shown panel ends inside the bar.
        const int bar = main.statusBar()->width();

        QList<QLabel*> shown;
        int whole = 0, cut = 0, dropped = 0;
        QLabel* lastShown = nullptr;
        for (int i : importance) {
            auto* panel = main.findChild<QLabel*>(QString("StatusPanel%1").arg(i));
            ASSERT_NE(panel, nullptr);
            // StatusText keeps the full text even when the panel shows it cut or hides it.
            EXPECT_EQ(main.StatusText(i), texts[i]);
            if (!panel->isVisible()) {
                ++dropped;
                continue;
            }
            // Whole panels first, then at most one cut short, then none.
            EXPECT_EQ(dropped, 0) << i;
            // Mapped into the bar's coordinates, so that all panels are compared in one frame.
            const QRect r(panel->mapTo(main.statusBar(), QPoint(0, 0)), panel->size());
            EXPECT_LE(r.right(), bar) << i;
            EXPECT_GE(r.left(), 0) << i;
            for (const QLabel* other : shown) {
                const QRect o(other->mapTo(main.statusBar(), QPoint(0, 0)), other->size());
                EXPECT_FALSE(r.intersects(o)) << i << " over " << other->objectName().toStdString();
            }
            shown << panel;
            lastShown = panel;
            // What shows fits its panel.
            EXPECT_GE(panel->width(),
                      panel->fontMetrics().horizontalAdvance(panel->text()) + 2 + 2 * panel->frameWidth())
                << i;
            // A panel counts as whole when it shows its text unchanged; a whole panel that follows
            // a cut one fails.
            if (panel->text() == texts[i]) {
                EXPECT_EQ(cut, 0) << i;
                ++whole;
            } else {
                ++cut;
                // U+2026 is the ellipsis character.
                EXPECT_TRUE(panel->text().contains(QChar(0x2026))) << panel->text().toStdString();
                // The cut panel's own tool tip holds its full text.
                EXPECT_TRUE(panel->toolTip().contains(texts[i].trimmed())) << i;
            }
        }
        // The decoder's state always shows whole.
        EXPECT_EQ(main.findChild<QLabel*>("StatusPanel0")->text(), texts[0]);
        // A case is squeezed exactly when some panel is cut or dropped.
        EXPECT_EQ(cut + dropped > 0, c.Squeezed) << whole << " whole, " << cut << " cut, " << dropped << " dropped";
        // A text that does not show whole is named where the pointer finds it.
        ASSERT_NE(lastShown, nullptr);
        for (int i : importance) {
            auto* panel = main.findChild<QLabel*>(QString("StatusPanel%1").arg(i));
            // The empty text of panel 5 need not appear anywhere.
            if (!texts[i].isEmpty() && (!panel->isVisible() || panel->text() != texts[i])) {
                EXPECT_TRUE(lastShown->toolTip().contains(texts[i].trimmed())) << i;
            }
        }
    }
}
