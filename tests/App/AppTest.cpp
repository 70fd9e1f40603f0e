/*
 * Tests the application object and the running program. Uncaught exceptions are logged with the
 * sender's class, both through TApp and through TGUI_Application::Guarded, with or without a core
 * log. A start that failed never writes the configuration. The administration windows open once
 * from their menu entries, and a window closed while its modal message is up keeps its controller
 * until the answer. Transponder numbers stored by the race window reach the open person window,
 * and questions that delete data keep the data on Enter as on Escape. Most tests start a full
 * program in a temporary folder and drive modal dialogs from timers that fire inside the dialog's
 * wait.
 */
#include "App.h"
#include "GUI_Application.h"
#include "MessageCatcher.h"

#include "App_Config.h"
#include "App_LanguageList.h"

#include "Core.h"
#include "Core_LogManager.h"
#include "Core_Logfile.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "FlashFiler_DataModule.h"
#include "Flow_EventAdministration.h"
#include "Flow_Language.h"
#include "Flow_Participants.h"
#include "Flow_QualyRace.h"
#include "Flow_StyleSheetEditor.h"
#include "Flow_TemplateEditor.h"
#include "Flow_UserAdministration.h"
#include "GUI_Dialog.h"
#include "GUI_EventAdministration.h"
#include "GUI_Fonts.h"
#include "GUI_Participants.h"
#include "GUI_RaceDlg.h"
#include "GUI_RaceGridModel.h"
#include "GUI_StyleSheetEditor.h"
#include "GUI_TXSettingsDlg.h"
#include "GUI_TemplateEditor.h"
#include "GUI_UserAdministration.h"
#include "GuiRunningProgram.h"
#include "KVX_Lap.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "MAIN.h"
#include "Report_Configuration.h"
#include "RobiLapSimulator.h"
#include "TempProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(AppTest, UncaughtExceptionIsLoggedWithTheSendersClass) {
    TTempProgramFolder folder(false);
    TCore core;
    core.SetLogManager(std::make_unique<TCore_LogManager>());
    TApp app(nullptr, nullptr);
    // Constructing a TApp points the global App at it.
    EXPECT_EQ(App, &app);
    QListWidget sender;
    // The third argument is printed as the address in eight upper-case hex digits, so 0x4a3f10
    // appears as 0x004A3F10.
    app.ApplicationException(&sender, "List index out of bounds", 0x4a3f10);
    // With no sender, the class name is left empty and the address prints as 0x00000000.
    app.ApplicationException(nullptr, "no sender");
    QFile log(folder.File("Logfile/LogFile.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each line ends in "\r\n", so splitting on '\n' leaves the '\r' that the expected texts end
    // with.
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" [I] Global Exception Handler: List index out of bounds (by class QListWidget at "
                                  "address 0x004A3F10)\r"))
        << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith(" [I] Global Exception Handler: no sender (by class  at address 0x00000000)\r"));
}

