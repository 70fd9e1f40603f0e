/*
 * Stores and loads lap records against a fresh test database. A lap is written without a stamp and
 * keeps key 0 after insert, so success is read from Stored(). The tests cover every written
 * column, the classification encoding, updates without a key, filtered loading in key order,
 * LoadLaps leaving the list unchanged on failure, and what Clone copies.
 */
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "KVX_LapList.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {
class KVX_LapTest : public ::testing::Test {
protected:
    TDatabaseFixture Db;

    // Inserts a lap with the given group, pilot, heat, lap number and validity, and fails the test
    // if it was not stored. The tests expect the first call to get row key 1 and each later call
    // the next key.
    static void Store(quint32 group, quint32 pilot, quint32 heat, quint32 lapNr, bool valid) {
        TKVX_Lap lap;
        lap.GroupId = group;
        lap.PilotId = pilot;
        lap.HNr = heat;
        lap.LapNr = lapNr;
        lap.ValidLap = valid;
        lap.Insert();
        ASSERT_TRUE(lap.Stored());
    }
};
} // namespace

TEST_F(KVX_LapTest, InsertWritesEveryColumnWithoutStampAndKeepsKeyZero) {
    TKVX_Lap lap;
    lap.GroupId = 3;
    lap.PilotId = 4;
    lap.HNr = 2;
    lap.LapNr = 7;
    // 4,000,000,000 is above the signed 32-bit range, so this checks that the unsigned sequence
    // number is stored whole.
    lap.SeqNr = 4000000000u;
    lap.TxNr = "1234567";
    lap.LTimeAbs = 300123;
    lap.LTime = 30456;
    lap.HitNr = 12;
    // A negative strength checks that the sign is kept.
    lap.StrengthNr = -80;
    lap.BatteryLoop = 1;
    lap.AMBID_Source = 3;
    lap.TrackCondition = 1;
    lap.ValidLap = true;
    lap.ManualLap = true;
    EXPECT_EQ(lap.Insert(), 0u);
    EXPECT_TRUE(lap.Stored());
    EXPECT_EQ(lap.Key, 0u);

    QSqlRecord row;
    Db.Client().SelectSql("SELECT * FROM laps", {}, [&](const QSqlRecord& r) { row = r; });
    // Laps leave the stamp column null.
    EXPECT_TRUE(row.value("f_key").isNull());
    EXPECT_EQ(row.value("group_id").toInt(), 3);
    EXPECT_EQ(row.value("pilot_id").toInt(), 4);
    EXPECT_EQ(row.value("h_nr").toInt(), 2);
    EXPECT_EQ(row.value("lap_nr").toInt(), 7);
    EXPECT_EQ(row.value("seq_nr").toLongLong(), 4000000000LL);
    EXPECT_EQ(row.value("tx_nr").toString(), "1234567");
    EXPECT_EQ(row.value("l_time_abs").toInt(), 300123);
    EXPECT_EQ(row.value("l_time").toInt(), 30456);
    EXPECT_EQ(row.value("hit_nr").toInt(), 12);
    EXPECT_EQ(row.value("strength_nr").toInt(), -80);
    EXPECT_EQ(row.value("battery_loop").toInt(), 1);
    EXPECT_EQ(row.value("AMBID_Source").toInt(), 3);
    EXPECT_EQ(row.value("track_condition").toInt(), 1);
    EXPECT_TRUE(row.value("valid_lap").toBool());
    EXPECT_TRUE(row.value("manual_lap").toBool());
}

TEST_F(KVX_LapTest, ClassificationIsStoredPlusOneOrNotAtAll) {
    struct Case {
        quint8 classification;
        QVariant stored;
    };
    // Classification 0 is stored as 1 and 4 as 5, while 5 is stored as null. Each case builds its
    // own fixture so the single-row query sees only that lap.
    const Case cases[] = {{0, 1}, {4, 5}, {5, QVariant()}};
    for (const Case& c : cases) {
        TDatabaseFixture db;
        TKVX_Lap lap;
        lap.Classification = c.classification;
        lap.Insert();
        const QVariant stored = db.Scalar("SELECT lap_classify FROM laps");
        EXPECT_EQ(stored.isNull(), c.stored.isNull()) << int(c.classification);
        if (!c.stored.isNull()) {
            EXPECT_EQ(stored.toInt(), c.stored.toInt()) << int(c.classification);
        }
    }
}

