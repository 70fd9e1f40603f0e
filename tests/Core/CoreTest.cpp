/*
 * Tests TCore start-up and shut-down in a temporary program folder. Initialize runs fixed stages
 * in order and reports text and steps to a TCore_StartupProgress and menu states and errors to a
 * TCore_WindowHooks. TRecorder implements both interfaces, so one event list shows how splash and
 * window calls interleave. Further tests cover the single-instance lock file, the database,
 * settings and language updaters, a decoder start that must not block start-up, the saving and
 * freeing done by Finalize or destruction, and the HTML print header and footer, including
 * escaping.
 */
#include "Core.h"
#include "App_Config.h"
#include "Core_DecoderManager.h"
#include "Core_Language.h"
#include "Core_LogManager.h"
#include "Core_Logfile.h"
#include "Core_MasterData.h"
#include "Core_Parameter.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_SecurityManager.h"
#include "Core_StartupProgress.h"
#include "Core_System.h"
#include "Core_SystemMessage.h"
#include "Core_TextIds.h"
#include "DecoderList.h"
#include "FakeHidUart.h"
#include "KVX_Event.h"
#include "KVX_Host.h"
#include "KVX_Section.h"
#include "OldLevelFiles.h"
#include "Platform_FakeClock.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"
#include "RobiLapSimulator.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {
// Records the splash calls and the window-side calls in one sequence.
class TRecorder : public TCore_StartupProgress, public TCore_WindowHooks {
public:
    void SetActionText(const QString& text) override { Events.push_back("text " + text); }
    // Steps are numbered as they come, so each "step N" event marks a position in the start-up.
    void Step() override { Events.push_back("step " + QString::number(++Steps)); }
    void SetActionEnabled(const QString& name, bool enabled) override {
        Events.push_back(QString("%1 %2").arg(enabled ? "enable" : "disable", name));
    }
    void ShowError(const QString& text) override { Errors.push_back(text); }
    void ShowInformation(const QString& text) override { Informations.push_back(text); }
    // No panel is made. The settings-update test reads messages from SystemMessage's snapshot
    // instead.
    std::unique_ptr<TSystemMessage::TPanel> CreateMessagePanel(const TSystemMessage&) override { return nullptr; }

    std::vector<QString> Events;
    std::vector<QString> Errors;
    std::vector<QString> Informations;
    int Steps = 0;
};

// Keeps only the text and step events, dropping the enable and disable calls.
std::vector<QString> SplashOnly(const std::vector<QString>& events) {
    std::vector<QString> out;
    for (const QString& e : events)
        if (e.startsWith("text ") || e.startsWith("step "))
            out.push_back(e);
    return out;
}
} // namespace

TEST(CoreTest, StagesRunInTheirOrderAndAdvanceTheBarThirteenSteps) {
    TTempProgramFolder folder;
    TRecorder recorder;
    TCore core(&recorder);
    core.SetWindowHooks(&recorder);
    ASSERT_TRUE(core.Initialize());
    EXPECT_TRUE(core.Started());
    EXPECT_TRUE(core.Completed());
    const std::vector<QString> expected = {
        "text Initializing Application",
        "step 1",
        "step 2",
        "step 3",
        "step 4",
        "step 5",
        "step 6",
        "step 7",
        "step 8",
        "text Starting Database Engine",
        "step 9",
        "text Check for Database Updates",
        "text Check for IniFile Updates",
        "text Check for Language Updates",
        "text Starting Database Client",
        "step 10",
        "step 11",
        "step 12",
        "text Initializing RC Decoder",
        "step 13",
    };
    const std::vector<QString> splash = SplashOnly(recorder.Events);
    // Updaters may add their own texts between the fixed ones; the fixed ones keep their order.
    size_t next = 0;
    for (const QString& e : splash)
        if (next < expected.size() && e == expected[next])
            ++next;
    EXPECT_EQ(next, expected.size());
    EXPECT_EQ(recorder.Steps, 13);

    // The access manager set the menus after the database client and before the form setup.
    const auto pos = [&](const QString& e) {
        // Gives the index of the first matching event, or the event count when there is none.
        return std::find(recorder.Events.begin(), recorder.Events.end(), e) - recorder.Events.begin();
    };
    EXPECT_LT(pos("step 10"), pos("enable actQualyRace"));
    EXPECT_LT(pos("disable actFinalRace"), pos("step 11"));
    ASSERT_NE(core.MainLog(), nullptr);
    // The main log lives under Logfile in the program folder.
    EXPECT_EQ(core.MainLog()->FileName(), folder.File("Logfile/LogFile.txt"));
    EXPECT_EQ(core.RaceConfig()->FileName(), folder.File("Config/Race/RaceConfig.ini"));
    EXPECT_EQ(core.Parameter()->FileName(), folder.File("Config/parameter.ini"));
    EXPECT_NE(core.SystemMessage(), nullptr);
    EXPECT_TRUE(recorder.Errors.empty());
}

