#include "Report_InterruptedHeats.h"
#include "Core_TextIds.h"
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "InterruptedHeatTexts.h"
#include "SystemMessage.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr quint32 kProvisional = 2000000001u;

// What a killed run leaves: group 7 (number 2) with its pilot rows and heat data, a member named
// by his entry, a member whose entry is gone, a provisional driver whose transponder is another
// person's transponder 1 and one nobody carries; and, run before it, laps of group 3 whose group
// and pilot rows an earlier start already emptied.
class Report_InterruptedHeatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sql("INSERT INTO users (key, last_name, first_name) VALUES (1, 'Meier', 'Hans'), (2, 'Huber', 'Eva')");
        Sql("INSERT INTO user_adds (key, user_id, transponder_id1, lic_code) VALUES (1, 1, '1001', 'L-17'), "
            "(2, 2, '555', '')");
        Sql("INSERT INTO groups (key, g_nr, g_type) VALUES (7, 2, 3)");
        Sql("INSERT INTO pilot (key, group_id, pilot_id, p_pos) VALUES (40, 7, 1, 1), (41, 7, 99, 2)");
        Sql("INSERT INTO heat_data (group_id, h_nr, starttime) VALUES (7, 1, '2026-03-07T14:20:00.000')");
        // pilot, transponder, counted, lap time, total, manual
        Lap(3, 5, "1001", false, 0, 0);
        Lap(3, 5, "1001", true, 30000, 30000);
        Lap(7, 40, "1001", false, 0, 0);
        Lap(7, kProvisional, "555", false, 0, 0);
        Lap(7, 40, "1001", true, 20000, 20000);
        Lap(7, kProvisional, "555", true, 21000, 21000);
        Lap(7, kProvisional + 1, "888", false, 0, 0);
        Lap(7, 41, "1002", false, 0, 0);
        Lap(7, 40, "1001", true, 19000, 39000);
        Lap(7, kProvisional, "555", true, 18000, 39000, true);
        Lap(7, kProvisional + 1, "888", true, 25000, 25000);
        Sql("INSERT INTO results (group_id, h_nr, pilot_id) VALUES (7, 1, 40), (3, 1, 5)");
    }
    void Sql(const QString& sql) { ASSERT_TRUE(Db.Client().ExecSql(sql)) << sql.toStdString(); }
    void Lap(quint32 group, quint32 pilot, const QString& tx, bool counted, quint32 time, quint32 total,
             bool manual = false) {
        ASSERT_TRUE(Db.Client().ExecSql("INSERT INTO laps (group_id, h_nr, pilot_id, tx_nr, valid_lap, l_time, "
                                        "l_time_abs, manual_lap) VALUES (?, 1, ?, ?, ?, ?, ?, ?)",
                                        {group, pilot, tx, counted, time, total, manual}));
    }
    qint64 Count(const QString& sql) const { return Db.Scalar(sql).toLongLong(); }

    TDatabaseFixture Db;
};

} // namespace