TEST(AppTest, FailedStartNeverWritesTheConfiguration) {
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/config.ini");
    // The file is removed first, so if it exists afterwards only Stop() can have written it.
    QFile::remove(path);
    TCore core;
    TApp app(nullptr, nullptr);
    // A TApp that was never started already reports a failed start.
    EXPECT_TRUE(app.StartFailed()); // not started yet
    app.Stop();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(AppTest, ExceptionsOfAnyTypeAreLoggedAlsoWithoutTheApplicationObject) {
    TTempProgramFolder folder(false);
    // No TApp exists in this test, so the handler works without the application object.
    ASSERT_EQ(App, nullptr);
    QListWidget receiver;
    struct Case {
        const char* what;
        std::function<bool()> deliver;
        const char* line;
    };
    // An exception derived from std::exception is logged with its what() text; anything else, here
    // an int, is logged as "unknown exception". The address is always zero on this path.
    const Case cases[] = {
        {"standard", []() -> bool { throw std::runtime_error("bad index"); },
         "Global Exception Handler: bad index (by class QListWidget at address 0x00000000)"},
        {"other type", []() -> bool { throw 42; },
         "Global Exception Handler: unknown exception (by class QListWidget at address 0x00000000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Before the core has a log (and after it is gone) the line goes to the error output.
        QStringList critical;
        {
            // The catcher collects critical messages for as long as it is in scope, so they are
            // read before the block ends.
            TMessageCatcher catcher(QtCriticalMsg);
            // Guarded gives false when the delivery threw.
            EXPECT_FALSE(TGUI_Application::Guarded(&receiver, c.deliver));
            critical = catcher.Messages();
        }
        // Exactly one message is expected: the bare handler line, with no time or level in front.
        EXPECT_EQ(critical, QStringList{c.line});
        {
            TCore core;
            core.SetLogManager(std::make_unique<TCore_LogManager>());
            // With a core and a log manager, the same line goes to the log file with " [I] "
            // before it.
            EXPECT_FALSE(TGUI_Application::Guarded(&receiver, c.deliver));
        }
        QFile log(folder.File("Logfile/LogFile.txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The log file keeps the lines of both cases, so the test checks that the line is
        // contained rather than that the file matches.
        EXPECT_TRUE(log.readAll().contains(QByteArray(" [I] ") + c.line)) << c.line;
    }
    // When the delivery does not throw, Guarded passes its result through.
    EXPECT_TRUE(TGUI_Application::Guarded(&receiver, [] { return true; }));
}

namespace {
// The program started in a fresh program folder, its main window shown and its start checked.
struct TRunningProgram {
    // prepare is handed to TGuiRunningProgram along with the fresh program folder, and the start
    // must have completed.
    explicit TRunningProgram(const std::function<void(TTempProgramFolder&)>& prepare = {})
        : program(prepare), main(program.Main()) {
        EXPECT_TRUE(main.StartCompleted());
    }

    TGuiRunningProgram program;
    // main refers into program and is declared after it, so it is initialised only once program
    // exists.
    TMainDlg& main;
};

QMdiSubWindow* FrameOf(QWidget* form) {
    // This is the MDI frame around a form. It is null for a null form or a form whose parent is
    // not a subwindow.
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

// Types a new person into the open person window and saves him.
void AddPerson(TFlow_UserAdministration* flow, const QString& lastName, const QString& transponder) {
    // NewClick comes first so the typed fields belong to a new person. If the save fails, the
    // assertion returns from this helper only.
    flow->NewClick();
    flow->Form()->edtName->setText(lastName);
    flow->Form()->edtTransponder->setText(transponder);
    ASSERT_TRUE(flow->SaveClick());
}

// The car of the number passes and joins the heat; the race window's "Transponder..." then gives its
// driver the new number (the dialog opens as a window of the main window's area).
testing::AssertionResult PassAndGiveNumberInTheRaceWindow(const QString& txNr, const QString& newNr) {
    auto lap = std::make_unique<TKVX_Lap>();
    lap->TxNr = txNr;
    // The race manager takes ownership of the lap; a lap time of 1000 is enough to count as a
    // passing.
    lap->LTime = 1000;
    Core->RaceManager()->ProcessPassing(std::move(lap));
    TFlow_QualyRace* race = App->RaceFlow();
    // The car's single row in the race table shows that it joined the heat.
    if (!TGuiRunningProgram::WaitUntil([race] { return race->Form()->Model->rowCount() == 1; }))
        return testing::AssertionFailure() << "the car never joined the heat";
    // The row is selected so that EditTransponder acts on this driver.
    race->Form()->cxRaceTable->selectRow(0);
    if (!race->SelectedEntry())
        return testing::AssertionFailure() << "no driver selected";
    bool typed = false;
    // EditTransponder waits while its modal dialog is open, so a 10 ms timer scans all widgets for
    // the visible dialog, types the number and presses OK. The typed flag keeps the timer to a
    // single answer.
    QTimer typist;
    typist.setInterval(10);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* dialog = qobject_cast<TGUI_TXSettingsDlg*>(widget); dialog && dialog->isVisible() && !typed) {
                typed = true;
                dialog->edtTransponder1->setText(newNr);
                dialog->btnOk->click();
                return;
            }
    });
    typist.start();
    race->EditTransponder();
    typist.stop();
    // Success means the dialog was found and answered before EditTransponder returned.
    return typed ? testing::AssertionSuccess() : testing::AssertionFailure() << "the dialog never opened";
}
} // namespace

TEST(AppTest, AdministrationWindowsOpenOnceFromTheirMenuEntriesAndFreshAfterClosing) {
    TRunningProgram program;
    TMainDlg& main = program.main;
    struct Case {
        const char* Action;
        int WindowId;
        std::function<QWidget*()> Form;
    };
    // Each Form lambda gives null once its flow is gone, which is how the loop sees that a window
    // was freed.
    const Case cases[] = {
        {"actUserAdministration", 12,
         [] { return App->UserAdministrationFlow() ? App->UserAdministrationFlow()->Form() : nullptr; }},
        {"actEditParticipants", 5, [] { return App->ParticipantsFlow() ? App->ParticipantsFlow()->Form() : nullptr; }},
        {"actEventAdministration", 34,
         [] { return App->EventAdministrationFlow() ? App->EventAdministrationFlow()->Form() : nullptr; }},
        {"actStyleSheetEditor", 40,
         [] { return App->StyleSheetEditorFlow() ? App->StyleSheetEditorFlow()->Form() : nullptr; }},
        {"actTemplateEditor", 39,
         [] { return App->TemplateEditorFlow() ? App->TemplateEditorFlow()->Form() : nullptr; }},
    };
    for (const Case& c : cases) {
        main.Action(c.Action)->trigger();
        QWidget* first = c.Form();
        ASSERT_NE(first, nullptr) << c.Action;
        ASSERT_NE(FrameOf(first), nullptr) << c.Action;
        EXPECT_TRUE(first->isVisible()) << c.Action;
        const int windows = int(main.MdiArea()->subWindowList().size());
        main.Action(c.Action)->trigger(); // the open window comes to the front, no second one
        EXPECT_EQ(c.Form(), first) << c.Action;
        EXPECT_EQ(int(main.MdiArea()->subWindowList().size()), windows) << c.Action;
        // The window already open becomes the active subwindow.
        EXPECT_EQ(main.MdiArea()->activeSubWindow(), FrameOf(first)) << c.Action;
        FrameOf(first)->close();
        // Freeing the window is deferred, so the test waits up to 30000 ms for the flow to go.
        EXPECT_TRUE(WaitUntil([&] { return c.Form() == nullptr; }, 30000)) << c.Action;
        main.Action(c.Action)->trigger();
        // Triggering the entry again after the close must open the window anew.
        EXPECT_NE(c.Form(), nullptr) << c.Action;
    }
}

TEST(AppTest, ClosingThePersonWindowWhileItsQuestionIsOpenFreesItAfterTheAnswer) {
    TRunningProgram program;
    TMainDlg& main = program.main;
    main.Action("actUserAdministration")->trigger();
    TFlow_UserAdministration* flow = App->UserAdministrationFlow();
    ASSERT_NE(flow, nullptr);
    AddPerson(flow, "Rossi", "1001");
    // This is the number of rows with Rossi saved; after the refused removal it must be unchanged.
    const qint64 users = Core->Client()->RowCount("users");

    bool closedDuringQuestion = false;
    // The 50 ms timer fires inside RemoveClick's question. It closes the person window's frame,
    // lets the close be handled, notes that the flow still exists, and then answers OK.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        FrameOf(App->UserAdministrationFlow()->Form())->close();
        // The close is posted and handled while the question is open: the controller stays.
        QApplication::processEvents();
        closedDuringQuestion = App->UserAdministrationFlow() != nullptr;
        box->ButtonClick(box->Buttons().first()); // OK
    });
    EXPECT_FALSE(flow->RemoveClick()); // the window went away: nothing is removed
    EXPECT_TRUE(closedDuringQuestion);
    EXPECT_TRUE(WaitUntil([] { return App->UserAdministrationFlow() == nullptr; }, 30000));
    // The OK given after the window went away removed no row.
    EXPECT_EQ(Core->Client()->RowCount("users"), users);
}