TEST(CoreTest, SecondInstanceShowsAlreadyRunningAndCreatesNothingMore) {
    TTempProgramFolder folder;
    // Holding the lock under the same name stands in for an instance that is already running.
    QLockFile other(TCore_System::LockFileName());
    ASSERT_TRUE(other.tryLock(0));
    TRecorder recorder;
    TCore core(&recorder);
    core.SetWindowHooks(&recorder);
    // Limits the wait for the other instance, so the refusal comes after about 200 ms.
    core.SetInstanceWaitMs(200);
    EXPECT_FALSE(core.Initialize());
    EXPECT_FALSE(core.Started());
    EXPECT_FALSE(core.Completed());
    ASSERT_EQ(recorder.Errors.size(), 1u);
    EXPECT_EQ(recorder.Errors[0], core.System()->FileDescription() + " Server is already running !!!");
    // Start-up stops after three steps, at the instance check, before any later service is made.
    EXPECT_EQ(recorder.Steps, 3);
    EXPECT_EQ(core.LogManager(), nullptr);
    EXPECT_EQ(core.Parameter(), nullptr);
    EXPECT_EQ(core.RaceConfig(), nullptr);
    EXPECT_EQ(core.SystemMessage(), nullptr);
    // Finalize also frees the system object that Initialize made.
    core.Finalize();
    EXPECT_EQ(core.System(), nullptr);
    // Start-up stopped before the log manager existed, so no log file was written.
    EXPECT_FALSE(QFile::exists(folder.File("Logfile/LogFile.txt")));
}

TEST(CoreTest, StartFailsWithAClearMessageWhenTheLockFileCannotBeMade) {
    TTempProgramFolder folder;
    // A program folder that cannot hold the lock file (here: it is gone).
    TProgramFolder::SetPath(folder.Path() + "gone/");
    TRecorder recorder;
    TCore core(&recorder);
    core.SetWindowHooks(&recorder);
    // The long wait would show in the elapsed time if start-up waited instead of refusing.
    core.SetInstanceWaitMs(5000);
    QElapsedTimer watch;
    watch.start();
    EXPECT_FALSE(core.Initialize());
    EXPECT_LT(watch.elapsed(), 4000); // refused at once, no wait for another instance
    EXPECT_FALSE(core.Started());
    EXPECT_EQ(core.LogManager(), nullptr);
    ASSERT_FALSE(recorder.Errors.empty()); // the language files are gone with the folder: told as well
    // The system keeps the reason the lock failed, and that reason names the lock file path.
    const QString reason = core.System()->LockError();
    EXPECT_TRUE(reason.contains(folder.Path() + "gone/Quendra.lock")) << reason.toStdString();
    EXPECT_EQ(recorder.Errors.back(),
              core.Language()->Format(TextId::kInstanceLockFailed, {folder.Path() + "gone/", reason}));
    core.Finalize();
    // Points the program folder back to the temporary folder.
    TProgramFolder::SetPath(folder.Path());
}

