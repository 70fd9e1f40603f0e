#pragma once
// Schema changes on the database file through a connection of the updater's own: read a table's
// data dictionary and add a field at a position, restructuring the table so its rows, its row
// keys, its key counter and its indexes are kept. The caller brackets the changes of one update
// in a transaction (Begin/Commit/Rollback), so an update is done whole or not at all.
// Threads: window thread only (at start-up).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QSqlQuery;

// The stored definition of one table, split into its parts.
struct TDbDictionary {
    QString Table;
    QStringList Fields;      // column definitions as stored, in field order
    QStringList FieldNames;  // the column names, in field order
    QStringList Constraints; // table constraints after the columns
    QStringList Indexes;     // the CREATE INDEX statements of the table
};

class TCore_BaseUpdate {
public:
    // The field types the updates use, with their storage in the database file.
    enum class TFieldType { DateTime, Word, ShortString };

    TCore_BaseUpdate();
    virtual ~TCore_BaseUpdate();
    TCore_BaseUpdate(const TCore_BaseUpdate&) = delete;
    TCore_BaseUpdate& operator=(const TCore_BaseUpdate&) = delete;

    // The table's dictionary; nullopt when the table is missing or its definition cannot be read.
    std::optional<TDbDictionary> GetDictionary(const QString& table);
    // Adds the field at the 0-based position (at the end when the table has fewer fields).
    // A field of that name that already exists is left as it is, and counts as success.
    bool AddField(const QString& table, int position, const QString& name, const QString& description, TFieldType type,
                  int size);
    bool HasField(const QString& table, const QString& name);
    bool TableExists(const QString& table);

    bool Begin();
    bool Commit();
    void Rollback();

    // Why the last operation failed.
    QString LastError() const { return FLastError; }

protected:
    // Opens the updater's connection on the database file; busyTimeoutMs is how long a statement
    // waits for another connection's lock before it fails.
    bool Open(const QString& databaseFile, int busyTimeoutMs);
    void Close();
    bool IsOpen() const;
    // Runs one statement with bound values; false, with LastError set, on error.
    bool Exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row; nullopt on error, an invalid value when there is no row.
    std::optional<QVariant> Scalar(const QString& sql, const QVariantList& values = {});
    void SetError(const QString& text) { FLastError = text; }

private:
    bool Run(QSqlQuery& query, const QString& sql, const QVariantList& values);
    bool Restructure(const TDbDictionary& changed, const QStringList& keptFields);

    QString FConnectionName;
    QString FLastError;
};

// Splits a column list at its top-level commas, minding quotes, brackets and comments.
QStringList SplitDefinitionList(const QString& body);
