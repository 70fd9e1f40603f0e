/*
 * Keeps a private SQLite connection for schema updates and changes a table's columns by rebuilding
 * the table. Open registers a connection under a name of its own, and Exec and Scalar send
 * prepared statements through Run, which keeps the last error text. Begin, Commit and Rollback
 * frame a set of changes, and Close rolls back whatever is still open. GetDictionary splits a
 * table's stored CREATE text into column definitions, trailing constraints and index statements.
 * AddField inserts a new definition into that list, and Restructure builds a work table from it,
 * copies the kept columns in, swaps it for the old table and restores the indexes and the
 * autoincrement counter.
 */
#include "Core_BaseUpdate.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace {
// Numbers the connection names, so each updater in the process registers its own connection.
// fetchAndAddOrdered returns the value before the add, so the first name is "ffUpdateClient-0".
QAtomicInt gUpdateConnections;

// Doubles any embedded double quote, so a"b becomes "a""b".
QString Quoted(const QString& name) {
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

// The name at the start of a column definition, without its quotes.
QString DefinitionName(const QString& definition) {
    // Example: a definition of "Start ""A"" time" TEXT gives Start "A" time, and [my col] INTEGER
    // gives my col, because brackets are not doubled. Lap INTEGER gives Lap, and Lap(...) stops at
    // the parenthesis.
    const QString text = definition.trimmed();
    if (text.isEmpty())
        return {};
    const QChar open = text.front();
    const QChar close = open == '[' ? QChar(']') : open;
    if (open == '"' || open == '`' || open == '[') {
        QString name;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] == close) {
                if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
                    name += close;
                    ++i;
                    continue;
                }
                return name;
            }
            name += text[i];
        }
        // An unterminated quote returns what was gathered up to the end.
        return name;
    }
    qsizetype end = 0;
    while (end < text.size() && !text[end].isSpace() && text[end] != '(')
        ++end;
    return text.left(end);
}

bool IsTableConstraint(const QString& definition) {
    static const QStringList words = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
    // Takes the first word up to white space or a parenthesis, so UNIQUE(a) and PRIMARY KEY (a, b)
    // both match.
    const QString first = definition.trimmed().section(QRegularExpression("[\\s(]"), 0, 0).toUpper();
    return words.contains(first);
}

// Word maps to INTEGER, and the other listed types fall through to TEXT.
QString TypeText(TCore_BaseUpdate::TFieldType type) {
    switch (type) {
    case TCore_BaseUpdate::TFieldType::Word:
        return "INTEGER";
    case TCore_BaseUpdate::TFieldType::DateTime:
    case TCore_BaseUpdate::TFieldType::ShortString:
        break;
    }
    return "TEXT"; // date-times are kept as ISO text, like every date-time of the database
}
} // namespace