TEST(AppTest, RemovingAPersonTakesHimOutOfTheOpenParticipantsWindow) {
    // A heat that the race window starts by itself would refuse the removal.
    TRunningProgram program(TGuiRunningProgram::NoRaceWindowAtStart);
    TMainDlg& main = program.main;
    main.Action("actUserAdministration")->trigger();
    TFlow_UserAdministration* persons = App->UserAdministrationFlow();
    AddPerson(persons, "Rossi", "1001");
    AddPerson(persons, "Biaggi", "1002");
    main.Action("actEditParticipants")->trigger();
    TFlow_Participants* participants = App->ParticipantsFlow();
    ASSERT_NE(participants, nullptr);
    // Both saved persons are candidates before the removal.
    ASSERT_EQ(participants->Candidates()->Count(), 2);
    participants->AddPilotsClick();

    // Ask is replaced by a stub so the removal question gets no box; the answer 0 lets RemoveClick
    // go ahead, as its true result shows.
    persons->Ask = [](const QString&, quint8, quint16) { return quint8(0); };
    // Biaggi is the one shown after his save.
    ASSERT_EQ(persons->CurrentUser()->LastName, "Biaggi");
    ASSERT_TRUE(persons->RemoveClick());
    // The open participants window follows the removal in its candidates, its user model and the
    // children of the tree's first item, each dropping to one.
    ASSERT_EQ(participants->Candidates()->Count(), 1);
    EXPECT_EQ(participants->Candidates()->GetItem(0)->User()->LastName, "Rossi");
    EXPECT_EQ(participants->Form()->UserModel->rowCount(), 1);
    EXPECT_EQ(participants->Form()->TreeModel->item(0)->rowCount(), 1);
}

