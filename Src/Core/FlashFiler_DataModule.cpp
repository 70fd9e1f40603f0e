#include "FlashFiler_DataModule.h"

#include "FlashFiler_EngineManager.h"
#include "Platform_ProgramFolder.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace {
// Numbers the clients, so that each one registers its own connection name ("ffClient-0",
// "ffClient-1" ...) and several clients can be open at once.
QAtomicInt gConnectionCounter;

// Makes an SQL identifier: users becomes "users".
QString Quoted(const QString& name) {
    return '"' + name + '"';
}
} // namespace

const QStringList& TdmFFClient::TableNames() {
    static const QStringList names = {"users",  "user_adds", "results",   "laps",   "groups",
                                      "linkup", "pilot",     "heat_data", "message"};
    return names;
}

TdmFFClient::TdmFFClient() : FConnectionName(QString("ffClient-%1").arg(gConnectionCounter.fetchAndAddOrdered(1))) {}

TdmFFClient::~TdmFFClient() {
    Disconnect();
}

QString TdmFFClient::BindAlias(TFF_EngineManager& engine) {
    const QString programDatabase = TProgramFolder::File("Database/");
    // Only an unknown alias is added here; an alias on another folder that still exists is kept.
    if (!engine.AliasExists(kAlias))
        engine.AddAlias(kAlias, programDatabase);
    // An alias whose folder has gone is pointed back at the program's folder.
    if (!QDir(engine.AliasPath(kAlias)).exists()) {
        engine.DeleteAlias(kAlias);
        engine.AddAlias(kAlias, programDatabase);
    }
    return engine.AliasPath(kAlias);
}

bool TdmFFClient::Connect(TFF_EngineManager* engine) {
    // Drops any earlier connection and its cached statements, so calling Connect again replaces
    // them rather than adding to them.
    Disconnect();
    FLastError.clear();
    FEngine = engine;
    if (!engine || !engine->IsStarted()) {
        LogError("Connect: the database engine is not started");
        return false;
    }
    FDatabaseFile = BindAlias(*engine) + kDatabaseFile;
    // Checked before opening because SQLite creates a missing file on open.
    if (!QFileInfo(FDatabaseFile).isFile()) {
        LogError(QString("Connect: database file %1 not found").arg(FDatabaseFile));
        return false;
    }
    {
        // The scope ends the handle before the connection is removed; on failure db is reset first
        // for the same reason.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", FConnectionName);
        db.setDatabaseName(FDatabaseFile);
        if (!db.open()) {
            LogError(QString("Connect: %1").arg(db.lastError().text()));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnectionName);
            return false;
        }
    }
    // Set now so that a failed check below goes through Disconnect, which clears it again.
    FConnected = true;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        // The tables are checked before anything is switched on: a file that is no database of
        // ours (an empty file, say) is refused as it is, never changed.
        for (const QString& table : TableNames()) {
            QSqlQuery query(db);
            // The name is bound; the loop stops at the first missing table or failed query.
            query.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
            query.addBindValue(table);
            if (!query.exec()) {
                LogError(QString("Connect: %1").arg(query.lastError().text()));
                ok = false;
            } else if (!query.next()) {
                LogError(QString("Connect: table \"%1\" not found in %2").arg(table, FDatabaseFile));
                ok = false;
            }
            if (!ok)
                break;
        }
        if (ok) {
            QSqlQuery pragma(db);
            ok = pragma.exec("PRAGMA journal_mode=WAL") && pragma.next() &&
                 pragma.value(0).toString().compare("wal", Qt::CaseInsensitive) == 0;
            if (!ok)
                LogError("Connect: the database cannot use write-ahead logging");
            ok = ok && pragma.exec("PRAGMA synchronous=FULL");
            // A locked database is waited on for up to 5000 ms before a statement fails.
            ok = ok && pragma.exec("PRAGMA busy_timeout=5000");
            // A negative cache_size counts KiB, so kMaxRamMb megabytes gives, for 64, "-65536".
            ok = ok && pragma.exec(QString("PRAGMA cache_size=-%1").arg(TFF_EngineManager::kMaxRamMb * 1024));
            if (!ok)
                LogError(QString("Connect: %1").arg(pragma.lastError().text()));
        }
    } // every handle on the connection is gone before a failed connect removes it
    if (!ok) {
        Disconnect();
        return false;
    }
    return true;
}

