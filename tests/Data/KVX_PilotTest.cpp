/*
 * Checks that a pilot row written by TKVX_Pilot can be updated and deleted through its stamp FKey,
 * that TKVX_LinkUp stores its race kind as a group_type code, and what Reset leaves in both
 * records. The database tests open a fresh TDatabaseFixture, so rows start from an empty table and
 * the first insert gets key 1.
 */
#include "KVX_Pilot.h"
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "KVX_LinkUp.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

TEST(KVX_PilotTest, PilotRowRoundTripAndUpdateByStamp) {
    TDatabaseFixture db;
    TKVX_Pilot pilot;
    pilot.SetValues(3, 40, 41, 2);
    ASSERT_EQ(pilot.Insert(), 1u);
    EXPECT_NE(pilot.FKey, 0);

    // With Key cleared, the FKey stamp that Insert set is the only handle left on the row, so the
    // Update and Delete below are expected to find the row by the stamp alone.
    pilot.Key = 0; // inserted and updated in one run without reading its key
    pilot.Position = 5;
    EXPECT_TRUE(pilot.Update());
    QSqlRecord row;
    db.Client().SelectSql("SELECT * FROM pilot", {}, [&](const QSqlRecord& r) { row = r; });
    EXPECT_EQ(row.value("group_id").toInt(), 3);
    EXPECT_EQ(row.value("pilot_id").toInt(), 40);
    EXPECT_EQ(row.value("mechanic_id").toInt(), 41);
    EXPECT_EQ(row.value("p_pos").toInt(), 5);
    EXPECT_EQ(row.value("f_key").toLongLong(), pilot.FKey);

    EXPECT_TRUE(pilot.Delete());
    EXPECT_EQ(db.RowCount("pilot"), 0);
}

TEST(KVX_PilotTest, LinkUpStoresRaceKindAsTableCode) {
    struct Case {
        quint8 raceKind;
        QVariant stored;
    };
    // Race kinds 2, 3 and 4 are expected as codes 0, 1 and 2 (kind minus two); kinds 5, 6 and 0
    // are expected as SQL NULL.
    const Case cases[] = {{2, 0}, {3, 1}, {4, 2}, {5, QVariant()}, {6, QVariant()}, {0, QVariant()}};
    for (const Case& c : cases) {
        // A fixture per case keeps each new link at key 1, which the queries below rely on.
        TDatabaseFixture db;
        TKVX_LinkUp link;
        link.SetValues(1, 2, 3, c.raceKind);
        ASSERT_EQ(link.Insert(), 1u);
        const QVariant stored = db.Scalar("SELECT group_type FROM linkup WHERE key = 1");
        // Nullness is compared on its own because a null QVariant and a stored 0 would both read 0
        // through toInt.
        EXPECT_EQ(stored.isNull(), c.stored.isNull()) << int(c.raceKind);
        if (!c.stored.isNull()) {
            EXPECT_EQ(stored.toInt(), c.stored.toInt()) << int(c.raceKind);
        }
        EXPECT_EQ(db.Scalar("SELECT group_id FROM linkup WHERE key = 1").toInt(), 3);
    }
}

TEST(KVX_PilotTest, ClearDefaults) {
    TKVX_LinkUp link;
    EXPECT_EQ(link.RaceKind, 0);
    link.SetValues(1, 2, 3, 3);
    link.Reset();
    // Reset gives RaceKind 6, while a newly constructed link starts at 0, so the two cleared
    // states differ.
    EXPECT_EQ(link.RaceKind, 6);
    EXPECT_EQ(link.EventKey + link.SectionKey + link.GroupKey, 0u);
    TKVX_Pilot pilot;
    pilot.SetValues(1, 2, 3, 4);
    pilot.Reset();
    EXPECT_EQ(pilot.GroupKey + pilot.ParticipantKey + pilot.MechanicKey + pilot.Position, 0u);
}
