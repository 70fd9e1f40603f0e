/*
 * Each test builds a database at an older schema level inside a temporary program folder, runs
 * TCore_DatabaseUpdate against the started engine and reads the file back with TSqlFile. Success
 * is judged by the users fields after club_id, the heat_run and laps columns, one db_update row
 * per level, the kept rows and keys, and a single backup copy when a step was due. The failure
 * tests expect Update to return false with a reason, the file to stay unchanged, and a later run
 * to finish the work once the cause is gone.
 */
#include "Core_DatabaseUpdate.h"

#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"
#include "OldLevelFiles.h"
#include "SplashTexts.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {
// A program folder whose database is brought to some level before the updater runs.
class TDatabaseUpdateTest : public ::testing::Test {
protected:
    // The engine is started once per test, before any updater or client connects to it.
    TDatabaseUpdateTest() { Engine.Startup(); }

    QString File() const { return Folder.File("Database/KVX_DB.db"); }
    QStringList BackupFiles() const { return QDir(Folder.File("Database/Backup")).entryList(QDir::Files); }
    // Connects and runs one updater; Error is copied only after Run, so a failed Connect leaves
    // the previous text in place.
    bool Update(TSplashTexts* splash = nullptr) {
        TCore_DatabaseUpdate update(splash);
        // A short busy timeout makes a lock held by another connection end the attempt after about
        // 100 ms.
        update.SetBusyTimeoutMs(100);
        if (!update.Connect(&Engine))
            return false;
        const bool ok = update.Run();
        Error = update.LastError();
        return ok;
    }

    TTempProgramFolder Folder{false};
    TFF_EngineManager Engine;
    QString Error;
};

// The three level-1 fields, expected at positions 13 to 15 of users, right after club_id at
// position 12.
const QStringList kLevel1Columns = {"issue_date", "validity", "exhibitor"};
const QStringList kLevel2RunColumns = {"key", "group_id", "g_nr", "g_type", "first_lap", "starttime", "finished"};
// laps at the current level: car_nr comes last, matching the level-3 case below, which adds it
// with ALTER TABLE.
const QStringList kLapColumns = {"key",         "f_key",        "group_id",     "pilot_id",     "h_nr",
                                 "lap_nr",      "seq_nr",       "tx_nr",        "l_time_abs",   "hit_nr",
                                 "strength_nr", "battery_loop", "AMBID_Source", "lap_classify", "track_condition",
                                 "valid_lap",   "l_time",       "manual_lap",   "car_nr"};

QStringList FieldsAt13To15(TSqlFile& db) {
    // Positions 13, 14 and 15: the three fields that follow club_id in the users table.
    return db.Columns("users").mid(13, 3);
}

// The persons' table with fields of a later level after "club_id", holding the level-0 fixture's rows.
void RecreateUsers(TSqlFile& db, const QString& laterFields) {
    // Dropping and recreating fixes the column order, so laterFields land between club_id and
    // locked.
    db.Exec("DROP TABLE users");
    db.Exec("CREATE TABLE users (key INTEGER PRIMARY KEY AUTOINCREMENT, f_key INTEGER, last_name TEXT, first_name "
            "TEXT, address_street_nr TEXT, address_zip_code TEXT, address_location TEXT, address_country TEXT, "
            "phone TEXT, email TEXT, birthday TEXT, block_nr INTEGER, club_id INTEGER, " +
            laterFields + " locked INTEGER, picture_file TEXT, picture_type TEXT)");
    // The index is recreated too, because the test checks that it survives the updater's rebuild
    // of users.
    db.Exec("CREATE INDEX users_f_key ON users (f_key)");
    db.Exec("INSERT INTO users (key, last_name, club_id) VALUES (1, 'Driver 1', 10), (2, 'Driver 2', 20), "
            "(5, 'Driver 5', 50), (7, 'x', 0)");
    // Inserting key 7 and deleting it moves the AUTOINCREMENT counter to 7 while leaving only keys
    // 1, 2 and 5, so a kept counter hands out 8 next.
    db.Exec("DELETE FROM users WHERE key = 7");
}
} // namespace