void TdmFFClient::Disconnect() {
    // The cached queries belong to the connection and are deleted before it is removed.
    qDeleteAll(FPrepared);
    FPrepared.clear();
    if (QSqlDatabase::contains(FConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FConnectionName);
    }
    FConnected = false;
}

QSqlQuery* TdmFFClient::Prepared(const QString& sql) {
    if (!FConnected) {
        LogError(QString("Not connected: %1").arg(sql));
        return nullptr;
    }
    // Cache hits need the exact same SQL text; QHash::value yields nullptr for a miss.
    if (QSqlQuery* query = FPrepared.value(sql))
        return query;
    auto* query = new QSqlQuery(QSqlDatabase::database(FConnectionName, false));
    // Rows are read once in order, so no back-buffer is kept.
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        LogError(QString("%1: %2").arg(sql, query->lastError().text()));
        delete query;
        return nullptr;
    }
    FPrepared.insert(sql, query);
    return query;
}

bool TdmFFClient::Run(QSqlQuery* query, const QString& sql, const QVariantList& values) {
    if (!query)
        return false;
    // Index i fills the i-th "?"; callers pass the values in placeholder order.
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values[i]);
    if (!query->exec()) {
        LogError(QString("%1: %2").arg(sql, query->lastError().text()));
        // Releases the failed statement so the cached query starts clean next time.
        query->finish();
        return false;
    }
    return true;
}

bool TdmFFClient::ExecSql(const QString& sql, const QVariantList& values) {
    QSqlQuery* query = Prepared(sql);
    const bool ok = Run(query, sql, values);
    // Resets the cached statement after every run, success or failure.
    if (query)
        query->finish();
    return ok;
}

bool TdmFFClient::SelectSql(const QString& sql, const QVariantList& values,
                            const std::function<void(const QSqlRecord&)>& onRow) {
    QSqlQuery* query = Prepared(sql);
    if (!Run(query, sql, values))
        return false;
    // One record reused for every row: only the values change.
    QSqlRecord row = query->record();
    const int columns = row.count();
    while (query->next()) {
        for (int i = 0; i < columns; ++i)
            row.setValue(i, query->value(i));
        onRow(row);
    }
    // next() also ends on an error, so lastError tells a finished walk from a failed one.
    const bool ok = !query->lastError().isValid();
    if (!ok)
        LogError(QString("%1: %2").arg(sql, query->lastError().text()));
    query->finish();
    return ok;
}

bool TdmFFClient::Transaction(const std::function<bool()>& body) {
    // IMMEDIATE takes the write lock at the start, so a competing writer fails here and not inside
    // body. A nested call fails at this BEGIN.
    if (!ExecSql(QStringLiteral("BEGIN IMMEDIATE;")))
        return false;
    // A false body skips the commit, and both that and a failed commit reach the rollback.
    if (body() && ExecSql(QStringLiteral("COMMIT;")))
        return true;
    ExecSql(QStringLiteral("ROLLBACK;"));
    return false;
}