TEST(AppTest, ThePersonWindowShowsTheTransponderTheRaceWindowStoredForTheDriverItShows) {
    TRunningProgram program;
    // The race window must exist with its heat running before the car's passing below.
    ASSERT_TRUE(TGuiRunningProgram::WaitUntil(
        [] { return App->RaceFlow() && Core->RaceManager()->HeatState() == TCore_RaceManager::kRunning; }));
    program.main.Action("actUserAdministration")->trigger();
    TFlow_UserAdministration* persons = App->UserAdministrationFlow();
    ASSERT_NE(persons, nullptr);
    AddPerson(persons, "Rossi", "1001");
    ASSERT_EQ(persons->Form()->edtTransponder->text(), "1001");
    // The entry key selects the user_adds row whose transponder_id1 the stored lambda reads.
    const quint32 entryKey = persons->CurrentEntry()->Key;
    const auto stored = [entryKey] {
        QString number;
        Core->Client()->SelectSql("SELECT transponder_id1 FROM user_adds WHERE key = ?;", {entryKey},
                                  [&](const QSqlRecord& row) { number = row.value(0).toString(); });
        return number;
    };

    // His car passes: he joins the heat under his name, and the race window gives him 8008.
    ASSERT_TRUE(PassAndGiveNumberInTheRaceWindow("1001", "8008"));
    // The race window has written 8008 to the database.
    ASSERT_EQ(stored(), "8008");

    // The person window, open on him all along, shows the stored number, and its Save keeps it.
    EXPECT_EQ(persons->CurrentUser()->LastName, "Rossi");
    EXPECT_EQ(persons->Form()->edtTransponder->text(), "8008");
    persons->Form()->edtPhone->setText("0123");
    ASSERT_TRUE(persons->SaveClick());
    // Saving the person window must not write back the 1001 that it held before.
    EXPECT_EQ(stored(), "8008");
}

// The director types into the person window open on a driver (frequency, DSM, phone) and, before
// saving, the race window gives the driver a new number: the person window shows the stored number
// and keeps everything typed; its Save then stores both.
TEST(AppTest, ThePersonWindowKeepsWhatIsTypedWhenTheRaceWindowStoresTheTransponderOfTheDriverItShows) {
    TRunningProgram program;
    ASSERT_TRUE(TGuiRunningProgram::WaitUntil(
        [] { return App->RaceFlow() && Core->RaceManager()->HeatState() == TCore_RaceManager::kRunning; }));
    program.main.Action("actUserAdministration")->trigger();
    TFlow_UserAdministration* persons = App->UserAdministrationFlow();
    ASSERT_NE(persons, nullptr);
    AddPerson(persons, "Rossi", "1001");
    const quint32 entryKey = persons->CurrentEntry()->Key;
    TGUI_UserAdministrationDlg* form = persons->Form();
    // The frequency is typed as keystrokes into an emptied field, and FrequencyValidate is then
    // called directly, as the field's own handling would do.
    form->edtFrequency->clear();
    QTest::keyClicks(form->edtFrequency, "27.145");
    persons->FrequencyValidate();
    // The DSM box is checked by a mouse click. With it checked, the frequency field is expected to
    // be disabled, which is checked after the race window's update.
    QTest::mouseClick(form->cbDSM, Qt::LeftButton);
    QTest::keyClicks(form->edtPhone, "0123");
    ASSERT_TRUE(form->btnSave->isEnabled());
    ASSERT_TRUE(form->cbDSM->isChecked());

    // His car passes and the race window gives him 8008.
    ASSERT_TRUE(PassAndGiveNumberInTheRaceWindow("1001", "8008"));

    EXPECT_EQ(form->edtTransponder->text(), "8008");
    EXPECT_EQ(form->edtFrequency->text(), "27.145");
    EXPECT_TRUE(form->cbDSM->isChecked());
    // The disabled state that followed the DSM check survives the transponder update.
    EXPECT_FALSE(form->edtFrequency->isEnabled());
    EXPECT_EQ(form->edtPhone->text(), "0123");
    EXPECT_TRUE(form->btnSave->isEnabled());
    ASSERT_TRUE(persons->SaveClick());
    QString number, phone;
    qint64 frequency = -1, active = -1;
    // One query reads the entry's transponder, first and active frequency, and the phone of its
    // person through user_id.
    Core->Client()->SelectSql("SELECT a.transponder_id1, a.frequency_1, a.active_frequency, u.phone FROM user_adds a "
                              "JOIN users u ON u.key = a.user_id WHERE a.key = ?;",
                              {entryKey}, [&](const QSqlRecord& row) {
                                  number = row.value(0).toString();
                                  frequency = row.value(1).toLongLong();
                                  active = row.value(2).toLongLong();
                                  phone = row.value(3).toString();
                              });
    EXPECT_EQ(number, "8008");
    // The typed "27.145" is stored as the integer 27145.
    EXPECT_EQ(frequency, 27145);
    EXPECT_EQ(active, 5);
    EXPECT_EQ(phone, "0123");
}

