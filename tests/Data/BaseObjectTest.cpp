#include "BaseObject.h"
#include "Core_MasterData.h"
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"
#include "Platform_FakeClock.h"

#include <gtest/gtest.h>

namespace {
// A minimal record on the table "pilot" to exercise the persistence pattern.
class TRow : public TBaseObject {
public:
    quint32 GroupId = 0;
    quint32 Position = 0;

    void Reset() override { Clear(); }
    quint32 Insert() override { return InsertRow("pilot", Columns()); }
    bool Update() override { return UpdateRow("pilot", Columns()); }
    bool Delete() override { return DeleteRow("pilot"); }

private:
    TDbColumns Columns() const { return {{"group_id", GroupId}, {"p_pos", Position}}; }
};

class BaseObjectTest : public ::testing::Test {
protected:
    TFakeClock Clock;
    TClockScope Scope{Clock};
    TDatabaseFixture Db;

    qint64 PositionOf(qint64 key) const {
        return Db.Scalar("SELECT p_pos FROM pilot WHERE key = ?", {key}).toLongLong();
    }
};
} // namespace

TEST_F(BaseObjectTest, InsertWritesStampAndReadsKeyBackAsLastInsertId) {
    // A row left from an earlier run carries the very stamp the next insert takes
    // (the PC clock was set back): the new record must still get its own key.
    TCore_MasterData sameClock;
    const qint64 nextStamp = sameClock.NewUniqueKey();
    ASSERT_TRUE(Db.Client().ExecSql("INSERT INTO pilot (f_key, p_pos) VALUES (?, 99)", {nextStamp}));

    TRow row;
    row.Position = 7;
    const quint32 key = row.Insert();

    EXPECT_EQ(key, 2u);
    EXPECT_EQ(row.Key, 2u);
    EXPECT_EQ(row.FKey, nextStamp);
    EXPECT_EQ(Db.Scalar("SELECT f_key FROM pilot WHERE key = 2").toLongLong(), nextStamp);
    EXPECT_EQ(PositionOf(2), 7);
    EXPECT_EQ(PositionOf(1), 99);
}

TEST_F(BaseObjectTest, KeysKeepRisingAfterTableIsEmptied) {
    TRow a, b;
    ASSERT_EQ(a.Insert(), 1u);
    ASSERT_EQ(b.Insert(), 2u);
    ASSERT_TRUE(Db.Client().EmptyTable("pilot"));

    TRow c;
    EXPECT_EQ(c.Insert(), 3u);
}

TEST_F(BaseObjectTest, UpdateOfNeverInsertedRecordChangesNothing) {
    // Rows whose stamp is 0 must not be mistaken for the record's row.
    ASSERT_TRUE(Db.Client().ExecSql("INSERT INTO pilot (f_key, p_pos) VALUES (0, 5)"));
    TRow row;
    row.Position = 42;
    EXPECT_TRUE(row.Update());
    EXPECT_TRUE(row.Delete());
    EXPECT_EQ(PositionOf(1), 5);
    EXPECT_EQ(Db.RowCount("pilot"), 1);
}

TEST_F(BaseObjectTest, UpdateFindsRowByStampWhenKeyIsUnknown) {
    TRow row;
    row.Insert();
    TRow other;
    other.Insert();
    row.Key = 0; // key not known, stamp is
    row.Position = 12;
    EXPECT_TRUE(row.Update());
    EXPECT_EQ(row.Key, 1u);
    EXPECT_EQ(PositionOf(1), 12);
    EXPECT_EQ(PositionOf(2), 0);
}

TEST_F(BaseObjectTest, UpdateAndDeleteOfVanishedRowAreNoError) {
    TRow row;
    row.Insert();
    TRow copy = row;
    ASSERT_TRUE(row.Delete());
    EXPECT_EQ(Db.RowCount("pilot"), 0);
    copy.Position = 3;
    EXPECT_TRUE(copy.Update());
    EXPECT_TRUE(copy.Delete());
    EXPECT_EQ(Db.RowCount("pilot"), 0);
}

TEST_F(BaseObjectTest, DeleteRemovesOnlyTheRecordsRow) {
    TRow a, b;
    a.Insert();
    b.Insert();
    EXPECT_TRUE(a.Delete());
    EXPECT_EQ(Db.RowCount("pilot"), 1);
    EXPECT_EQ(Db.Scalar("SELECT key FROM pilot").toLongLong(), 2);
}

TEST_F(BaseObjectTest, DatabaseErrorIsReportedAndLogged) {
    ASSERT_TRUE(Db.Client().ExecSql("DROP TABLE pilot"));
    TRow row;
    EXPECT_EQ(row.Insert(), 0u);
    row.Key = 1;
    EXPECT_FALSE(row.Update());
    EXPECT_FALSE(row.Delete());
    QFile log(Db.Engine().EventLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("pilot"));
}

// A stamped record whose insert failed has no row: updating it later must say so, not report
// success with key 0.
TEST_F(BaseObjectTest, UpdateAfterAFailedInsertReportsFailure) {
    ASSERT_TRUE(Db.Client().ExecSql("ALTER TABLE pilot RENAME TO pilot_away"));
    TRow row;
    EXPECT_EQ(row.Insert(), 0u);
    ASSERT_TRUE(Db.Client().ExecSql("ALTER TABLE pilot_away RENAME TO pilot"));
    row.Position = 4;
    EXPECT_FALSE(row.Update());
    EXPECT_EQ(row.Key, 0u);
    EXPECT_EQ(Db.RowCount("pilot"), 0);
}

TEST_F(BaseObjectTest, ClearResetsIdentity) {
    TRow row;
    row.Key = 4;
    row.FKey = 5;
    row.Locked = true;
    row.Clear();
    EXPECT_EQ(row.Key, 0u);
    EXPECT_EQ(row.FKey, 0);
    EXPECT_FALSE(row.Locked);
}