TEST(CoreTest, SingleInstanceWaitEndsAsSoonAsTheOtherInstanceQuits) {
    TTempProgramFolder folder;
    auto other = std::make_unique<QLockFile>(TCore_System::LockFileName());
    ASSERT_TRUE(other->tryLock(0));
    // The unlock runs from this thread's event loop. The test therefore relies on
    // WaitForSingleInstance processing events between its tries every 50 ms.
    QTimer::singleShot(150, [&] { other->unlock(); });
    TCore_System system;
    QElapsedTimer watch;
    watch.start();
    EXPECT_TRUE(system.WaitForSingleInstance(5000, 50));
    EXPECT_LT(watch.elapsed(), 3000);
    // Now this one holds the guard.
    QLockFile third(TCore_System::LockFileName());
    // The lock now held by system makes any further attempt fail.
    EXPECT_FALSE(third.tryLock(0));
}

TEST(CoreTest, FinalizeSavesTheSettingsThatWereLoaded) {
    TTempProgramFolder folder;
    // Both files are removed first, so finding them afterwards shows they were saved.
    QFile::remove(folder.File("Config/parameter.ini"));
    QFile::remove(folder.File("Config/Race/RaceConfig.ini"));
    {
        TCore core;
        ASSERT_TRUE(core.Initialize());
        core.RaceConfig()->HostName = "Saved at exit";
    }
    // The core went out of scope without a Finalize call, and its destruction saved both files.
    EXPECT_TRUE(QFile::exists(folder.File("Config/parameter.ini")));
    TCore_RaceConfig loaded;
    loaded.LoadFromFile(folder.File("Config/Race/RaceConfig.ini"));
    EXPECT_EQ(loaded.HostName, "Saved at exit");
}