TEST_F(KVX_LapTest, UpdateOfLapWithoutKeyWritesNothing) {
    Store(1, 1, 1, 1, true);
    TKVX_Lap lap;
    lap.LapNr = 99;
    // A lap with key 0 reports success on Update but changes no row; the stored lap keeps lap
    // number 1.
    EXPECT_TRUE(lap.Update());
    EXPECT_EQ(Db.Scalar("SELECT lap_nr FROM laps").toInt(), 1);
}

TEST_F(KVX_LapTest, LoadLapsFiltersByHeatPilotAndValidityInKeyOrder) {
    Store(1, 5, 1, 1, true);
    Store(1, 5, 1, 0, false);
    Store(1, 6, 1, 1, true); // other pilot
    Store(2, 5, 1, 1, true); // other group
    Store(1, 5, 2, 1, true); // other heat
    Store(1, 5, 1, 2, true);

    TKVX_LapList counted;
    // Only rows matching group 1, heat 1 and pilot 5 are loaded. Without invalid laps, that gives
    // keys 1 and 6.
    ASSERT_TRUE(counted.LoadLaps(1, 1, 5, false));
    ASSERT_EQ(counted.Count(), 2);
    EXPECT_EQ(counted.GetItem(0)->Key, 1u);
    EXPECT_EQ(counted.GetItem(1)->Key, 6u);
    EXPECT_EQ(counted.GetItem(1)->LapNr, 2u);

    TKVX_LapList all;
    ASSERT_TRUE(all.LoadLaps(1, 1, 5, true));
    ASSERT_EQ(all.Count(), 3);
    // With invalid laps included, key 2 with lap number 0 comes second, which shows the order is
    // by key and not by lap number.
    EXPECT_EQ(all.GetItem(1)->Key, 2u);
    EXPECT_FALSE(all.GetItem(1)->ValidLap);
}

TEST_F(KVX_LapTest, LoadLapsReportsFailureInsteadOfPartialList) {
    Store(1, 5, 1, 1, true);
    Store(1, 5, 1, 2, true);
    // A row whose key does not fit the record: the load fails after two good rows.
    ASSERT_TRUE(Db.Client().ExecSql(
        "INSERT INTO laps (key, group_id, pilot_id, h_nr, valid_lap) VALUES (5000000000, 1, 5, 1, 1)"));
    TKVX_LapList list;
    list.Add(new TKVX_Lap);
    // The failed load keeps the list's one earlier entry. It neither adds the two good rows nor
    // clears the list, and the same holds below when the table is missing.
    EXPECT_FALSE(list.LoadLaps(1, 1, 5, true));
    EXPECT_EQ(list.Count(), 1); // as before the call

    ASSERT_TRUE(Db.Client().ExecSql("DROP TABLE laps"));
    EXPECT_FALSE(list.LoadLaps(1, 1, 5, true));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(KVX_LapTest, FailedInsertIsReported) {
    ASSERT_TRUE(Db.Client().ExecSql("DROP TABLE laps"));
    TKVX_Lap lap;
    lap.Insert();
    EXPECT_FALSE(lap.Stored());
}

TEST_F(KVX_LapTest, CloneCopiesAllButStampLockAndTrackCondition) {
    TKVX_Lap lap;
    lap.Key = 9;
    lap.FKey = 10;
    lap.Locked = true;
    lap.TxNr = "77";
    lap.LTime = 1234;
    lap.Classification = 2;
    lap.TrackCondition = 1;
    lap.ValidLap = true;
    // The clone keeps key 9 and the lap data, but its stamp is 0, its lock is cleared and its
    // track condition is 0.
    const auto clone = lap.Clone();
    EXPECT_EQ(clone->Key, 9u);
    EXPECT_EQ(clone->FKey, 0);
    EXPECT_FALSE(clone->Locked);
    EXPECT_EQ(clone->TxNr, "77");
    EXPECT_EQ(clone->LTime, 1234u);
    EXPECT_EQ(clone->Classification, 2);
    EXPECT_EQ(clone->TrackCondition, 0);
    EXPECT_TRUE(clone->ValidLap);
}