TEST_F(Report_InterruptedHeatsTest, EveryHeatIsReadFromItsStoredRowsAndItsDriversAreNamed) {
    TReport_PageInfo page;
    page.EventName = "Quendra";
    const auto heats = TReport_InterruptedHeats::Read(InterruptedHeatTexts, page);
    ASSERT_TRUE(heats.has_value());
    ASSERT_EQ(heats->size(), 2u);

    const TReport_InterruptedHeats::THeat& early = heats->at(0);
    EXPECT_EQ(early.GroupKey, 3u);
    EXPECT_EQ(early.Input.GroupTitleText, "Group - Interrupted heat");
    ASSERT_EQ(early.Input.Members.size(), 1);
    EXPECT_EQ(early.Input.Members[0].FullName, "Meier Hans"); // by the entry of his transponder
    EXPECT_FALSE(early.Input.Page.HeatStart.has_value());

    const TReport_InterruptedHeats::THeat& heat = heats->at(1);
    EXPECT_EQ(heat.GroupKey, 7u);
    EXPECT_EQ(heat.HeatNumber, 1u);
    EXPECT_EQ(heat.CountedLaps, 5);
    EXPECT_EQ(heat.Input.GroupTitleText, "Group 2 - Interrupted heat");
    EXPECT_EQ(heat.Input.Page.EventName, "Quendra");
    EXPECT_EQ(heat.Input.Page.HeatStart, QDateTime(QDate(2026, 3, 7), QTime(14, 20)));
    EXPECT_EQ(heat.Input.Page.HeatElapsedSeconds, 39);

    struct Case {
        QString Name;
        int CarNumber;
        quint32 Laps, TotalMs, BestMs, AverageMs;
        QString LicCode;
    };
    const Case cases[] = {
        {"Meier Hans", 1, 2, 39000, 19000, 19500, "L-17"},
        {"1002 ", 2, 0, 0, 0, 0, ""},                 // his entry is gone: his transponder
        {"Huber Eva", 3, 2, 39000, 18000, 19500, ""}, // provisional, named as the race window does
        {"888 ", 4, 1, 25000, 25000, 25000, ""},
    };
    ASSERT_EQ(heat.Input.Members.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const TReport_HeatDriver& d = heat.Input.Members[qsizetype(i)];
        EXPECT_EQ(d.FullName, c.Name);
        EXPECT_EQ(d.CarNumber, c.CarNumber) << c.Name.toStdString();
        EXPECT_EQ(d.Laps, c.Laps) << c.Name.toStdString();
        EXPECT_EQ(d.TotalMs, c.TotalMs) << c.Name.toStdString();
        EXPECT_EQ(d.BestMs, c.BestMs) << c.Name.toStdString();
        EXPECT_EQ(d.AverageMs, c.AverageMs) << c.Name.toStdString();
        EXPECT_EQ(d.LicCode, c.LicCode) << c.Name.toStdString();
        EXPECT_EQ(d.LapList.size(), qsizetype(c.Laps)) << c.Name.toStdString();
    }
    EXPECT_TRUE(heat.Input.Members[2].LapList[1].Manual);
    // The grid's order of a running heat: best lap first, drivers without a lap last.
    EXPECT_EQ(heat.Input.DisplayOrder, (QList<int>{2, 0, 3, 1}));
}

// Each driver has the car number the race grid showed with his rows, at the next start and at a
// later one that finds the pilot rows emptied: a member whose pilot row was renumbered since, a
// provisional driver after a gap. A driver whose rows keep no number (stored by an earlier
// version) takes one of those left free.
TEST_F(Report_InterruptedHeatsTest, EveryDriverHasTheCarNumberTheGridShowedWithHisRows) {
    struct Case {
        const char* Name;
        bool PilotRowsEmptied;
        std::vector<int> CarNumbers; // Meier, 1002, Huber, 888
    };
    const Case cases[] = {
        {"next start", false, {4, 2, 7, 1}},
        {"later start", true, {4, 2, 7, 1}},
    };
    Sql(QString("UPDATE laps SET car_nr = 4 WHERE pilot_id = 40"));
    Sql(QString("UPDATE laps SET car_nr = 7 WHERE pilot_id = %1").arg(kProvisional));
    Sql(QString("UPDATE laps SET car_nr = 9 WHERE group_id = 3"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.PilotRowsEmptied) {
            ASSERT_TRUE(Db.Client().EmptyTable("pilot"));
        }
        const auto heats = TReport_InterruptedHeats::Read(InterruptedHeatTexts, {});
        ASSERT_TRUE(heats.has_value());
        ASSERT_EQ(heats->size(), 2u);
        ASSERT_EQ(heats->at(0).Input.Members.size(), 1);
        EXPECT_EQ(heats->at(0).Input.Members[0].CarNumber, 9);
        const QList<TReport_HeatDriver>& members = heats->at(1).Input.Members;
        ASSERT_EQ(members.size(), qsizetype(c.CarNumbers.size()));
        std::map<QString, int> numbers;
        for (const TReport_HeatDriver& d : members)
            numbers[d.FullName] = d.CarNumber;
        const std::map<QString, int> expected = {{"Meier Hans", c.CarNumbers[0]},
                                                 {"1002 ", c.CarNumbers[1]},
                                                 {"Huber Eva", c.CarNumbers[2]},
                                                 {"888 ", c.CarNumbers[3]}};
        EXPECT_EQ(numbers, expected);
    }
}

