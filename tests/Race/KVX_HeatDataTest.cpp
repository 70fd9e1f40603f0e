/*
 * Checks TKVX_HeatData against a test database. It covers the defaults after construction, the
 * limits on start and end modes, and how Insert, Update, Store and Delete write, find and remove
 * its heat_data row. Tests that compare times install a TFakeClock through TClockScope before
 * building the object, so the times it stamps equal clock.Now(). Each test opens its own
 * TDatabaseFixture. Rows reads the table back ordered by key, so row 0 is the first row written.
 */
#include "KVX_HeatData.h"

#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "Platform_FakeClock.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

// Collects every heat_data row in key order through the fixture's client. The callback runs once
// per row, so an empty table yields an empty list.
QList<QSqlRecord> Rows(TDatabaseFixture& db) {
    QList<QSqlRecord> rows;
    db.Client().SelectSql("SELECT * FROM heat_data ORDER BY key", {}, [&](const QSqlRecord& r) { rows << r; });
    return rows;
}

TEST(KVX_HeatDataTest, ClearSetsDefaultsWithTimesNow) {
    TFakeClock clock;
    // The scope must exist before the object is built, because construction stamps StartTime and
    // EndTime from the clock; built earlier, they would not match clock.Now().
    TClockScope scope(clock);
    TKVX_HeatData data;
    EXPECT_EQ(data.StartTime, clock.Now());
    EXPECT_EQ(data.EndTime, clock.Now());
    EXPECT_EQ(data.Rating, 0);
    EXPECT_FALSE(data.Started);
    EXPECT_FALSE(data.Confirmed);
    // Counted is the only flag that starts true.
    EXPECT_TRUE(data.Counted);
}

TEST(KVX_HeatDataTest, SetModesTakesOnlyZeroOrOne) {
    struct Case {
        quint8 start, end, startAfter, endAfter;
    };
    // Each case starts from start mode 1 and end mode 1.
    const Case cases[] = {
        {0, 0, 0, 0},
        {2, 0, 1, 0},
        {0, 2, 0, 1},
        {255, 7, 1, 1},
    };
    for (const Case& c : cases) {
        TKVX_HeatData data;
        // Setting both modes to 1 first shows that a refused value keeps the previous mode instead
        // of zeroing it. For example, start 2 leaves start mode 1, while end 0 is taken.
        data.SetModes(1, 1);
        data.SetModes(c.start, c.end);
        EXPECT_EQ(data.StartMode, c.startAfter) << int(c.start);
        EXPECT_EQ(data.EndMode, c.endAfter) << int(c.end);
    }
}

TEST(KVX_HeatDataTest, InsertRoundTripsEveryColumn) {
    TFakeClock clock;
    TClockScope scope(clock);
    TDatabaseFixture db;
    TKVX_HeatData data;
    data.SetKeys(5, 2);
    data.SetModes(1, 1);
    // Eight minutes before now, so the stored start time differs from the end time, which stays at
    // clock.Now() and is checked below.
    data.StartTime = clock.Now().addSecs(-480);
    data.Rating = 1;
    data.Started = true;
    data.Confirmed = true;
    data.Counted = false;
    // Insert returns the new row's key, and zero means the write failed, as the failed-insert test
    // relies on.
    const quint32 key = data.Insert();
    ASSERT_GT(key, 0u);

    const QList<QSqlRecord> rows = Rows(db);
    ASSERT_EQ(rows.size(), 1);
    const QSqlRecord& row = rows[0];
    EXPECT_EQ(row.value("key").toLongLong(), key);
    EXPECT_EQ(row.value("f_key").toLongLong(), data.FKey);
    EXPECT_EQ(row.value("group_id").toInt(), 5);
    EXPECT_EQ(row.value("h_nr").toInt(), 2);
    EXPECT_EQ(row.value("startmode").toInt(), 1);
    EXPECT_EQ(row.value("endmode").toInt(), 1);
    // Times are stored as ISO text with milliseconds, so they are parsed back in that format
    // before comparing.
    EXPECT_EQ(QDateTime::fromString(row.value("starttime").toString(), Qt::ISODateWithMs), data.StartTime);
    EXPECT_EQ(QDateTime::fromString(row.value("endtime").toString(), Qt::ISODateWithMs), clock.Now());
    EXPECT_EQ(row.value("rating").toInt(), 1);
    EXPECT_EQ(row.value("started").toInt(), 1);
    EXPECT_EQ(row.value("confirmed").toInt(), 1);
    EXPECT_EQ(row.value("counted").toInt(), 0);
}

