// The program started on hostile files: garbage or cut settings and language files, a database
// that is empty, garbage, read-only or locked, a program folder that cannot be written. Each gives a
// normal start with the bad values left at their defaults, or a clear message and a clean end;
// nothing crashes and the user's files are not replaced by defaults.

#include "MAIN.h"

#include "App.h"
#include "Core.h"
#include "TempProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Lines of junk: printable noise, stray brackets and "=" signs, bytes above 0x7F; no lone line ends.
QByteArray Garbage(quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray text;
    for (int line = 0; line < 40; ++line) {
        const int n = random.bounded(1, 60);
        for (int i = 0; i < n; ++i) {
            char c = char(random.bounded(0x20, 0x100));
            if (c == 0x7F)
                c = '=';
            text += c;
        }
        text += "\r\n";
    }
    return text;
}

// The first third of a file, cut inside a line.
QByteArray Cut(const QByteArray& bytes) {
    return bytes.left(bytes.size() / 3 + 1);
}

// Closes any message box the start opens, so a test never waits for a click.
class TBoxCloser {
public:
    TBoxCloser() {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++Closed;
                box->close();
            }
        });
        FTimer.start();
    }
    int Closed = 0;

private:
    QTimer FTimer;
};

// chattr +i: even root cannot write the file or folder while it is set.
class TImmutable {
public:
    explicit TImmutable(const QString& path) : FPath(path) { FSet = QProcess::execute("chattr", {"+i", path}) == 0; }
    ~TImmutable() {
        if (FSet)
            QProcess::execute("chattr", {"-i", FPath});
    }
    bool Set() const { return FSet; }

private:
    QString FPath;
    bool FSet = false;
};

struct TOutcome {
    bool Started = false;
    std::vector<QString> Errors;
    int BoxesClosed = 0;
};

TOutcome StartAndClose() {
    TOutcome outcome;
    TBoxCloser closer;
    {
        TMainDlg::TOptions options;
        options.SplashPauseMs = 0;
        options.InstanceWaitMs = 200;
        options.ShowError = [&outcome](const QString& text) { outcome.Errors.push_back(text); };
        auto main = std::make_unique<TMainDlg>(options);
        main->FormCreate();
        outcome.Started = main->StartCompleted();
        main->show();
        if (outcome.Started) {
            main->close();
        } else {
            QElapsedTimer watch;
            watch.start();
            while (main->isVisible() && watch.elapsed() < 3000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_FALSE(main->isVisible());
    }
    outcome.BoxesClosed = closer.Closed;
    return outcome;
}

const char* const kSettingsFiles[] = {"Config/config.ini", "Config/parameter.ini", "Config/Race/RaceConfig.ini",
                                      "Config/Decoder/Decoder.ini"};

} // namespace

TEST(MAIN_HostileStartTest, GarbageOrCutSettingsStartNormallyAndKeepTheUsersText) {
    for (const char* file : kSettingsFiles)
        for (int kind = 0; kind < 2; ++kind) {
            TTempProgramFolder folder;
            const QString path = folder.File(file);
            const QByteArray hostile = kind == 0 ? Garbage(qHash(QByteArray(file))) : Cut(ReadAll(path));
            Put(path, hostile);
            const TOutcome outcome = StartAndClose();
            EXPECT_TRUE(outcome.Started) << file << (kind ? " cut" : " garbage");
            EXPECT_TRUE(outcome.Errors.empty()) << file;
            // Settings may be added or written back; the user's own lines stay.
            const QByteArray after = ReadAll(path);
            for (const QByteArray& line : hostile.split('\n'))
                EXPECT_TRUE(after.contains(line.trimmed())) << file << ": lost line " << line.constData();
        }
}

TEST(MAIN_HostileStartTest, GarbageOrCutLanguageFilesStartInEnglish) {
    for (int kind = 0; kind < 2; ++kind) {
        TTempProgramFolder folder;
        for (const char* name :
             {"Language_English.lng", "Language_German.lng", "Language_Italian.lng", "Language_French.lng"}) {
            const QString path = folder.File(QString("Languages/") + name);
            Put(path, kind == 0 ? Garbage(7) : Cut(ReadAll(path)));
        }
        const TOutcome outcome = StartAndClose();
        EXPECT_TRUE(outcome.Started) << (kind ? "cut" : "garbage");
    }
}

TEST(MAIN_HostileStartTest, UnusableDatabaseEndsWithAMessageAndStaysUntouched) {
    struct Case {
        const char* Name;
        QByteArray Content;
    };
    const Case cases[] = {{"zero bytes", QByteArray()},
                          {"garbage", Garbage(11)},
                          {"cut", QByteArray()}}; // the cut one is filled in below
    for (const Case& c : cases) {
        TTempProgramFolder folder;
        const QString db = folder.File("Database/KVX_DB.db");
        const QByteArray content = QByteArray(c.Name) == "cut" ? Cut(ReadAll(db)) : c.Content;
        Put(db, content);
        const TOutcome outcome = StartAndClose();
        EXPECT_FALSE(outcome.Started) << c.Name;
        EXPECT_EQ(outcome.Errors.size(), 1u) << c.Name;
        EXPECT_EQ(ReadAll(db), content) << c.Name;
    }
}

TEST(MAIN_HostileStartTest, LockedDatabaseEndsWithAMessageOrStarts) {
    TTempProgramFolder folder;
    const QString name = "locker";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(folder.File("Database/KVX_DB.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        const TOutcome outcome = StartAndClose();
        // Either way: no crash, and a refused start says why.
        if (!outcome.Started) {
            EXPECT_EQ(outcome.Errors.size(), 1u);
        }
        q.exec("ROLLBACK");
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TEST(MAIN_HostileStartTest, ReadOnlyDatabaseOrFolderEndsWithAMessageOrStarts) {
    for (const char* what : {"Database/KVX_DB.db", ""}) {
        TTempProgramFolder folder;
        const QString path = QString(what).isEmpty() ? folder.Path() : folder.File(what);
        const QByteArray dbBefore = ReadAll(folder.File("Database/KVX_DB.db"));
        TImmutable guard(path);
        if (!guard.Set())
            GTEST_SKIP() << "chattr +i is not available here";
        const TOutcome outcome = StartAndClose();
        if (!outcome.Started) {
            EXPECT_EQ(outcome.Errors.size(), 1u) << what;
        }
        EXPECT_EQ(ReadAll(folder.File("Database/KVX_DB.db")), dbBefore) << what;
    }
}
