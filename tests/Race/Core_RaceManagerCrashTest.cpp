// Kills a process that is counting a heat at random moments: the database must stay whole, every
// lap the race engine reported as counted must be in "laps", and the next start must run normally.

#include "Core_TextIds.h"
#include "DatabaseFixture.h"
#include "InterruptedHeatTexts.h"
#include "Race_ReportManager.h"
#include "Report_ConfigManager.h"
#include "Report_InterruptedHeats.h"
#include "TempProgramFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <random>

namespace {

struct TRun {
    quint32 Group = 0;
    QMap<QString, int> Laps; // transponder -> highest lap reported as counted
    bool Done = false;
};

void TakeLines(QByteArray& pending, TRun& run) {
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QList<QByteArray> words = pending.left(end).split(' ');
        pending.remove(0, end + 1);
        if (words.value(0) == "READY")
            run.Group = words.value(1).toUInt();
        else if (words.value(0) == "LAP" && words.size() == 4)
            run.Laps[QString::fromLatin1(words[1])] = words[2].toInt();
        else if (words.value(0) == "DONE")
            run.Done = true;
    }
}

int CountedLaps(const TRun& run) {
    int laps = 0;
    for (int n : run.Laps)
        laps += n;
    return laps;
}

// Starts the child; with killAfterMs >= 0 it is killed that long after it reported its first
// counted lap (so that a slow machine still kills a heat that is counting), with killAfterLaps >= 0
// once it reported that many counted laps.
TRun RunHeat(const QString& folder, unsigned seed, int killAfterMs, int passings = -1, int killAfterLaps = -1) {
    QProcess child;
    QStringList args{folder, QString::number(seed)};
    if (passings >= 0)
        args << QString::number(passings);
    child.start(QStringLiteral(QUENDRA_CRASH_HEAT), args);
    EXPECT_TRUE(child.waitForStarted(10000));
    TRun run;
    QByteArray pending;
    QElapsedTimer started;
    started.start();
    QElapsedTimer counting;
    while (child.state() == QProcess::Running) {
        child.waitForReadyRead(20);
        pending += child.readAllStandardOutput();
        TakeLines(pending, run);
        if (!run.Laps.isEmpty() && !counting.isValid())
            counting.start();
        // A heat that counts nothing for 30 s is killed too: the run then reports no lap.
        const bool due = counting.isValid() ? counting.elapsed() >= killAfterMs : started.elapsed() > 30000;
        if ((killAfterMs >= 0 && due) || (killAfterLaps >= 0 && CountedLaps(run) >= killAfterLaps)) {
            child.kill(); // SIGKILL: no clean-up of any kind
            break;
        }
    }
    child.waitForFinished(10000);
    pending += child.readAllStandardOutput();
    TakeLines(pending, run);
    return run;
}

class TDatabaseCheck {
public:
    explicit TDatabaseCheck(const QString& file) : FName("crash-" + QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", FName);
        db.setDatabaseName(file);
        db.open();
    }
    ~TDatabaseCheck() {
        QSqlDatabase::database(FName).close();
        QSqlDatabase::removeDatabase(FName);
    }
    QString Integrity() const {
        QSqlQuery q(QSqlDatabase::database(FName));
        return q.exec("PRAGMA integrity_check") && q.next() ? q.value(0).toString() : "no answer";
    }
    int CountedLaps(quint32 group, const QString& tx) const {
        QSqlQuery q(QSqlDatabase::database(FName));
        q.prepare("SELECT COUNT(*) FROM laps WHERE group_id = ? AND tx_nr = ? AND valid_lap = 1");
        q.addBindValue(group);
        q.addBindValue(tx);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private:
    QString FName;
};

void ExpectEveryReportedLapStored(const QString& folder, const TRun& run, int kill) {
    TDatabaseCheck db(folder + "Database/KVX_DB.db");
    EXPECT_EQ(db.Integrity(), "ok") << "after kill " << kill;
    for (auto it = run.Laps.cbegin(); it != run.Laps.cend(); ++it)
        EXPECT_GE(db.CountedLaps(run.Group, it.key()), it.value())
            << "transponder " << it.key().toStdString() << " after kill " << kill;
}

} // namespace

