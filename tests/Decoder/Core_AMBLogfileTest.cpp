/*
 * Checks TCore_AMBLogfile against a fake clock and a temporary program folder: Open takes a
 * folder, a line limit, a dated-file flag and an enable flag, buffered lines reach disk once three
 * seconds of clock time have passed, and each run opens with a blank line, a framed time stamp and
 * another blank line.
 */
#include "Core_AMBLogfile.h"
#include "Platform_FakeClock.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Decodes as Latin-1 and splits on CRLF, dropping the empty piece after the final terminator; a
// missing file gives an empty list.
QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct AMBLogfileTest : ::testing::Test {
    TFakeClock clock{QDateTime(QDate(2026, 6, 6), QTime(10, 0, 5))};
    TClockScope scope{clock};
    TTempProgramFolder folder{false};
    QString logFolder = folder.Path() + "AmbLogfile";
};

} // namespace

TEST_F(AMBLogfileTest, DisabledCreatesNoFolderAndNoFile) {
    TCore_AMBLogfile log;
    // With the enable flag false, not even the folder is made, after ten seconds and a Flush.
    log.Open(logFolder, 10000, true, false);
    clock.Advance(10000);
    log.Flush();
    EXPECT_FALSE(QDir(logFolder).exists());
}

TEST_F(AMBLogfileTest, DatedModeWritesANewFileOfThreeLinesWithinThreeSeconds) {
    TCore_AMBLogfile log;
    log.Open(logFolder, 10000, true, true);
    const QString file = logFolder + "/logfile [2026-06-06 10-00-05].txt";
    EXPECT_EQ(log.FileName(), file);
    // Nothing is on disk at 2999 ms; the write happens at exactly 3000 ms.
    clock.Advance(2999);
    EXPECT_FALSE(QFile::exists(file));
    clock.Advance(1);
    const QStringList lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(lines[1].startsWith("--[ ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" ]" + QString(63, '-')));
    EXPECT_TRUE(lines[1].contains("10:00:05"));
    EXPECT_EQ(lines[2], "");
    // A second run in the same second gets a file of its own.
    TCore_AMBLogfile second;
    second.Open(logFolder, 10000, true, true);
    second.Flush();
    EXPECT_NE(second.FileName(), file);
    EXPECT_EQ(ReadLines(file).size(), 3);
}

TEST_F(AMBLogfileTest, SingleFileKeepsTheNewestLines) {
    struct Case {
        int MaxLines;
        int OldLines;
        int Kept; // old lines left before the header
    };
    // A limit of 5 with 10 old lines keeps 5 - 3 header lines = 2 old ones (old 9 and old 10); a
    // limit of 0, or 20 above the old count, keeps all 10.
    const Case cases[] = {{5, 10, 2}, {0, 10, 10}, {20, 10, 10}};
    for (const Case& c : cases) {
        QDir().mkpath(logFolder);
        QFile f(logFolder + "/logfile.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= c.OldLines; ++i)
            f.write(QByteArray("old ") + QByteArray::number(i) + "\r\n");
        f.close();
        TCore_AMBLogfile log;
        log.Open(logFolder, c.MaxLines, false, true);
        clock.Advance(3000);
        const QStringList lines = ReadLines(logFolder + "/logfile.txt");
        ASSERT_EQ(lines.size(), c.Kept + 3) << c.MaxLines;
        EXPECT_EQ(lines[0], QString("old %1").arg(c.OldLines - c.Kept + 1)) << c.MaxLines;
        EXPECT_TRUE(lines[c.Kept + 1].startsWith("--[ "));
    }
}

TEST_F(AMBLogfileTest, DatedModeStartsANewFileWhenOneIsFull) {
    TCore_AMBLogfile log;
    log.Open(logFolder, 4, true, true);
    const QString first = log.FileName();
    log.AddLine("a");
    // With a limit of 4 the header plus "a" fill the file, so it is written at once, a new name is
    // chosen and the buffer empties; the header line is taken from the file since its time text
    // varies.
    EXPECT_EQ(ReadLines(first), QStringList({"", ReadLines(first).value(1), "", "a"}));
    EXPECT_NE(log.FileName(), first);
    EXPECT_TRUE(log.Lines().isEmpty());
}
