// Kills a process that is counting a heat at random moments: the database must stay whole, every
// lap the race engine reported as counted must be in "laps", and the next start must run normally.

#include "TempProgramFolder.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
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

// Starts the child; with killAfterMs >= 0 it is killed that long after it reported its first
// counted lap, so that a slow machine still kills a heat that is counting.
TRun RunHeat(const QString& folder, unsigned seed, int killAfterMs, int passings = -1) {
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
        if (killAfterMs >= 0 && due) {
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