TEST(Core_RaceManagerCrashTest, KilledHeatsLoseNoCountedLapAndTheNextStartRuns) {
    TTempProgramFolder folder;
    std::mt19937 random(20261212);
    int reported = 0;
    for (int kill = 1; kill <= 20; ++kill) {
        const TRun run = RunHeat(folder.Path(), unsigned(kill), 30 + int(random() % 400));
        ASSERT_NE(run.Group, 0u) << "the heat did not start before kill " << kill;
        for (int laps : run.Laps)
            reported += laps;
        ExpectEveryReportedLapStored(folder.Path(), run, kill);
    }
    EXPECT_GT(reported, 20); // the kills hit heats that were counting

    const TRun after = RunHeat(folder.Path(), 99, -1, 300);
    EXPECT_TRUE(after.Done);
    EXPECT_FALSE(after.Laps.isEmpty());
    ExpectEveryReportedLapStored(folder.Path(), after, 21);
}

namespace {

// The persons and entries of the child's twelve drivers (entry keys 1 to 12, the keys its
// members carry), as the person administration would have stored them.
void AddDrivers(const QString& file) {
    const QString name = "drivers-" + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (int i = 1; i <= 12; ++i) {
            const QString tx = QString::number(7000 + i);
            ASSERT_TRUE(q.exec(QString("INSERT INTO users (key, last_name, first_name) VALUES (%1, 'Driver %2', "
                                       "'First')")
                                   .arg(i)
                                   .arg(tx)));
            ASSERT_TRUE(q.exec(
                QString("INSERT INTO user_adds (key, user_id, transponder_id1) VALUES (%1, %1, '%2')").arg(i).arg(tx)));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The lap cells of a heat page's lap grids (a time, bold when marked, in brackets when manual).
qsizetype LapCells(const QString& html) {
    static const QRegularExpression cell(R"(width="56" align="right">(<b>)?\(?[0-9])");
    qsizetype n = 0;
    for (auto it = cell.globalMatch(html); it.hasNext(); it.next())
        ++n;
    return n;
}

} // namespace

TEST(Core_RaceManagerCrashTest, KilledHeatIsReportedAtTheNextStartAndItsRowsGoOnlyAfterThePage) {
    TTempProgramFolder folder;
    AddDrivers(folder.File("Database/KVX_DB.db"));
    const TRun run = RunHeat(folder.Path(), 11, -1, -1, 60);
    ASSERT_NE(run.Group, 0u);
    ASSERT_GE(CountedLaps(run), 60);

    TDatabaseFixture db(folder.Path());
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, InterruptedHeatTexts);
    const qint64 counted =
        db.Scalar("SELECT count(*) FROM laps WHERE group_id = ? AND valid_lap = 1", {run.Group}).toLongLong();
    const qint64 rows = db.RowCount("laps");
    EXPECT_GE(counted, CountedLaps(run));
    qint64 rowsAtWrite = -1;
    const auto writer = [&](const TReport_HeatInput& heat) {
        rowsAtWrite = db.RowCount("laps");
        return reports.CreateOnlineReport(heat, 0);
    };
    QStringList notices;
    const auto notice = [&](quint8, const QString& text) { notices << text; };

    // A start that cannot write the page keeps every row: a file stands where the folder belongs.
    {
        QFile blocker(folder.File("Reports"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(TReport_InterruptedHeats::ReportAll(InterruptedHeatTexts, {}, writer, notice), 0);
    EXPECT_EQ(notices, QStringList{QString("kept %1").arg(counted)});
    EXPECT_EQ(db.RowCount("laps"), rows);

    // The next start writes the page of every counted lap and only then removes the rows.
    ASSERT_TRUE(QFile::remove(folder.File("Reports")));
    notices.clear();
    EXPECT_EQ(TReport_InterruptedHeats::ReportAll(InterruptedHeatTexts, {}, writer, notice), 1);
    EXPECT_EQ(rowsAtWrite, rows);
    EXPECT_EQ(db.RowCount("laps"), 0);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().section(' ', 1, 1).toLongLong(), counted);
    const QString file = notices.first().section(' ', 3); // "reported <laps> in <file>"
    EXPECT_TRUE(file.startsWith(folder.Path() + "Reports/")) << file.toStdString();
    QFile page(file);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromLatin1(page.readAll());
    EXPECT_TRUE(html.contains("Group 1 - Interrupted heat"));
    EXPECT_EQ(LapCells(html), counted);
    for (auto it = run.Laps.cbegin(); it != run.Laps.cend(); ++it)
        EXPECT_TRUE(html.contains("Driver " + it.key() + " First")) << it.key().toStdString();
}