TEST(AppTest, ClubTransponderEntryShowsTheSettingByItsCheckMark) {
    TRunningProgram program;
    TMainDlg& main = program.main;
    QAction* entry = main.Action("actClubTransponderEnabled");
    EXPECT_TRUE(entry->isCheckable());
    // The test starts from whatever setting the configuration holds, so it works in either state.
    // Triggering the entry flips both the setting and the check mark.
    const bool first = Core->RaceConfig()->ClubTxEnabled;
    EXPECT_EQ(entry->isChecked(), first);
    entry->trigger();
    EXPECT_EQ(Core->RaceConfig()->ClubTxEnabled, !first);
    EXPECT_EQ(entry->isChecked(), !first);
}

TEST(AppTest, ClosingTheEventDataWhileItsErrorIsOpenFreesItAfterTheAnswer) {
    TRunningProgram program;
    TMainDlg& main = program.main;
    main.Action("actEventAdministration")->trigger();
    TFlow_EventAdministration* flow = App->EventAdministrationFlow();
    ASSERT_NE(flow, nullptr);
    // A folder in the place of the race configuration: Ok cannot write it.
    const QString file = Core->RaceConfig()->FileName();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));

    bool keptDuringError = false;
    // This follows the same pattern as the person window: close the frame during the modal box,
    // process events, note that the controller is kept, then answer.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        FrameOf(App->EventAdministrationFlow()->Form())->close();
        QApplication::processEvents();
        keptDuringError = App->EventAdministrationFlow() != nullptr;
        box->ButtonClick(box->Buttons().first());
    });
    EXPECT_FALSE(flow->OkClick());
    EXPECT_TRUE(keptDuringError);
    EXPECT_TRUE(WaitUntil([] { return App->EventAdministrationFlow() == nullptr; }, 30000));
    // rmdir succeeds only if the folder is still there and empty, which shows that nothing was
    // written into its place.
    ASSERT_TRUE(QDir().rmdir(file));
}

TEST(AppTest, ClosingTheStyleSheetEditorWhileADialogIsOpenFreesItAfterTheDialog) {
    // false clicks the font colour button and expects a QColorDialog; true clicks the font family
    // button and expects TGUI_FontsDlg.
    for (bool fontList : {false, true}) {
        TRunningProgram program;
        program.main.Action("actStyleSheetEditor")->trigger();
        TFlow_StyleSheetEditor* flow = App->StyleSheetEditorFlow();
        ASSERT_NE(flow, nullptr);
        TGUI_StyleSheetEditorDlg* form = flow->Form();
        // A current item is set before a button is clicked.
        form->tvStyleSheet->setCurrentItem(form->tvStyleSheet->topLevelItem(0));
        bool keptDuringDialog = false;
        bool dialogSeen = false;
        QTimer::singleShot(50, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            dialogSeen = fontList ? qobject_cast<TGUI_FontsDlg*>(dialog) != nullptr
                                  : qobject_cast<QColorDialog*>(dialog) != nullptr;
            FrameOf(form)->close(); // the editor's window goes, and its dialog with it
            QApplication::processEvents();
            keptDuringDialog = App->StyleSheetEditorFlow() != nullptr;
            // Only the colour dialog gets an explicit reject here; the font list dialog is left to
            // go with the editor's window.
            if (dialog && fontList == false)
                if (auto* colors = qobject_cast<QColorDialog*>(dialog))
                    colors->reject();
        });
        (fontList ? form->btnFontFamily : form->btnFontColor)->click();
        EXPECT_TRUE(dialogSeen) << fontList;
        EXPECT_TRUE(keptDuringDialog) << fontList;
        EXPECT_TRUE(WaitUntil([] { return App->StyleSheetEditorFlow() == nullptr; }, 30000)) << fontList;
    }
}

