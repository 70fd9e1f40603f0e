#pragma once
// The database client: one Qt SQL (QSQLITE) connection to "Database/KVX_DB.db" through the
// engine's alias "KVX_DB", in WAL mode with synchronous=FULL, so a posted row survives a
// power cut. Connect fails when the database file or any of the program's tables is missing;
// the client creates no table.
//
// Every statement binds its values ("?" placeholders); table and column names are the
// program's own literals, never outside input. Errors are written to the engine's event log
// and reported by the result, never thrown. Loads walk a table in stored (key) order.
// Records reach the client through Core->Client() (see BaseObject.h).
// Threads: window thread only.

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class TFF_EngineManager;

// A column and the value written into it; an invalid QVariant writes NULL.
struct TDbColumn {
    QString Name;
    QVariant Value;
};
using TDbColumns = QList<TDbColumn>;

class TdmFFClient {
public:
    static constexpr const char* kAlias = "KVX_DB";
    static constexpr const char* kDatabaseFile = "KVX_DB.db";
    // The tables the program needs, in the order Connect checks them.
    static const QStringList& TableNames();

    TdmFFClient();
    ~TdmFFClient();
    TdmFFClient(const TdmFFClient&) = delete;
    TdmFFClient& operator=(const TdmFFClient&) = delete;

    // Binds the alias "KVX_DB" to the program's "Database/" folder when it is unknown or its
    // folder is gone (an alias on another existing folder is kept), opens the database file
    // and checks every table. False, with the reason in the event log, on any failure.
    bool Connect(TFF_EngineManager* engine);
    // The alias rules of Connect alone: binds "KVX_DB" as Connect does and returns its folder
    // (with a trailing "/"). The database updater reaches the same file through it.
    static QString BindAlias(TFF_EngineManager& engine);
    void Disconnect();
    bool Connected() const { return FConnected; }
    QString DatabaseFile() const { return FDatabaseFile; }
    // Why the last Connect failed (also in the event log).
    QString LastError() const { return FLastError; }

    // Runs one statement with bound values. False on error.
    bool ExecSql(const QString& sql, const QVariantList& values = {});
    // Runs a query with bound values and hands every row, in order, to onRow. False on error;
    // the rows handed over before the error stay handed over. The record is reused from row to
    // row; onRow must not run the same statement again.
    bool SelectSql(const QString& sql, const QVariantList& values, const std::function<void(const QSqlRecord&)>& onRow);

    // Runs body in one transaction: committed when body returns true, rolled back otherwise or
    // when the commit fails. False when nothing was committed.
    bool Transaction(const std::function<bool()>& body);

    // Appends a row and returns its key (the last insert id); nullopt on error.
    std::optional<qint64> InsertRow(const QString& table, const TDbColumns& columns);
    // Rewrites the columns of the row with the key; a missing row is no error.
    bool UpdateRow(const QString& table, qint64 key, const TDbColumns& columns);
    bool DeleteRow(const QString& table, qint64 key);
    // The key of the first row (in key order) whose "f_key" is the stamp; nullopt when there
    // is none. ok (when given) is false when the database failed.
    std::optional<qint64> KeyByFKey(const QString& table, qint64 fkey, bool* ok = nullptr);
    // Deletes every row of the table (keys keep rising afterwards).
    bool EmptyTable(const QString& table);
    // Every row of the table in key order.
    bool ForEachRow(const QString& table, const std::function<void(const QSqlRecord&)>& onRow);
    // Number of rows, -1 on error.
    qint64 RowCount(const QString& table);

    void LogError(const QString& text) const;

private:
    QSqlQuery* Prepared(const QString& sql);
    // The insert statement for the table and the columns' names, in their order.
    QString InsertSql(const QString& table, const TDbColumns& columns);
    bool Run(QSqlQuery* query, const QString& sql, const QVariantList& values);

    TFF_EngineManager* FEngine = nullptr; // not owned
    QString FConnectionName;
    QString FDatabaseFile;
    bool FConnected = false;
    mutable QString FLastError;
    QHash<QString, QSqlQuery*> FPrepared; // owned
    struct TInsertShape {
        QString Table;
        QStringList Names;
        QString Sql;
    };
    static constexpr size_t kMaxInsertShapes = 64;
    std::vector<TInsertShape> FInsertShapes;
};
