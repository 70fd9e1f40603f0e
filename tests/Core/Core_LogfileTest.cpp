/*
 * Tests how log lines are formatted, where log files are placed, how they append, and how they
 * hold up under threads for the logs handed out by TCore_LogManager. FormatLine is checked as a
 * pure function of time, text and kind. The other tests drive logs through the manager with a fake
 * clock, so every stamp is fixed, then read the raw file back. Each test has its own temporary
 * program folder, and managers live in inner blocks so that one run ends before the next starts or
 * the file is read.
 */
#include "Core_Logfile.h"
#include "Core_LogManager.h"
#include "Platform_FakeClock.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

TEST(Core_LogfileTest, LineFormatPerKind) {
    struct Case {
        int Kind;
        const char* Expected;
    };
    // Kinds 0 to 3 map to the markers I, E, < and >. Any other kind, here 4 and -1, gives an empty
    // line, which is why a write with kind 4 later leaves nothing in the file.
    const Case cases[] = {
        {0, "05032026071409.007 [I] text"},
        {1, "05032026071409.007 [E] text"},
        {2, "05032026071409.007 [<] text"},
        {3, "05032026071409.007 [>] text"},
        {4, ""},
        {-1, ""},
    };
    // The expected prefix runs day, month, four-digit year, hour, minute and second together, then
    // a dot and three-digit milliseconds, so 7 ms shows as .007.
    const QDateTime stamp(QDate(2026, 3, 5), QTime(7, 14, 9, 7));
    for (const Case& c : cases)
        EXPECT_EQ(TCore_Logfile::FormatLine(stamp, "text", c.Kind), QByteArray(c.Expected)) << c.Kind;
}

TEST(Core_LogfileTest, MainLogIsCreatedWithItsFolderAndAppendsAcrossRuns) {
    TTempProgramFolder folder(false);
    TFakeClock clock(QDateTime(QDate(2026, 12, 24), QTime(23, 59, 58, 120)));
    TClockScope scope(clock);
    const QString path = folder.File("Logfile/LogFile.txt");
    // Removing the file first means the expected content is exactly the two lines written here,
    // even if the folder already held a log.
    QFile::remove(path);
    {
        TCore_LogManager manager;
        // Asking twice with the same kind and number must return the same pointer, so one file
        // object per kind is shared.
        TCore_Logfile* log = manager.GetLog(TCore_LogManager::kMainLog, 0);
        EXPECT_EQ(log, manager.GetLog(TCore_LogManager::kMainLog, 0));
        EXPECT_EQ(log->FileName(), path);
        log->Info("first");
        // Kind 4 has no marker, so this write adds nothing.
        log->Write("dropped", 4);
    }
    {
        // A fresh manager reopens the same file and appends, so the first run's line stays in
        // place.
        TCore_LogManager manager;
        manager.GetLog(TCore_LogManager::kMainLog, 0)->Error("second");
    }
    // Every line ends in CR LF, and the fake clock pins both stamps to the same value.
    EXPECT_EQ(ReadAll(path), QByteArray("24122026235958.120 [I] first\r\n24122026235958.120 [E] second\r\n"));
}

TEST(Core_LogfileTest, WriteDataHexRunsTogetherAndRawKeepsBytes) {
    TTempProgramFolder folder(false);
    TCore_Logfile log(folder.File("Logfile/x/data.log"));
    // Flag 1 writes the bytes as uppercase hex pairs with no separators, so bytes 0x02 0xFF become
    // 02FF. Flag 0 keeps the raw bytes, and flag 2 writes nothing.
    log.WriteData(QByteArray("\x02\xFF", 2), 1, TCore_Logfile::kReceived);
    log.WriteData("ABC", 0, TCore_Logfile::kSent);
    log.WriteData("ignored", 2, TCore_Logfile::kSent);
    const QList<QByteArray> lines = ReadAll(log.FileName()).split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest
    EXPECT_TRUE(lines[0].endsWith(" [<] 02FF\r"));
    EXPECT_TRUE(lines[1].endsWith(" [>] ABC\r"));
}

TEST(Core_LogfileTest, DecoderLogsGetFreshNumbersAndDatedNames) {
    TTempProgramFolder folder(false);
    TFakeClock clock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    TClockScope scope(clock);
    TCore_LogManager manager;
    // Each call creates a new log with its own number, even for the same folder at the same clock
    // time.
    TCore_Logfile* a = manager.CreateLog("Logfile\\RobiLap", false, 1);
    TCore_Logfile* b = manager.CreateLog("Logfile\\RobiLap\\", false, 1);
    EXPECT_NE(a->Number(), b->Number());
    // Backslashes become forward slashes, and the name carries the creation time as day-month-year
    // and hour.minute.second.
    EXPECT_EQ(a->FileName(), folder.File("Logfile/RobiLap/LogFile [02-01-2026 03.04.05].log"));
    EXPECT_EQ(manager.FindById(b->Number()), b);
    EXPECT_EQ(manager.FindById(12345), nullptr);
    EXPECT_EQ(manager.Count(), 2);
    // Items is indexed from zero, so index 2 of two logs is past the end and gives null.
    EXPECT_EQ(manager.Items(2), nullptr);
    EXPECT_EQ(TCore_LogManager::FolderFor(TCore_LogManager::kImportLog), "Logfile/Import/");
    // With these arguments the name carries only the date, without a time.
    EXPECT_EQ(TCore_LogManager::FileNameFor(10010, 0), "LogFile [02-01-2026].log");
}

TEST(Core_LogfileTest, LinesFromManyThreadsNeverInterleave) {
    TTempProgramFolder folder(false);
    TCore_LogManager manager;
    TCore_Logfile* log = manager.GetLog(TCore_LogManager::kMainLog, 0);
    constexpr int kThreads = 6;
    constexpr int kLines = 200;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Every thread fetches the log through the manager on each line, so lookup and writing
        // both run concurrently.
        threads.emplace_back(QThread::create([&manager, t] {
            for (int i = 0; i < kLines; ++i)
                manager.GetLog(TCore_LogManager::kMainLog, 0)
                    ->Info(QString("thread %1 line %2 ").arg(t).arg(i).repeated(4));
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    const QList<QByteArray> lines = ReadAll(log->FileName()).split('\n');
    // There is one element per line, plus the empty tail after the final newline.
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    static const QRegularExpression shape(R"(^\d{14}\.\d{3} \[I\] (thread \d line \d+ ){4}\r$)");
    for (int i = 0; i < kThreads * kLines; ++i)
        ASSERT_TRUE(shape.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].constData();
}