TEST(AppTest, ClosingTheTemplateEditorWhileItsErrorIsOpenFreesItAfterTheAnswer) {
    TRunningProgram program;
    program.main.Action("actTemplateEditor")->trigger();
    TFlow_TemplateEditor* flow = App->TemplateEditorFlow();
    ASSERT_NE(flow, nullptr);
    TGUI_TemplateEditorDlg* form = flow->Form();
    QTableView* grid = form->cxFieldTable;
    // Selecting the first field and changing its alignment gives the editor a change for Save to
    // write.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    form->cbAllignment->setCurrentIndex(1);
    // A folder in the place of the template file: Save cannot write it.
    const QString file = flow->CurrentTemplate()->FileName();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));

    bool keptDuringError = false;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        FrameOf(form)->close();
        QApplication::processEvents();
        keptDuringError = App->TemplateEditorFlow() != nullptr;
        box->ButtonClick(box->Buttons().first());
    });
    // Save fails on the folder, and its error box is where the timer closes the window.
    EXPECT_FALSE(flow->Save());
    EXPECT_TRUE(keptDuringError);
    EXPECT_TRUE(WaitUntil([] { return App->TemplateEditorFlow() == nullptr; }, 30000));
    ASSERT_TRUE(QDir().rmdir(file));
}

namespace {
// Answers the next message box with a key once it shows, and notes what it asked and which button
// had the focus and was the default then.
class TKeyAnswer {
public:
    // Every 10 ms the timer looks for a visible TGUI_MessageDlg as the active modal widget and
    // acts on the first one only. It records the question, the focused and default buttons'
    // captions and the number of users, then sends the key to the focused widget, or to the box
    // when nothing has the focus.
    explicit TKeyAnswer(Qt::Key key) : FKey(key) {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || Answered)
                return;
            Answered = true;
            Text = box->TextLabel()->text();
            // The widget that has the focus inside the box (the platform may not have made it the
            // active window yet).
            QWidget* focus = box->focusWidget();
            const auto caption = [](const QWidget* widget) {
                const auto* button = qobject_cast<const QPushButton*>(widget);
                return button ? button->text() : QString();
            };
            Focused = caption(focus);
            // The number of users at the moment of the question is printed if the test fails, next
            // to the number afterwards.
            Users = Core->Client()->RowCount("users");
            Default = caption(box->DefaultButton());
            QTest::keyClick(focus ? focus : box, FKey);
            // A box that stayed open would hold the test: its last button answers.
            if (box->isVisible() && !box->Closed())
                box->Buttons().last()->click();
        });
        FTimer.start();
    }

    // These fields are read by the test after the wait, once Answered is true.
    bool Answered = false;
    QString Text;
    QString Focused;
    QString Default;
    qint64 Users = -1;

private:
    Qt::Key FKey;
    // The timer is a member, so the polling stops when the object is destroyed.
    QTimer FTimer;
};
} // namespace