// The race names a provisional driver by the entry of his transponder compared as a number; so
// does the page written from his rows: a tag typed in lower case or without its leading zeros.
TEST_F(Report_InterruptedHeatsTest, ProvisionalDriverIsNamedByHisEntryHoweverItsTransponderWasTyped) {
    struct Case {
        const char* Stored;
        const char* Sent;
    };
    const Case cases[] = {{"A1B2C3", "00A1B2C3"}, {"a1b2c3", "00A1B2C3"}, {"12345", "00012345"}, {"0555", "555"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        Sql(QString("UPDATE user_adds SET transponder_id1 = '%1' WHERE key = 2").arg(c.Stored));
        Sql(QString("UPDATE laps SET tx_nr = '%1' WHERE pilot_id = %2").arg(c.Sent).arg(kProvisional));
        const auto heats = TReport_InterruptedHeats::Read(InterruptedHeatTexts, {});
        ASSERT_TRUE(heats.has_value());
        ASSERT_EQ(heats->size(), 2u);
        const TReport_HeatInput& heat = heats->at(1).Input;
        ASSERT_EQ(heat.Members.size(), 4);
        EXPECT_EQ(heat.Members[2].FullName, "Huber Eva");
        EXPECT_EQ(heat.Members[2].Laps, 2u);
    }
}

TEST_F(Report_InterruptedHeatsTest, RemovingAHeatTakesOnlyTheRowsThatWereRead) {
    const auto heats = TReport_InterruptedHeats::Read(InterruptedHeatTexts, {});
    ASSERT_TRUE(heats.has_value());
    ASSERT_EQ(heats->size(), 2u);
    Lap(7, 40, "1001", true, 22000, 61000); // counted after the read: not on the page

    ASSERT_TRUE(TReport_InterruptedHeats::RemoveRows(heats->at(1)));
    EXPECT_EQ(Count("SELECT count(*) FROM laps WHERE group_id = 7"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM results WHERE group_id = 7"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM laps WHERE group_id = 3"), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM results WHERE group_id = 3"), 1);
}

TEST_F(Report_InterruptedHeatsTest, RowsStayUntilThePageExistsAndTheDirectorIsToldEitherWay) {
    struct Case {
        const char* Name;
        QString Written; // the writer's answer; "" writes a real file
        int Pages;
        qint64 LapsLeft;
        QStringList Notices;
    };
    const QString file = Db.Folder().File("Reports/page.html");
    // Rows stored without a run (by an earlier version) tell neither whether the heat was cut off
    // nor whether it finished: the notice names it neutrally.
    const Case cases[] = {
        {"nothing written", "-", 0, 11, {"without page kept 1", "without page kept 5"}},
        {"a name but no file",
         Db.Folder().File("Reports/missing.html"),
         0,
         11,
         {"without page kept 1", "without page kept 5"}},
        {"written", "", 2, 0, {"without page 1 in " + file, "without page 5 in " + file}},
    };
    for (const Case& c : cases) {
        QStringList notices;
        QList<qint64> lapsAtWrite;
        const auto writer = [&](const TReport_HeatInput&) {
            lapsAtWrite << Count("SELECT count(*) FROM laps");
            if (!c.Written.isEmpty())
                return c.Written;
            QDir().mkpath(Db.Folder().File("Reports"));
            QFile page(file);
            page.open(QIODevice::WriteOnly);
            return file;
        };
        const int pages = TReport_InterruptedHeats::ReportAll(
            InterruptedHeatTexts, {}, writer, [&](quint8 kind, const QString& text) {
                EXPECT_EQ(kind, c.Pages ? TSystemMessage::kWarning : TSystemMessage::kError) << c.Name;
                notices << text;
            });
        EXPECT_EQ(pages, c.Pages) << c.Name;
        EXPECT_EQ(notices, c.Notices) << c.Name;
        EXPECT_EQ(Count("SELECT count(*) FROM laps"), c.LapsLeft) << c.Name;
        // Each page is written while its rows are still there.
        EXPECT_EQ(lapsAtWrite, (QList<qint64>{11, 11 - (c.Pages ? 2 : 0)})) << c.Name;
    }
    EXPECT_EQ(Count("SELECT count(*) FROM results"), 0);
}

namespace {

// Two runs of heat 1 of group 7 (number 2) that never reached a page, as the race manager stores
// them: the first finished (its report failed), the second cut off. Driver 1001 is a member with
// the same pilot row in both; 555 joined the second run provisionally. The heat data row holds
// the second run's start, as its start left it. After its finish the first run took one more
// passing of 1001 that no longer counts, far beyond the heat's time.
class Report_InterruptedHeatRunsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sql("INSERT INTO users (key, last_name, first_name) VALUES (1, 'Meier', 'Hans'), (2, 'Huber', 'Eva')");
        Sql("INSERT INTO user_adds (key, user_id, transponder_id1) VALUES (1, 1, '1001'), (2, 2, '555')");
        Sql("INSERT INTO groups (key, g_nr, g_type) VALUES (7, 2, 3)");
        Sql("INSERT INTO pilot (key, group_id, pilot_id, p_pos) VALUES (40, 7, 1, 1)");
        Sql("INSERT INTO heat_data (group_id, h_nr, starttime) VALUES (7, 1, '2026-03-07T14:40:00.000')");
        Sql("INSERT INTO heat_run (key, group_id, g_nr, g_type, first_lap, starttime, finished) VALUES "
            "(1, 7, 2, 3, 0, '2026-03-07T14:20:00.000', 1)");
        Lap(40, "1001", false, 0, 0);
        Lap(40, "1001", true, 20000, 20000);
        Lap(40, "1001", true, 19000, 39000);
        Lap(40, "1001", false, 0, 598000);
        Sql("INSERT INTO heat_run (key, group_id, g_nr, g_type, first_lap, starttime, finished) VALUES "
            "(2, 7, 2, 3, 4, '2026-03-07T14:40:00.000', 0)");
        Lap(40, "1001", false, 0, 0);
        Lap(kProvisional, "555", false, 0, 0);
        Lap(40, "1001", true, 21000, 21000);
        Lap(kProvisional, "555", true, 22000, 22000);
        Lap(kProvisional, "555", true, 18000, 40000);
    }
    void Sql(const QString& sql) { ASSERT_TRUE(Db.Client().ExecSql(sql)) << sql.toStdString(); }
    void Lap(quint32 pilot, const QString& tx, bool counted, quint32 time, quint32 total) {
        ASSERT_TRUE(Db.Client().ExecSql("INSERT INTO laps (group_id, h_nr, pilot_id, tx_nr, valid_lap, l_time, "
                                        "l_time_abs, manual_lap) VALUES (7, 1, ?, ?, ?, ?, ?, 0)",
                                        {pilot, tx, counted, time, total}));
    }
    qint64 Count(const QString& sql) const { return Db.Scalar(sql).toLongLong(); }

    TDatabaseFixture Db;
};

} // namespace

