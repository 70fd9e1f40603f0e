/*
 * Tests the database client connecting through an engine manager to a SQLite file.
 * TDatabaseFixture sets up a temporary program folder holding the database and, unless given
 * false, connects. Each test then breaks one precondition, such as a dropped table, a missing or
 * corrupt file, a stopped engine or a changed alias, and checks that Connect fails without
 * changing the file. ReadLog reads the engine's event log so that failure reasons can be matched.
 */
#include "FlashFiler_DataModule.h"
#include "DatabaseFixture.h"
#include "FlashFiler_EngineManager.h"
#include "MessageCatcher.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
QByteArray ReadLog(const TFF_EngineManager& engine) {
    QFile log(engine.EventLogFile());
    // A missing log reads as empty, so contains checks simply fail.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// A separately named connection leaves the fixture's connection untouched. The inner block ends
// the QSqlDatabase handle before removeDatabase, which Qt needs in order to drop the connection
// without a still-in-use warning.
void DropTable(const QString& file, const QString& table) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "drop");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        // The table name is quoted so that names with unusual characters still drop.
        QSqlQuery(db).exec("DROP TABLE \"" + table + "\"");
        db.close();
    }
    QSqlDatabase::removeDatabase("drop");
}
} // namespace

TEST(FlashFiler_DataModuleTest, ConnectsInWalModeWithFullSync) {
    TDatabaseFixture db;
    ASSERT_TRUE(db.Connected());
    // In SQLite, synchronous 2 is FULL.
    EXPECT_EQ(db.Scalar("PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(db.Scalar("PRAGMA synchronous").toInt(), 2);
    EXPECT_EQ(db.Client().DatabaseFile(), db.Folder().File("Database/KVX_DB.db"));
    EXPECT_EQ(db.Engine().EventLogFile(), db.Folder().File("FF_Server.log"));
}

TEST(FlashFiler_DataModuleTest, ConnectFailsWhenAnyTableIsMissing) {
    // Each required table is dropped from a fresh copy in turn, so every name in the list is
    // checked on its own.
    for (const QString& table : TdmFFClient::TableNames()) {
        TDatabaseFixture db(false);
        DropTable(db.Folder().File("Database/KVX_DB.db"), table);
        EXPECT_FALSE(db.Client().Connect(&db.Engine())) << table.toStdString();
        EXPECT_FALSE(db.Connected());
        // The log names the missing table in double quotes.
        EXPECT_TRUE(ReadLog(db.Engine()).contains(("table \"" + table + "\" not found").toUtf8()))
            << table.toStdString();
    }
}

TEST(FlashFiler_DataModuleTest, ConnectFailsWithoutDatabaseFileAndCreatesNone) {
    TDatabaseFixture db(false);
    const QString file = db.Folder().File("Database/KVX_DB.db");
    // Connect must not create an empty database when the file is gone.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(db.Client().Connect(&db.Engine()));
    EXPECT_FALSE(QFile::exists(file));
}

TEST(FlashFiler_DataModuleTest, RefusedDatabaseFileIsLeftUnchanged) {
    struct Case {
        const char* what;
        QByteArray content;
    };
    const Case cases[] = {
        {"zero bytes", QByteArray()},
        {"a text file", "not a database\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDatabaseFixture db(false);
        const QString file = db.Folder().File("Database/KVX_DB.db");
        // The WAL and shared-memory side files are removed first, so their later absence shows
        // that Connect created none.
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(c.content);
        }
        QStringList warnings;
        bool connected = true;
        {
            // Qt warnings are collected while connecting, to check that no connection was left in
            // use.
            TMessageCatcher catcher(QtWarningMsg);
            connected = db.Client().Connect(&db.Engine());
            warnings = catcher.Messages();
        }
        EXPECT_FALSE(connected);
        EXPECT_FALSE(db.Connected());
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The refused file must keep its exact bytes, including the zero-length case.
        EXPECT_EQ(in.readAll(), c.content);
        EXPECT_FALSE(QFile::exists(file + "-wal"));
        EXPECT_FALSE(QFile::exists(file + "-shm"));
        EXPECT_FALSE(warnings.join('|').contains("still in use"))
            << warnings.join('|').toStdString(); // none left in use
    }
}

TEST(FlashFiler_DataModuleTest, ConnectFailsWhileEngineIsNotStarted) {
    TDatabaseFixture db(false);
    db.Engine().Stop();
    EXPECT_FALSE(db.Client().Connect(&db.Engine()));
    // The startup control message restarts the engine and returns true; the unknown code 2564
    // returns false.
    EXPECT_TRUE(db.Engine().HandleControlMessage(TFF_EngineManager::kMsgStartup));
    EXPECT_TRUE(db.Client().Connect(&db.Engine()));
    EXPECT_FALSE(db.Engine().HandleControlMessage(2564));
}

TEST(FlashFiler_DataModuleTest, AliasOnOtherExistingFolderIsKeptAndMissingFolderReplaced) {
    TDatabaseFixture db(false);
    QTemporaryDir other;
    QDir().mkpath(other.path());
    ASSERT_TRUE(QFile::copy(db.Folder().File("Database/KVX_DB.db"), other.path() + "/KVX_DB.db"));

    // An alias pointing at an existing folder redirects the database file there.
    db.Engine().AddAlias("KVX_DB", other.path());
    ASSERT_TRUE(db.Client().Connect(&db.Engine()));
    EXPECT_EQ(db.Client().DatabaseFile(), other.path() + "/KVX_DB.db");

    // An alias to a folder that does not exist is replaced by the default database folder.
    db.Engine().AddAlias("KVX_DB", other.path() + "/gone");
    ASSERT_TRUE(db.Client().Connect(&db.Engine()));
    EXPECT_EQ(db.Client().DatabaseFile(), db.Folder().File("Database/KVX_DB.db"));
}

TEST(FlashFiler_DataModuleTest, StatementsBindValuesVerbatim) {
    TDatabaseFixture db;
    // The quote and the statement inside the value must be stored as text, not run.
    const QString hostile = "x'); DROP TABLE users; --";
    ASSERT_TRUE(db.Client().ExecSql("INSERT INTO users (last_name) VALUES (?)", {hostile}));
    EXPECT_EQ(db.Scalar("SELECT last_name FROM users").toString(), hostile);
    // Exactly one row shows that the value was not split into extra statements.
    EXPECT_EQ(db.RowCount("users"), 1);
}

TEST(FlashFiler_DataModuleTest, ConnectCreatesNoTable) {
    TDatabaseFixture db(false);
    // db_update is not required: Connect succeeds without it and does not recreate it.
    DropTable(db.Folder().File("Database/KVX_DB.db"), "db_update");
    ASSERT_TRUE(db.Client().Connect(&db.Engine()));
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'db_update'").toInt(), 0);
    db.Client().Disconnect();
    EXPECT_FALSE(db.Connected());
    // After Disconnect, statements fail rather than reconnecting.
    EXPECT_FALSE(db.Client().ExecSql("SELECT 1"));
}