// Every question whose OK or Yes deletes or abandons data keeps the data on Enter as on Escape:
// its cancelling answer is the default and has the focus, as the program shows it.
TEST(AppTest, EnterOrEscapeOnAQuestionThatDeletesKeepsTheData) {
    struct Case {
        const char* Name;
        bool RaceWindow;                     // the heat the race window starts runs
        std::function<void(TMainDlg&)> Ask;  // raises the question; returns once it is answered
        std::function<bool(TMainDlg&)> Kept; // the data is still there
        const char* Keeps;                   // the caption of the answer that keeps it
    };
    // This is the person shown in the person window, or null once that window is gone.
    const auto person = [] {
        TFlow_UserAdministration* flow = App->UserAdministrationFlow();
        return flow ? flow->CurrentUser() : nullptr;
    };
    // The heat counts as running only with exactly one lap in the database, the passing made
    // during setup for the race cases.
    const auto heatRuns = [] {
        return App->RaceFlow() && Core->RaceManager()->HeatState() == TCore_RaceManager::kRunning &&
               Core->Client()->RowCount("laps") == 1;
    };
    const Case cases[] = {
        {"remove a person", false,
         [](TMainDlg& main) {
             main.Action("actUserAdministration")->trigger();
             AddPerson(App->UserAdministrationFlow(), "Rossi", "1001");
             App->UserAdministrationFlow()->RemoveClick();
         },
         [&](TMainDlg&) { return person() && Core->Client()->RowCount("users") == 1; }, "Cancel"},
        {"remove the temporary transponders", false,
         [](TMainDlg& main) {
             main.Action("actUserAdministration")->trigger();
             AddPerson(App->UserAdministrationFlow(), "Rossi", "1001");
             // Every user_adds row, here Rossi's alone, gets the temporary transponder '555'; a
             // count of one afterwards means it was kept.
             Core->Client()->ExecSql("UPDATE user_adds SET temp_transponder = '555';");
             main.Action("actRemoveTempTX")->trigger();
         },
         [](TMainDlg&) {
             qint64 kept = 0;
             Core->Client()->SelectSql("SELECT count(*) FROM user_adds WHERE temp_transponder = '555';", {},
                                       [&](const QSqlRecord& row) { kept = row.value(0).toLongLong(); });
             return kept == 1;
         },
         "Cancel"},
        {"remove a language", false,
         [](TMainDlg&) {
             // After the addition the list holds five languages, as Kept checks, and ListClick(4)
             // picks the fifth.
             App->Config()->LanguageList()->AddNew("Dansk", "Language_Dansk.lng", true);
             TFlow_Language flow;
             flow.ListClick(4);
             flow.RemoveClick();
         },
         [](TMainDlg&) { return App->Config()->LanguageList()->Count() == 5; }, "Cancel"},
        {"close the race window of a running heat", true, [](TMainDlg&) { App->RaceFlow()->Form()->close(); },
         [&](TMainDlg&) { return heatRuns(); }, "No"},
        {"File > Exit during a running heat", true, [](TMainDlg& main) { main.Action("actClose")->trigger(); },
         [&](TMainDlg& main) { return heatRuns() && main.isVisible(); }, "No"},
    };
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(testing::Message() << c.Name << (key == Qt::Key_Return ? ", Enter" : ", Escape"));
            // The race cases start the program as usual, while the others start without the race
            // window so no heat gets in the way.
            TRunningProgram program(
                c.RaceWindow ? std::function<void(TTempProgramFolder&)>()
                             : std::function<void(TTempProgramFolder&)>(TGuiRunningProgram::NoRaceWindowAtStart));
            if (c.RaceWindow) {
                ASSERT_TRUE(TGuiRunningProgram::WaitUntil(
                    [] { return App->RaceFlow() && Core->RaceManager()->HeatState() == TCore_RaceManager::kRunning; }));
                // A passing of 4711 gives heatRuns its single lap row.
                auto lap = std::make_unique<TKVX_Lap>();
                lap->TxNr = "4711";
                lap->LTime = 1000;
                Core->RaceManager()->ProcessPassing(std::move(lap));
                ASSERT_TRUE(heatRuns());
            }
            // The answerer is created before Ask, because Ask returns only once the question is
            // answered.
            TKeyAnswer answer(key);
            c.Ask(program.main);
            // The result of the wait is not used here; the assertion after Settle checks it.
            TGuiRunningProgram::WaitUntil([&] { return answer.Answered; });
            TGuiRunningProgram::Settle();
            ASSERT_TRUE(answer.Answered);
            // The keeping answer must be both the default and the focused button, so Enter and
            // Escape both keep the data.
            EXPECT_EQ(answer.Default, c.Keeps) << answer.Text.toStdString();
            EXPECT_EQ(answer.Focused, c.Keeps) << answer.Text.toStdString();
            EXPECT_TRUE(c.Kept(program.main)) << answer.Text.toStdString() << " users at the question " << answer.Users
                                              << ", now " << Core->Client()->RowCount("users");
            // The program of a race case, whose heat is still running, is closed explicitly before
            // the next round starts.
            if (c.RaceWindow)
                program.program.Close();
        }
    }
}