// Each run is a page of its own with its start, its drivers and its laps; so it stays at a later
// start, when the master data has emptied the group, pilot and heat data rows.
TEST_F(Report_InterruptedHeatRunsTest, EachRunIsItsOwnHeatWithItsStartDriversAndCountedTime) {
    struct Case {
        const char* Name;
        bool LaterStart;
    };
    const Case cases[] = {{"the next start", false}, {"a later start", true}};
    struct Driver {
        QString Name;
        int CarNumber;
        quint32 Laps, TotalMs;
    };
    struct Run {
        QDateTime Start;
        bool CutOff;
        int CountedLaps;
        qint64 HeatSeconds;
        std::vector<Driver> Drivers;
    };
    const Run runs[] = {
        {QDateTime(QDate(2026, 3, 7), QTime(14, 20)), false, 2, 39, {{"Meier Hans", 1, 2, 39000}}},
        {QDateTime(QDate(2026, 3, 7), QTime(14, 40)),
         true,
         3,
         40,
         {{"Meier Hans", 1, 1, 21000}, {"Huber Eva", 2, 2, 40000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.LaterStart) {
            for (const char* table : {"groups", "pilot", "heat_data"})
                ASSERT_TRUE(Db.Client().EmptyTable(table));
        }
        const auto heats = TReport_InterruptedHeats::Read(InterruptedHeatTexts, {});
        ASSERT_TRUE(heats.has_value());
        ASSERT_EQ(heats->size(), std::size(runs));
        for (size_t i = 0; i < std::size(runs); ++i) {
            const Run& run = runs[i];
            const TReport_InterruptedHeats::THeat& heat = heats->at(i);
            EXPECT_EQ(heat.RunKey, qint64(i + 1));
            EXPECT_EQ(heat.Input.GroupTitleText, "Group 2 - Interrupted heat");
            EXPECT_EQ(heat.Input.Page.HeatStart, run.Start);
            EXPECT_EQ(heat.CutOff, run.CutOff);
            EXPECT_EQ(heat.CountedLaps, run.CountedLaps);
            EXPECT_EQ(heat.Input.Page.HeatElapsedSeconds, run.HeatSeconds);
            ASSERT_EQ(heat.Input.Members.size(), qsizetype(run.Drivers.size())) << i;
            for (size_t d = 0; d < run.Drivers.size(); ++d) {
                const TReport_HeatDriver& row = heat.Input.Members[qsizetype(d)];
                EXPECT_EQ(row.FullName, run.Drivers[d].Name) << i;
                EXPECT_EQ(row.CarNumber, run.Drivers[d].CarNumber) << i;
                EXPECT_EQ(row.Laps, run.Drivers[d].Laps) << i;
                EXPECT_EQ(row.TotalMs, run.Drivers[d].TotalMs) << i;
            }
        }
    }
}

// The notice says "cut off" only for a run that never reached its finish and "not reported" only
// for a finished run whose report failed; rows stored without a run are named as neither. A page
// removes its run's rows and then its run; the other run keeps its rows and its run.
TEST_F(Report_InterruptedHeatRunsTest, NoticeTellsACutOffRunFromAnUnreportedOneAndPagesTakeTheirRunAlong) {
    Sql("INSERT INTO laps (group_id, h_nr, pilot_id, tx_nr, valid_lap, l_time, l_time_abs) VALUES "
        "(3, 1, 5, '1001', 1, 30000, 30000)"); // stored without a run of group 3
    Sql("INSERT INTO heat_run (group_id, g_nr, g_type, first_lap, starttime, finished) VALUES "
        "(9, 1, 3, 10, '2026-03-07T15:00:00.000', 0), (7, 2, 3, 12, '2026-03-07T15:10:00.000', 0)"); // no laps
    struct Case {
        const char* Name;
        QStringList Written; // the writer's answers, page by page; "" writes a real file
        QStringList Notices;
        qint64 LapsLeft;
        QList<qint64> RunsLeft;
    };
    const QString file = Db.Folder().File("Reports/page.html");
    const Case cases[] = {
        {"nothing written", {"-", "-", "-"}, {"unreported kept 2", "kept 3", "without page kept 1"}, 10, {1, 2}},
        {"the cut-off run written",
         {"-", "", "-"},
         {"unreported kept 2", "reported 3 in " + file, "without page kept 1"},
         5,
         {1}},
        {"all written", {"", "", ""}, {"unreported 2 in " + file, "without page 1 in " + file}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList notices;
        int page = 0;
        const auto writer = [&](const TReport_HeatInput&) {
            const QString answer = c.Written.value(page++);
            if (!answer.isEmpty())
                return answer;
            QDir().mkpath(Db.Folder().File("Reports"));
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            return file;
        };
        TReport_InterruptedHeats::ReportAll(InterruptedHeatTexts, {}, writer,
                                            [&](quint8, const QString& text) { notices << text; });
        EXPECT_EQ(notices, c.Notices);
        EXPECT_EQ(Count("SELECT count(*) FROM laps"), c.LapsLeft);
        QList<qint64> runs;
        Db.Client().SelectSql("SELECT key FROM heat_run ORDER BY key", {},
                              [&](const QSqlRecord& row) { runs << row.value(0).toLongLong(); });
        EXPECT_EQ(runs, c.RunsLeft);
    }
}