TEST(KVX_HeatDataTest, UpdateBeforeInsertStoresMinimalRowThenRewritesIt) {
    TDatabaseFixture db;
    TKVX_HeatData data;
    data.SetKeys(9, 3);
    data.Rating = 1;
    data.Started = true;
    // Update on an object that has no key still succeeds: it writes a row and fills both Key and
    // the FKey stamp.
    EXPECT_TRUE(data.Update());
    ASSERT_GT(data.Key, 0u);
    EXPECT_NE(data.FKey, 0);

    const QList<QSqlRecord> rows = Rows(db);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("key").toLongLong(), data.Key);
    EXPECT_EQ(rows[0].value("group_id").toInt(), 9);
    EXPECT_EQ(rows[0].value("h_nr").toInt(), 3);
    EXPECT_EQ(rows[0].value("rating").toInt(), 1);
    EXPECT_EQ(rows[0].value("started").toInt(), 1);
    EXPECT_EQ(rows[0].value("counted").toInt(), 1);

    // A second update rewrites the same row.
    data.Confirmed = true;
    // The second Update reuses the key from the first, so the row count stays at one.
    EXPECT_TRUE(data.Update());
    EXPECT_EQ(db.RowCount("heat_data"), 1);
    EXPECT_EQ(db.Scalar("SELECT confirmed FROM heat_data").toInt(), 1);
}

TEST(KVX_HeatDataTest, StoreWithStampFindsItsRow) {
    TDatabaseFixture db;
    TKVX_HeatData data;
    data.SetKeys(1, 1);
    const quint32 key = data.Insert();
    // Clearing Key makes Store locate the row by its FKey stamp; finding it restores the same key
    // and adds no second row.
    data.Key = 0;
    EXPECT_TRUE(data.Store());
    EXPECT_EQ(data.Key, key);
    EXPECT_EQ(db.RowCount("heat_data"), 1);
    EXPECT_TRUE(data.Delete());
    EXPECT_EQ(db.RowCount("heat_data"), 0);
}

// An update after a failed insert finds no row by its stamp: it writes the row now, and
// reports failure while the database still fails.
TEST(KVX_HeatDataTest, UpdateAfterAFailedInsertWritesTheRowOrFails) {
    TDatabaseFixture db;
    TKVX_HeatData data;
    data.SetKeys(3, 2);
    // Renaming the table makes every statement against heat_data fail until it is renamed back,
    // while the table keeps its schema.
    ASSERT_TRUE(db.Client().ExecSql("ALTER TABLE heat_data RENAME TO heat_data_away"));
    EXPECT_EQ(data.Insert(), 0u);
    EXPECT_FALSE(data.Update());
    ASSERT_TRUE(db.Client().ExecSql("ALTER TABLE heat_data_away RENAME TO heat_data"));
    data.Confirmed = true;
    // With the table back, Update writes the row with the current values: the keys from SetKeys
    // and the Confirmed flag set after the failure.
    EXPECT_TRUE(data.Update());
    EXPECT_NE(data.Key, 0u);
    EXPECT_EQ(db.RowCount("heat_data"), 1);
    EXPECT_EQ(db.Scalar("SELECT confirmed FROM heat_data WHERE key = ?", {data.Key}).toInt(), 1);
    EXPECT_EQ(db.Scalar("SELECT group_id FROM heat_data WHERE key = ?", {data.Key}).toInt(), 3);
}

} // namespace