TEST_F(TDatabaseUpdateTest, EveryEarlierLevelEndsAtTheCurrentLevelWithItsRowsAndFieldOrder) {
    struct Case {
        const char* Name;
        std::function<void(TSqlFile&)> Prepare;
        bool Backup; // a change was due, so a copy was kept first
    };
    // The first three cases stand below level 1 and the next two lack later levels, so each
    // expects a backup; the last already holds all three levels.
    const Case cases[] = {
        {"level 0", [](TSqlFile&) {}, true},
        {"version table without a row",
         [](TSqlFile& db) {
             // The version table exists but holds no row, which must count the same as level 0.
             db.Exec("CREATE TABLE db_update (key INTEGER PRIMARY KEY AUTOINCREMENT, version INTEGER, "
                     "\"update\" TEXT, success INTEGER)");
         },
         true},
        {"first field added by an update that stopped half way",
         [](TSqlFile& db) { RecreateUsers(db, "issue_date TEXT,"); }, true},
        {"level 1 as shipped",
         [](TSqlFile& db) {
             RecreateUsers(db, "issue_date TEXT, validity INTEGER, exhibitor TEXT,");
             db.Exec("CREATE TABLE db_update (key INTEGER PRIMARY KEY AUTOINCREMENT, version INTEGER, \"update\" "
                     "TEXT, success INTEGER)");
             // Version 1 with success 1 marks level 1 done, so only levels 2 and 3 remain and the
             // final rows still read 1,2,3.
             db.Exec("INSERT INTO db_update (version, \"update\", success) VALUES (1, '2026-01-01', 1)");
         },
         true},
        {"level 2 as shipped",
         [](TSqlFile& db) {
             RecreateUsers(db, "issue_date TEXT, validity INTEGER, exhibitor TEXT,");
             db.Exec("CREATE TABLE db_update (key INTEGER PRIMARY KEY AUTOINCREMENT, version INTEGER, \"update\" "
                     "TEXT, success INTEGER)");
             db.Exec("INSERT INTO db_update (version, \"update\", success) VALUES (1, '2026-01-01', 1), "
                     "(2, '2026-01-01', 1)");
             db.Exec("CREATE TABLE heat_run (key INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER, g_nr INTEGER, "
                     "g_type INTEGER, first_lap INTEGER, starttime TEXT, finished INTEGER)");
         },
         true},
        {"level 3 as shipped",
         [](TSqlFile& db) {
             RecreateUsers(db, "issue_date TEXT, validity INTEGER, exhibitor TEXT,");
             db.Exec("CREATE TABLE db_update (key INTEGER PRIMARY KEY AUTOINCREMENT, version INTEGER, \"update\" "
                     "TEXT, success INTEGER)");
             db.Exec("INSERT INTO db_update (version, \"update\", success) VALUES (1, '2026-01-01', 1), "
                     "(2, '2026-01-01', 1), (3, '2026-01-01', 1)");
             db.Exec("CREATE TABLE heat_run (key INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER, g_nr INTEGER, "
                     "g_type INTEGER, first_lap INTEGER, starttime TEXT, finished INTEGER)");
             // With car_nr in laps and rows for levels 1 to 3, no step is due and no copy is kept.
             db.Exec("ALTER TABLE laps ADD COLUMN car_nr INTEGER");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clearing the copies of the previous case lets the count below check this case alone.
        QDir(Folder.File("Database/Backup")).removeRecursively();
        ASSERT_TRUE(OldLevel::CreateDatabase(File()));
        {
            // Scoped so this connection is closed before the updater opens the file.
            TSqlFile db(File());
            c.Prepare(db);
        }
        ASSERT_TRUE(Update()) << Error.toStdString();
        TSqlFile db(File());
        EXPECT_EQ(FieldsAt13To15(db), kLevel1Columns);
        EXPECT_EQ(db.Columns("users").size(), 19);
        EXPECT_EQ(db.Columns("heat_run"), kLevel2RunColumns);
        EXPECT_EQ(db.Columns("laps"), kLapColumns);
        EXPECT_EQ(db.Scalar("SELECT max(version) FROM db_update").toInt(), 3);
        // One row per level, each written once.
        EXPECT_EQ(
            db.Scalar("SELECT group_concat(version, ',') FROM (SELECT version FROM db_update ORDER BY key)").toString(),
            "1,2,3");
        // The newest row, first under ORDER BY key DESC, must record a successful step.
        EXPECT_EQ(db.Scalar("SELECT success FROM db_update ORDER BY key DESC").toInt(), 1);
        // Keys, names and club ids of the kept rows survive in order, and the deleted key 7 stays
        // gone.
        EXPECT_EQ(
            db.Scalar("SELECT group_concat(key || ':' || last_name || ':' || club_id, ',') FROM users").toString(),
            "1:Driver 1:10,2:Driver 2:20,5:Driver 5:50");
        EXPECT_EQ(BackupFiles().size(), c.Backup ? 1 : 0);
        // The key counter goes on where it stood: the deleted person's key 7 is not handed out again.
        ASSERT_TRUE(db.Exec("INSERT INTO users (last_name) VALUES ('New')"));
        EXPECT_EQ(db.Scalar("SELECT max(key) FROM users").toInt(), 8);
        // The f_key index must still exist after the users table has been rebuilt.
        EXPECT_EQ(db.Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'users_f_key'").toInt(),
                  1);
    }
}

TEST_F(TDatabaseUpdateTest, AnUpdatedDatabaseConnectsAndStoresTheNewFields) {
    ASSERT_TRUE(OldLevel::CreateDatabase(File()));
    ASSERT_TRUE(Update());
    TdmFFClient client;
    ASSERT_TRUE(client.Connect(&Engine)) << client.LastError().toStdString();
    // InsertRow gives the new key, or nothing on failure, which the next line rejects.
    const auto key = client.InsertRow(
        "users",
        {{"last_name", "Card"}, {"issue_date", "2026-03-01T00:00:00.000"}, {"validity", 365}, {"exhibitor", "Club"}});
    ASSERT_TRUE(key.has_value());
    QString exhibitor;
    // The key is bound to the placeholder and the callback receives each matching row.
    client.SelectSql("SELECT exhibitor FROM users WHERE key = ?", {*key},
                     [&](const QSqlRecord& row) { exhibitor = row.value(0).toString(); });
    EXPECT_EQ(exhibitor, "Club");
}

TEST_F(TDatabaseUpdateTest, SecondRunChangesNothing) {
    ASSERT_TRUE(OldLevel::CreateDatabase(File()));
    TSplashTexts first;
    ASSERT_TRUE(Update(&first));
    // One splash text per step, numbered with three digits, each with a pause of 1000.
    EXPECT_EQ(first.Texts, (QStringList{"Processing Database Update >> 001", "Processing Database Update >> 002",
                                        "Processing Database Update >> 003"}));
    EXPECT_EQ(first.Pauses, (QList<int>{1000, 1000, 1000}));
    QString schema;
    {
        TSqlFile db(File());
        // The whole schema as one string, to show that the second run alters no table or index.
        schema = db.Scalar("SELECT group_concat(sql, ';') FROM sqlite_master").toString();
    }
    TSplashTexts second;
    ASSERT_TRUE(Update(&second));
    EXPECT_TRUE(second.Texts.isEmpty());
    TSqlFile db(File());
    EXPECT_EQ(db.Scalar("SELECT group_concat(sql, ';') FROM sqlite_master").toString(), schema);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM db_update").toInt(), 3);
    // Still the single copy from the first run: an update with nothing due keeps none.
    EXPECT_EQ(BackupFiles().size(), 1);
}

TEST_F(TDatabaseUpdateTest, CopyKeptBeforeTheUpdateHoldsTheOldLevelAndItsRows) {
    ASSERT_TRUE(OldLevel::CreateDatabase(File()));
    TCore_DatabaseUpdate update;
    ASSERT_TRUE(update.Connect(&Engine));
    ASSERT_TRUE(update.Run());
    ASSERT_FALSE(update.BackupFile().isEmpty());
    // The copy is named after the level it holds, here level 0, inside the Backup folder.
    EXPECT_TRUE(update.BackupFile().startsWith(Folder.File("Database/Backup/KVX_DB_level000_")));
    TSqlFile copy(update.BackupFile());
    // The copy holds the state before any step: no level-1 field, the fixture's 3 rows and no
    // version table.
    EXPECT_FALSE(copy.Columns("users").contains("issue_date"));
    EXPECT_EQ(copy.Scalar("SELECT count(*) FROM users").toInt(), 3);
    EXPECT_FALSE(copy.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'db_update'").toBool());
}

TEST_F(TDatabaseUpdateTest, LockedDatabaseFailsWithItsReasonAndChangesNothingUntilItIsFree) {
    ASSERT_TRUE(OldLevel::CreateDatabase(File()));
    {
        TSqlFile other(File());
        // An exclusive transaction on a second connection keeps the updater from writing until the
        // rollback below.
        ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
        EXPECT_FALSE(Update());
        EXPECT_TRUE(Error.contains("locked", Qt::CaseInsensitive)) << Error.toStdString();
        other.Exec("ROLLBACK");
    }
    {
        TSqlFile db(File());
        EXPECT_FALSE(db.Columns("users").contains("issue_date"));
        EXPECT_EQ(db.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'db_update'").toInt(), 0);
    }
    // The failure has left text in the program folder's log file.
    EXPECT_TRUE(QFileInfo(Folder.File("FF_Server.log")).size() > 0);
    ASSERT_TRUE(Update()) << Error.toStdString();
    TSqlFile db(File());
    EXPECT_EQ(FieldsAt13To15(db), kLevel1Columns);
}

TEST_F(TDatabaseUpdateTest, FailedStepLeavesNoFieldAndNoLevelRowAndRunsAgainNextTime) {
    ASSERT_TRUE(OldLevel::CreateDatabase(File()));
    {
        // A view in the way of the rebuild makes the step fail after its first changes.
        TSqlFile db(File());
        ASSERT_TRUE(db.Exec("CREATE VIEW users__restructure AS SELECT 1"));
    }
    EXPECT_FALSE(Update());
    // The reason names the failing step, 001 being the first.
    EXPECT_TRUE(Error.startsWith("update 001 failed: ")) << Error.toStdString();
    {
        TSqlFile db(File());
        // 16 fields is the level-0 width of users, so the step's changes were undone.
        EXPECT_EQ(db.Columns("users").size(), 16);
        // No version table: the level row was undone together with the step.
        EXPECT_EQ(db.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'db_update'").toInt(), 0);
        EXPECT_EQ(db.Scalar("SELECT count(*) FROM users").toInt(), 3);
        ASSERT_TRUE(db.Exec("DROP VIEW users__restructure"));
    }
    ASSERT_TRUE(Update()) << Error.toStdString();
    TSqlFile db(File());
    EXPECT_EQ(FieldsAt13To15(db), kLevel1Columns);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM db_update").toInt(), 3);
}

TEST_F(TDatabaseUpdateTest, UnwritableDatabaseFailsAndStaysAsItWas) {
    // A folder where the journal must go: no write reaches the file, for root too.
    ASSERT_TRUE(OldLevel::CreateDatabase(File()));
    const QByteArray before = ReadAll(File());
    // A folder at the journal's path keeps SQLite from creating its rollback journal, so no write
    // can begin.
    ASSERT_TRUE(QDir().mkpath(File() + "-journal"));
    EXPECT_FALSE(Update());
    EXPECT_FALSE(Error.isEmpty());
    ASSERT_TRUE(QDir(File() + "-journal").removeRecursively());
    // Byte comparison: the failed run wrote nothing into the database file.
    EXPECT_EQ(ReadAll(File()), before);
    TSqlFile db(File());
    EXPECT_FALSE(db.Columns("users").contains("issue_date"));
}

TEST_F(TDatabaseUpdateTest, MissingDatabaseFileLeavesTheReportToTheClient) {
    TCore_DatabaseUpdate update;
    // Connect refuses a missing file, and the updater does not create one in its place.
    EXPECT_FALSE(update.Connect(&Engine));
    EXPECT_TRUE(update.LastError().contains("not found"));
    EXPECT_FALSE(QFileInfo::exists(File()));
}

TEST(Core_BaseUpdateTest, DefinitionListSplitsOnlyAtTopLevelCommas) {
    struct Case {
        const char* Body;
        QStringList Parts;
    };
    // Commas inside parentheses, double or single quotes, square brackets, block comments and line
    // comments do not split; each part comes back trimmed, so the line-comment case loses its
    // newline.
    const Case cases[] = {
        {"a INTEGER, b TEXT", {"a INTEGER", "b TEXT"}},
        {"a NUMERIC(10, 2), b TEXT", {"a NUMERIC(10, 2)", "b TEXT"}},
        {"\"x,y\" TEXT, 'z' TEXT DEFAULT 'p,q'", {"\"x,y\" TEXT", "'z' TEXT DEFAULT 'p,q'"}},
        {"a TEXT /* one, two */, b TEXT", {"a TEXT /* one, two */", "b TEXT"}},
        {"a TEXT -- one, two\n, b TEXT", {"a TEXT -- one, two", "b TEXT"}},
        {"[a,b] TEXT, PRIMARY KEY (a, b)", {"[a,b] TEXT", "PRIMARY KEY (a, b)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDefinitionList(c.Body), c.Parts) << c.Body;
}

TEST_F(TDatabaseUpdateTest, FileWithoutTheProgramsTablesStaysByteForByte) {
    // An empty file and a plain text file: neither is accepted, and neither is changed.
    for (const QByteArray& content : {QByteArray(), QByteArray("not a database at all, but long enough to look")}) {
        WriteFile(File(), content);
        EXPECT_FALSE(Update());
        EXPECT_FALSE(Error.isEmpty());
        EXPECT_EQ(ReadAll(File()), content);
    }
}

TEST_F(TDatabaseUpdateTest, DatabaseWithDamagedDataPagesIsRefusedWithTheReason) {
    ASSERT_TRUE(OldLevel::CreateDatabase(File()));
    ASSERT_TRUE(Update()) << Error.toStdString();
    qint64 pageSize = 0;
    {
        TSqlFile db(File());
        ASSERT_TRUE(db.Exec("BEGIN"));
        // 400 rows with a 200-character first name spread the table over many pages, the newest at
        // the end.
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(db.Exec("INSERT INTO users (last_name, first_name) VALUES (?, ?)",
                                {QString("Driver %1").arg(i), QString(200, QChar('a' + i % 26))}));
        ASSERT_TRUE(db.Exec("COMMIT"));
        // Writes any write-ahead log back into the main file and empties the log, so the damage
        // below hits the rows themselves.
        ASSERT_TRUE(db.Scalar("PRAGMA wal_checkpoint(TRUNCATE)").isValid());
        pageSize = db.Scalar("PRAGMA page_size").toLongLong();
    }
    // Update on the grown, sound file must still succeed before the damage.
    ASSERT_TRUE(Update()) << Error.toStdString(); // sound as it is
    QFile file(File());
    // More than 8 pages, so the overwritten last page lies far from the header on the first page.
    ASSERT_GT(file.size(), 8 * pageSize);
    // The last page holds the newest rows: garbage over it, the first pages stay sound.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(file.size() - pageSize));
    file.write(QByteArray(int(pageSize), char(0xEE)));
    file.close();
    const QByteArray damaged = ReadAll(File());
    const QStringList backups = BackupFiles();
    EXPECT_FALSE(Update());
    EXPECT_TRUE(Error.startsWith("the database is damaged: ")) << Error.toStdString();
    EXPECT_EQ(ReadAll(File()), damaged);
    // Refused before any copy: the file and the backup list are exactly as before.
    EXPECT_EQ(BackupFiles(), backups);
}