TEST(CoreTest, ServicesInstalledIntoAnUninitialisedCoreAreFreedWithIt) {
    // The folder holds a shipped RaceConfig.ini. Its bytes are kept to check later that they are
    // unchanged.
    TTempProgramFolder folder(false);
    QFile shipped(folder.File("Config/Race/RaceConfig.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray before = shipped.readAll();
    shipped.close();
    TCore core;
    // Constructing a core sets the global Core pointer to it.
    EXPECT_EQ(Core, &core);
    core.SetLogManager(std::make_unique<TCore_LogManager>());
    core.SetRaceConfig(std::make_unique<TCore_RaceConfig>());
    core.SetSecurityManager(std::make_unique<TCore_SecurityManager>());
    ASSERT_NE(core.MainLog(), nullptr);
    core.MainLog()->Info("installed");
    core.RaceConfig()->HostName = "never stored";
    // Finalize frees the installed services even though Initialize never ran.
    core.Finalize();
    EXPECT_EQ(core.LogManager(), nullptr);
    EXPECT_EQ(core.MainLog(), nullptr);
    // The installed log manager wrote the "installed" line to the main log file.
    EXPECT_TRUE(QFile::exists(folder.File("Logfile/LogFile.txt")));
    // A race configuration that was never loaded is not saved over the file.
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(shipped.readAll(), before);
}

TEST(CoreTest, PrintedPageHeaderAndFooter) {
    TTempProgramFolder folder;
    // Fixes the time the core reads while the header and footer are built.
    TFakeClock clock(QDateTime(QDate(2026, 7, 4), QTime(12, 0)));
    TClockScope scope(clock);
    TCore core;
    ASSERT_TRUE(core.Initialize());
    core.RaceConfig()->HostName = "Club Host";
    core.RaceConfig()->TrackName = "Club Track";
    TApp_Config config;
    config.Encoding = "windows-1252";
    config.SetLogoFileName("club.gif");
    // The app configuration supplies the charset and the logo file name used in the header.
    core.SetAppConfig(&config);

    const QString header = core.PrintHtmlHeader();
    EXPECT_TRUE(header.startsWith("<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset="
                                  "windows-1252\"><meta name=\"generator\" content=\"KVX [Korvex]\">"));
    EXPECT_TRUE(header.contains("<link href=\"" + folder.Path() + "Template/Layout/CSS/kvx.css\""));
    EXPECT_TRUE(header.contains("<img src=\"" + folder.Path() + "Template/Layout/Images/club.gif\""));
    EXPECT_TRUE(header.contains("<td>Quendra</td>"));
    // No race window set a section and the event has no host: both values stay empty.
    EXPECT_TRUE(header.contains("<td width=\"100\">" + core.Language()->GetText(12412) + "</td><td></td>"));
    EXPECT_TRUE(header.contains("<td width=\"100\">" + core.Language()->GetText(12415) + "</td><td></td>"));
    // RaceConfig's HostName is set but not shown, because the event has no host.
    EXPECT_FALSE(header.contains("Club Host"));
    EXPECT_TRUE(header.endsWith("</table><br></body></html>"));

    TKVX_Section section;
    core.SetCurrentSection(&section);
    // With a section set, the track name fills its row.
    EXPECT_TRUE(core.PrintHtmlHeader().contains("</td><td>Club Track</td>"));
    core.SetCurrentSection(nullptr);

    struct Case {
        int Language;
        int Page;
        const char* Right;
    };
    // For each built-in language, the footer's #RIGHT# placeholder is replaced by that language's
    // page word and the page number.
    const Case cases[] = {{2, 1, "<b>Page 1</b>"}, {2, 12, "<b>Page 12</b>"}, {1, 3, "<b>Seite 3</b>"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(core.Language()->LoadBuiltIn(c.Language));
        const QString footer = core.PrintHtmlFooter(c.Page);
        EXPECT_TRUE(footer.contains(c.Right)) << footer.toStdString();
        EXPECT_FALSE(footer.contains("#RIGHT#"));
        EXPECT_TRUE(footer.endsWith("</tr></table></body></html>"));
    }
    // config was declared after core and is destroyed first, so the core's pointer to it is
    // cleared here.
    core.SetAppConfig(nullptr);
}

namespace {
// A bridge layer whose enumeration does not answer until the test releases it, or until the
// decoder asking is aborted: a decoder start that waits on it stays running as long as the test
// wants. Gives up after a bound that only a hang reaches, and says so.
class THeldHidBackend : public THidBackend {
public:
    // Marks itself entered and wakes WaitEntered. It then waits until released, until the asking
    // decoder is terminated, or until 60 seconds pass. The wait wakes every 10 ms because
    // termination does not signal the condition variable.
    QStringList Enumerate(quint16, quint16) override {
        std::unique_lock lock(FLock);
        FEntered = true;
        FChanged.notify_all();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!FReleased) {
            if (const TBase_Decoder* decoder = Asking.load(); decoder && decoder->Terminated())
                break;
            if (std::chrono::steady_clock::now() >= end) {
                GaveUp = true;
                break;
            }
            FChanged.wait_for(lock, std::chrono::milliseconds(10));
        }
        return {};
    }
    std::unique_ptr<THidDevice> Open(const QString&) override { return nullptr; }
    // Returns true once Enumerate has been entered, or false if that takes 60 seconds.
    bool WaitEntered() {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(60), [this] { return FEntered; });
    }
    void Release() {
        std::lock_guard lock(FLock);
        FReleased = true;
        FChanged.notify_all();
    }

    std::atomic<const TBase_Decoder*> Asking{nullptr}; // the decoder whose abort ends the wait
    // Set only when Enumerate ended through the 60-second bound. The test expects it to stay
    // false.
    std::atomic<bool> GaveUp{false};

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    // Both flags are read and written only under FLock.
    bool FEntered = false;
    bool FReleased = false;
};
} // namespace

TEST(CoreTest, DecoderStartDoesNotHoldTheStartUp) {
    TTempProgramFolder folder;
    const QString ini = TDecoderList::FilePath();
    QFile::remove(ini);
    // One active decoder entry, so start-up starts a decoder whose start enumerates through the
    // held backend.
    WriteFile(ini, QByteArray("[RobiLap]\r\nActive=1\r\nDecoderType=2\r\nInterfaceType=1\r\n"));
    THeldHidBackend backend;
    // While in scope, HID enumeration goes to the held backend.
    THidBackendScope hidScope(backend);
    TRecorder recorder;
    {
        TCore core(&recorder);
        core.SetWindowHooks(&recorder);
        // The start-up ends while the decoder's start waits for its device.
        ASSERT_TRUE(core.Initialize());
        TCore_DecoderManager* manager = core.DecoderManager();
        ASSERT_NE(manager, nullptr);
        // Initialize has returned, yet the decoder's start is still inside Enumerate, so the
        // manager reports busy.
        ASSERT_TRUE(backend.WaitEntered());
        EXPECT_TRUE(manager->Busy());
        EXPECT_FALSE(backend.GaveUp);
        // Closing aborts the decoder that waits rather than waiting for its start to end.
        backend.Asking = manager->Decoder();
        ASSERT_NE(backend.Asking.load(), nullptr);
    }
    // The wait ended through the abort, not through the 60-second bound.
    EXPECT_FALSE(backend.GaveUp);
    // Lets the held call go if it is still waiting.
    backend.Release();
}

TEST(CoreTest, PrintedPageHeaderShowsNamesAndLogoAsText) {
    TTempProgramFolder folder;
    TCore core;
    ASSERT_TRUE(core.Initialize());
    TKVX_Host host;
    // With a host on the event, the host name is printed. The test above shows it is left out
    // without one.
    core.RaceManager()->Event()->SetHost(&host);
    TKVX_Section section;
    core.SetCurrentSection(&section);
    core.RaceConfig()->HostName = "R&C <Nord>";
    core.RaceConfig()->TrackName = "Track \"5\" <b>fast</b>";
    TApp_Config config;
    // The quotes in the name would close the src attribute if they were not escaped.
    config.SetLogoFileName("a&b\" onerror=\"x.gif");
    core.SetAppConfig(&config);

    const QString header = core.PrintHtmlHeader();
    // The ampersand and the angle brackets must be turned into entities.
    EXPECT_TRUE(header.contains("</td><td>R&amp;C &lt;Nord&gt;</td>")) << header.toStdString();
    EXPECT_TRUE(header.contains("</td><td>Track &quot;5&quot; &lt;b&gt;fast&lt;/b&gt;</td>"));
    EXPECT_TRUE(header.contains("Template/Layout/Images/a&amp;b&quot; onerror=&quot;x.gif\""));
    EXPECT_FALSE(header.contains("<Nord>"));
    EXPECT_FALSE(header.contains("<b>fast"));
    EXPECT_FALSE(header.contains("\" onerror"));

    // All three objects are locals that die before or with the core, so the pointers are cleared
    // first.
    core.SetCurrentSection(nullptr);
    core.RaceManager()->Event()->SetHost(nullptr);
    core.SetAppConfig(nullptr);
}

namespace {
// The bytes of every file the start-up updaters may write, and the database's schema and level rows.
QStringList UpdatedState(const TTempProgramFolder& folder) {
    // Joins the five files, as base64 so their bytes compare exactly, then the schema SQL at index
    // 5, the update rows at index 6 and the backup file names from index 7 on.
    QStringList state;
    for (const char* name :
         {"Config/Decoder/Decoder.ini", "Config/Update/FileUpdate.ini", "Languages/Language_English.lng",
          "Languages/Language_German.lng", "Languages/Languages.txt"})
        state << QString(name) + ":" + QString::fromLatin1(ReadAll(folder.File(name)).toBase64());
    TSqlFile db(folder.File("Database/KVX_DB.db"));
    state << db.Scalar("SELECT group_concat(sql, ';') FROM sqlite_master").toString();
    state << db.Scalar("SELECT group_concat(version || '/' || success, ',') FROM db_update").toString();
    state << QDir(folder.File("Database/Backup")).entryList(QDir::Files);
    return state;
}
} // namespace

TEST(CoreTest, StartBringsAnOldDatabaseAndOldFilesToTheCurrentLevelOnce) {
    TTempProgramFolder folder(false);
    ASSERT_TRUE(OldLevel::CreateDatabase(folder.File("Database/KVX_DB.db")));
    // Installs the old-level settings and language files next to the old database.
    OldLevel::InstallFiles(folder);
    {
        TRecorder recorder;
        TCore core(&recorder);
        core.SetWindowHooks(&recorder);
        ASSERT_TRUE(core.Initialize());
        // English is read once before the update, from the old file with its repeated line.
        // A notice, not an error.
        EXPECT_EQ(recorder.Informations, std::vector<QString>{"Duplicate text id: 0x2 / Race"});
        EXPECT_TRUE(recorder.Errors.empty());
        EXPECT_TRUE(core.UpdateWarnings().isEmpty()) << core.UpdateWarnings().join('\n').toStdString();
        const std::vector<QString> splash = SplashOnly(recorder.Events);
        const auto at = [&](const QString& text) { return std::find(splash.begin(), splash.end(), text); };
        // Each check uses the iterator to the first matching splash text. The processing texts
        // must fall between the matching check texts.
        EXPECT_LT(at("text Check for Database Updates"), at("text Processing Database Update >> 001"));
        EXPECT_LT(at("text Processing Database Update >> 001"), at("text Check for IniFile Updates"));
        EXPECT_LT(at("text Processing IniFile Update >> 006"), at("text Check for Language Updates"));
        EXPECT_LT(at("text Processing Language Update >> 001"), at("text Starting Database Client"));
        // The language was read again from its updated file.
        EXPECT_EQ(core.Language()->GetText(1), "Classification");
        // The database is reached only through a call after Initialize. Loading all master data
        // shows the updated schema is usable.
        ASSERT_TRUE(core.ConnectDatabase());
        EXPECT_TRUE(core.MasterData()->LoadAll());
        core.Finalize();
    }
    const QStringList once = UpdatedState(folder);
    EXPECT_EQ(TIniFile(folder.File("Config/Update/FileUpdate.ini")).ReadInteger("Version", "Number", 0), 7);
    // Index 6 holds the update rows: updates 1, 2 and 3, each marked successful.
    EXPECT_EQ(once.at(6), "1/1,2/1,3/1");
    // Five files, the schema and the update rows make 7 entries, so an eighth is exactly one
    // backup file.
    EXPECT_EQ(once.size(), 8); // one copy of the old database

    TRecorder recorder;
    TCore core(&recorder);
    core.SetWindowHooks(&recorder);
    ASSERT_TRUE(core.Initialize());
    core.Finalize();
    EXPECT_TRUE(recorder.Errors.empty());
    // A second start on the same folder changes no file, schema, update row or backup.
    EXPECT_EQ(UpdatedState(folder), once);
    for (const QString& e : SplashOnly(recorder.Events))
        EXPECT_FALSE(e.contains("Processing")) << e.toStdString();
}

// An update whose Count does not match its items is applied with a note in the main log, as a
// note; at the next start the language files have it and nothing is said about it again.
TEST(CoreTest, LanguageUpdateNoteIsLoggedAsANoteOnlyAtTheStartThatAppliesIt) {
    TTempProgramFolder folder;
    // Count is not a number, yet the update still changes the MainMenu text of key 0x1 to
    // "Scoring".
    WriteFile(folder.File("Update/Language/Update_002.ini"),
              "[Metadata]\r\nUpdate=2\r\nCount=many\r\n\r\n[TextItem-1]\r\nSection=MainMenu\r\nKey=0x1\r\n"
              "Component=TXT_MenuClassification\r\nEnglish=Scoring\r\n");
    const QString log = folder.File("Logfile/LogFile.txt");
    const auto start = [] {
        TRecorder recorder;
        TCore core(&recorder);
        core.SetWindowHooks(&recorder);
        EXPECT_TRUE(core.Initialize());
        // Both starts read "Scoring": the first from the applied update, the second from the
        // language file written then.
        EXPECT_EQ(core.Language()->GetText(1), "Scoring");
        core.Finalize();
    };
    start();
    const QByteArray first = ReadAll(log);
    // Exactly one informational line, and no error line, about the update.
    EXPECT_EQ(first.count("[I] Language update: "), 1) << first.toStdString();
    EXPECT_FALSE(first.contains("[E] Language update")) << first.toStdString();
    start();
    // Only the part of the log appended by the second start.
    const QByteArray second = ReadAll(log).mid(first.size());
    EXPECT_FALSE(second.contains("Language update")) << second.toStdString();
}

TEST(CoreTest, DatabaseThatCannotBeUpdatedStopsTheStartWithTheReason) {
    TTempProgramFolder folder(false);
    ASSERT_TRUE(OldLevel::CreateDatabase(folder.File("Database/KVX_DB.db")));
    {
        TSqlFile db(folder.File("Database/KVX_DB.db"));
        // A view with this name makes update 001 fail, as the expected message shows.
        ASSERT_TRUE(db.Exec("CREATE VIEW users__restructure AS SELECT 1"));
    }
    TRecorder recorder;
    TCore core(&recorder);
    core.SetWindowHooks(&recorder);
    EXPECT_FALSE(core.Initialize());
    EXPECT_FALSE(core.Completed());
    ASSERT_EQ(recorder.Errors.size(), 1u);
    EXPECT_TRUE(recorder.Errors[0].startsWith("The database could not be brought up to date: update 001 failed: "))
        << recorder.Errors[0].toStdString();
    // The failed update stops start-up before the database client and the decoders are made.
    EXPECT_EQ(core.Client(), nullptr);
    EXPECT_EQ(core.DecoderManager(), nullptr);
    EXPECT_TRUE(ReadAll(folder.File("Logfile/LogFile.txt")).contains("[E] The database could not be brought up"));
    core.Finalize();
    TSqlFile db(folder.File("Database/KVX_DB.db"));
    // The failed update left the users table without its new column.
    EXPECT_FALSE(db.Columns("users").contains("issue_date"));
}

TEST(CoreTest, SettingsUpdateThatFailsIsNotifiedAndTheStartGoesOn) {
    TTempProgramFolder folder;
    // A plain file takes the place of the Config/Update folder, so the settings updater cannot use
    // it.
    WriteFile(folder.File("Config/Update"), "a file where the folder belongs");
    TRecorder recorder;
    TCore core(&recorder);
    core.SetWindowHooks(&recorder);
    ASSERT_TRUE(core.Initialize());
    ASSERT_EQ(core.UpdateWarnings().size(), 1);
    EXPECT_TRUE(core.UpdateWarnings()[0].startsWith("The settings files could not be brought up to date: "));
    bool notified = false;
    // The warning is also posted as a system message titled "Start-up update", while the error
    // list stays empty.
    for (const auto& [title, text] : core.SystemMessage()->Snapshot())
        notified = notified || (title == "Start-up update" && text == core.UpdateWarnings()[0]);
    EXPECT_TRUE(notified);
    EXPECT_TRUE(recorder.Errors.empty());
}