// Splits at commas that stand outside parentheses, quotes, bracketed names and SQL comments, and
// keeps those comments with their part. Example: a INTEGER, b NUMERIC(10,2), c TEXT -- x, y gives
// three parts, and the third part keeps its comment whole.
QStringList SplitDefinitionList(const QString& body) {
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A line comment runs to the newline but does not consume it. The loop's increment lands
        // on the newline, which is then handled as an ordinary character.
        if (c == '-' && i + 1 < body.size() && body[i + 1] == '-') {
            const qsizetype end = body.indexOf('\n', i);
            const qsizetype stop = end < 0 ? body.size() : end;
            current += body.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        // An unterminated block comment takes the rest of the body.
        if (c == '/' && i + 1 < body.size() && body[i + 1] == '*') {
            const qsizetype end = body.indexOf("*/", i + 2);
            const qsizetype stop = end < 0 ? body.size() : end + 2;
            current += body.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`')
            quote = c;
        else if (c == '[')
            quote = ']';
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth == 0) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

TCore_BaseUpdate::TCore_BaseUpdate()
    : FConnectionName(QString("ffUpdateClient-%1").arg(gUpdateConnections.fetchAndAddOrdered(1))) {}

TCore_BaseUpdate::~TCore_BaseUpdate() {
    Close();
}

// Closes first, so opening again replaces the earlier connection. The inner block destroys the
// QSqlDatabase handle before any removeDatabase call, which Qt needs before it can drop a
// connection. The busy timeout lets statements wait that many milliseconds on a database locked by
// another process.
bool TCore_BaseUpdate::Open(const QString& databaseFile, int busyTimeoutMs) {
    Close();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", FConnectionName);
        db.setDatabaseName(databaseFile);
        db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        ok = db.open();
        if (!ok)
            FLastError = db.lastError().text();
    }
    if (!ok)
        Close();
    return ok;
}

void TCore_BaseUpdate::Close() {
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    {
        // The scoped handle ends before removeDatabase, for the same reason as in Open.
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        if (db.isOpen())
            db.rollback(); // an unfinished update leaves nothing behind
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

bool TCore_BaseUpdate::IsOpen() const {
    return QSqlDatabase::contains(FConnectionName) && QSqlDatabase::database(FConnectionName, false).isOpen();
}

// Values bind positionally, in list order, to the ? placeholders.
bool TCore_BaseUpdate::Run(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    if (!IsOpen()) {
        FLastError = "the database is not open";
        return false;
    }
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        FLastError = query.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        FLastError = query.lastError().text();
        return false;
    }
    return true;
}

bool TCore_BaseUpdate::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(QSqlDatabase::database(FConnectionName, false));
    return Run(query, sql, values);
}

// Distinguishes a failed statement (nullopt) from a statement that returned no row (an invalid
// QVariant).
std::optional<QVariant> TCore_BaseUpdate::Scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery query(QSqlDatabase::database(FConnectionName, false));
    if (!Run(query, sql, values))
        return std::nullopt;
    return query.next() ? query.value(0) : QVariant();
}

bool TCore_BaseUpdate::Begin() {
    if (!IsOpen()) {
        FLastError = "the database is not open";
        return false;
    }
    // Take the write lock at once, so a database another program holds fails here, before any change.
    return Exec("BEGIN IMMEDIATE");
}

bool TCore_BaseUpdate::Commit() {
    return Exec("COMMIT");
}

// Keeps the error that caused the rollback, so the caller reports the original failure and not one
// raised by ROLLBACK.
void TCore_BaseUpdate::Rollback() {
    const QString error = FLastError;
    Exec("ROLLBACK");
    FLastError = error;
}

bool TCore_BaseUpdate::TableExists(const QString& table) {
    const auto found = Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    return found && found->toInt() > 0;
}

std::optional<TDbDictionary> TCore_BaseUpdate::GetDictionary(const QString& table) {
    const auto sql = Scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    if (!sql)
        return std::nullopt;
    const QString text = sql->toString();
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    // A missing table has no row. Scalar then yields an invalid QVariant whose text is empty, so
    // this branch reports it.
    if (!sql->isValid() || open < 0 || close < open) {
        FLastError = QString("no table \"%1\"").arg(table);
        return std::nullopt;
    }
    TDbDictionary dictionary;
    dictionary.Table = table;
    for (const QString& part : SplitDefinitionList(text.mid(open + 1, close - open - 1))) {
        // Once a constraint is seen, every later part counts as a constraint too, since SQLite
        // places table constraints after the columns.
        if (IsTableConstraint(part) || !dictionary.Constraints.isEmpty()) {
            dictionary.Constraints << part;
        } else {
            dictionary.Fields << part;
            dictionary.FieldNames << DefinitionName(part);
        }
    }
    // The stored text must describe the table the engine holds, or a rebuild would lose columns.
    const auto columns = Scalar("SELECT count(*) FROM pragma_table_info(?)", {table});
    if (!columns || columns->toInt() != dictionary.Fields.size()) {
        FLastError = QString("the definition of table \"%1\" cannot be read").arg(table);
        return std::nullopt;
    }
    QSqlQuery indexes(QSqlDatabase::database(FConnectionName, false));
    // Indexes that SQLite creates itself for UNIQUE or PRIMARY KEY have no sql. The constraints
    // recreate them, so they are skipped here.
    if (!Run(indexes, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL",
             {table}))
        return std::nullopt;
    while (indexes.next())
        dictionary.Indexes << indexes.value(0).toString();
    return dictionary;
}

bool TCore_BaseUpdate::HasField(const QString& table, const QString& name) {
    const auto found = Scalar("SELECT count(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE", {table, name});
    return found && found->toInt() > 0;
}

bool TCore_BaseUpdate::AddField(const QString& table, int position, const QString& name, const QString& description,
                                TFieldType type, int size) {
    std::optional<TDbDictionary> dictionary = GetDictionary(table);
    if (!dictionary)
        return false;
    // A name already present, in any letter case, counts as success and leaves the table
    // unchanged.
    for (const QString& existing : dictionary->FieldNames)
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    // Taken before the insert, so the copy selects only the old columns and the new column starts
    // empty.
    const QStringList kept = dictionary->FieldNames;
    QString definition = Quoted(name) + " " + TypeText(type);
    QString note = description;
    if (size > 0)
        note += QString(" (size %1)").arg(size);
    if (!note.isEmpty())
        definition += " /* " + note.replace("*/", "* /") + " */";
    // Example: with 3 columns, a position of 10 appends at 3, and a position of -1 inserts at 0.
    const int at = std::clamp(position, 0, int(dictionary->Fields.size()));
    dictionary->Fields.insert(at, definition);
    dictionary->FieldNames.insert(at, name);
    return Restructure(*dictionary, kept);
}

bool TCore_BaseUpdate::Restructure(const TDbDictionary& changed, const QStringList& keptFields) {
    // Any work table left over from an earlier run is dropped before the new one is created.
    const QString work = changed.Table + "__restructure";
    QStringList columns;
    for (const QString& field : keptFields)
        columns << Quoted(field);
    const QString columnList = columns.join(", ");
    // Read before the old table is dropped, because dropping the table deletes its sqlite_sequence
    // row.
    const auto counter = Scalar("SELECT seq FROM sqlite_sequence WHERE name = ?", {changed.Table});
    const bool hasCounter = counter && counter->isValid();
    if (!Exec("DROP TABLE IF EXISTS " + Quoted(work)))
        return false;
    if (!Exec("CREATE TABLE " + Quoted(work) + " (\n    " + (changed.Fields + changed.Constraints).join(",\n    ") +
              "\n)"))
        return false;
    if (!Exec("INSERT INTO " + Quoted(work) + " (" + columnList + ") SELECT " + columnList + " FROM " +
              Quoted(changed.Table)))
        return false;
    if (!Exec("DROP TABLE " + Quoted(changed.Table)))
        return false;
    if (!Exec("ALTER TABLE " + Quoted(work) + " RENAME TO " + Quoted(changed.Table)))
        return false;
    // The old indexes went with the dropped table, so they are recreated on the renamed one.
    for (const QString& index : changed.Indexes)
        if (!Exec(index))
            return false;
    // Keys of deleted rows are never handed out again: the counter goes on where it stood.
    if (!hasCounter)
        return true;
    const qint64 last = counter->toLongLong();
    // Example: the old counter stood at 120, but the copied rows reach only id 80, so the copy
    // leaves the counter at 80. The update raises it back to max(80, 120) = 120.
    return Exec("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT EXISTS "
                "(SELECT 1 FROM sqlite_sequence WHERE name = ?)",
                {changed.Table, last, changed.Table}) &&
           Exec("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?", {last, changed.Table});
}