QString TdmFFClient::InsertSql(const QString& table, const TDbColumns& columns) {
    // The few row shapes the program inserts are built once each.
    const auto sameShape = [&](const TInsertShape& shape) {
        if (shape.Table != table || shape.Names.size() != columns.size())
            return false;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (shape.Names[i] != columns[i].Name)
                return false;
        return true;
    };
    for (const TInsertShape& shape : FInsertShapes)
        if (sameShape(shape))
            return shape.Sql;
    TInsertShape shape{table, {}, {}};
    QStringList names;
    QStringList marks;
    for (const TDbColumn& column : columns) {
        shape.Names << column.Name;
        names << Quoted(column.Name);
        marks << "?";
    }
    // With no columns, every field gets its default.
    shape.Sql = names.isEmpty()
                    ? QString("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(table))
                    : QString("INSERT INTO %1 (%2) VALUES (%3)").arg(Quoted(table), names.join(", "), marks.join(", "));
    // Holds at most kMaxInsertShapes entries; the oldest shape is dropped first.
    if (FInsertShapes.size() >= kMaxInsertShapes)
        FInsertShapes.erase(FInsertShapes.begin());
    FInsertShapes.push_back(shape);
    return shape.Sql;
}

std::optional<qint64> TdmFFClient::InsertRow(const QString& table, const TDbColumns& columns) {
    QVariantList values;
    values.reserve(columns.size());
    for (const TDbColumn& column : columns)
        values << column.Value;
    const QString sql = InsertSql(table, columns);
    QSqlQuery* query = Prepared(sql);
    if (!Run(query, sql, values))
        return std::nullopt;
    // Read before finish, which resets the query.
    const QVariant id = query->lastInsertId();
    query->finish();
    bool ok = false;
    const qint64 key = id.toLongLong(&ok);
    if (!ok) {
        LogError(QString("Insert on %1: no row key").arg(table));
        return std::nullopt;
    }
    return key;
}

bool TdmFFClient::UpdateRow(const QString& table, qint64 key, const TDbColumns& columns) {
    // With nothing to set, no statement runs and the call counts as done.
    if (columns.isEmpty())
        return true;
    QStringList sets;
    QVariantList values;
    for (const TDbColumn& column : columns) {
        sets << Quoted(column.Name) + " = ?";
        values << column.Value;
    }
    // The key fills the last "?", the one in the WHERE clause.
    values << key;
    return ExecSql(QString("UPDATE %1 SET %2 WHERE key = ?").arg(Quoted(table), sets.join(", ")), values);
}

bool TdmFFClient::DeleteRow(const QString& table, qint64 key) {
    return ExecSql(QString("DELETE FROM %1 WHERE key = ?").arg(Quoted(table)), {key});
}

std::optional<qint64> TdmFFClient::KeyByFKey(const QString& table, qint64 fkey, bool* ok) {
    std::optional<qint64> key;
    // LIMIT 1 runs the callback once at most, and with no row key stays nullopt.
    const bool done = SelectSql(QString("SELECT key FROM %1 WHERE f_key = ? ORDER BY key LIMIT 1").arg(Quoted(table)),
                                {fkey}, [&](const QSqlRecord& row) { key = row.value(0).toLongLong(); });
    // Reports database success separately from whether a row was found.
    if (ok)
        *ok = done;
    return key;
}

bool TdmFFClient::EmptyTable(const QString& table) {
    return ExecSql(QString("DELETE FROM %1").arg(Quoted(table)));
}

bool TdmFFClient::ForEachRow(const QString& table, const std::function<void(const QSqlRecord&)>& onRow) {
    return SelectSql(QString("SELECT * FROM %1 ORDER BY key").arg(Quoted(table)), {}, onRow);
}

qint64 TdmFFClient::RowCount(const QString& table) {
    // Stays -1 on failure, because the callback never runs then.
    qint64 count = -1;
    SelectSql(QString("SELECT count(*) FROM %1").arg(Quoted(table)), {},
              [&](const QSqlRecord& row) { count = row.value(0).toLongLong(); });
    return count;
}

void TdmFFClient::LogError(const QString& text) const {
    // Kept even when the engine logs, so LastError can report it.
    FLastError = text;
    if (FEngine)
        FEngine->LogEvent(text);
    else
        qWarning().noquote() << "Database:" << text;
}
