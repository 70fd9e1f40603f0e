/*
 * Builds the old-level fixture files. CreateDatabase replays the shipped schema one statement at a
 * time, leaving out later additions, then creates persons. InstallFiles swaps in the old decoder
 * and language files, flattens the template layout folders and deletes the update ini. TSqlFile
 * wraps its own uniquely named SQLite connection and keeps the last error text for the query
 * helpers.
 */
#include "OldLevelFiles.h"

#include "Platform_IniFile.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
// Lines of the shipped schema that came with level 1.
bool AddedByLevel1(const QString& line) {
    // Lines are compared trimmed but in full, so "  validity INTEGER," matches, while a line
    // without its comma would not.
    static const QStringList added = {"issue_date TEXT,", "validity INTEGER,", "exhibitor TEXT,"};
    return added.contains(line.trimmed());
}

void CopyInto(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    // Removing first lets the copy replace an existing file, which QFile::copy would not
    // overwrite. The owner and user read/write permissions then make the copy writable even if the
    // source was read-only.
    QFile::remove(to);
    QFile::copy(from, to);
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// Moves every file of a folder into another one and removes the emptied folder.
void MoveAll(const QString& from, const QString& to) {
    const QDir dir(from);
    // Names are appended directly, so from and to must end with a slash.
    for (const QString& name : dir.entryList(QDir::Files)) {
        CopyInto(from + name, to + name);
        QFile::remove(from + name);
    }
    // rmdir only succeeds on an empty folder, so any subfolder left inside keeps it in place.
    QDir().rmdir(from);
}
} // namespace

QString OldLevel::FixtureFile(const QString& name) {
    return QString(QUENDRA_SOURCE_DIR) + "/tests/Support/old-level/" + name;
}

bool OldLevel::CreateDatabase(const QString& file) {
    QFile schema(QString(QUENDRA_DIST_DIR) + "/Database/schema.sql");
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    TSqlFile db(file);
    QString statement;
    bool ok = true;
    // Lines accumulate until one ends with ';', so a multi-line CREATE runs as one statement.
    // Comment lines and level-1 columns never enter it.
    for (const QString& line : QString::fromUtf8(schema.readAll()).split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith("--") || AddedByLevel1(line))
            continue;
        statement += line + "\n";
        if (!trimmed.endsWith(';'))
            continue;
        // The level table and the heat runs' table came later, and so did the laps' car numbers.
        statement.remove(QRegularExpression(",\\s*car_nr INTEGER"));
        if (!statement.contains("db_update") && !statement.contains("heat_run"))
            ok = db.Exec(statement) && ok;
        statement.clear();
    }
    // Inserting key 7 and then deleting it leaves rows 1, 2 and 5, while key 7 has already been
    // used.
    for (int key : {1, 2, 5, 7})
        ok = db.Exec("INSERT INTO users (key, f_key, last_name, first_name, club_id) VALUES (?, ?, ?, ?, ?)",
                     {key, 1000 + key, QString("Driver %1").arg(key), "Old", key * 10}) &&
             ok;
    ok = db.Exec("DELETE FROM users WHERE key = 7") && ok;
    return ok;
}

void OldLevel::InstallFiles(const TTempProgramFolder& folder) {
    CopyInto(FixtureFile("Decoder.ini"), folder.File("Config/Decoder/Decoder.ini"));
    {
        TIniFile ini(folder.File("Config/Decoder/Decoder.ini"));
        for (const QString& section : ini.ReadSections())
            ini.WriteString(section, "ComPort", folder.File("no-serial-port"));
        // The block ends the ini object once its changes are written, before the template folders
        // are moved.
        ini.UpdateFile();
    }
    MoveAll(folder.File("Template/Layout/Images/"), folder.File("Template/"));
    MoveAll(folder.File("Template/Layout/CSS/"), folder.File("Template/"));
    QDir().rmdir(folder.File("Template/Layout"));
    for (const char* name : {"Language_English.lng", "Language_German.lng", "Languages.txt"})
        CopyInto(FixtureFile(name), folder.File("Languages/") + name);
    QFile::remove(folder.File("Config/Update/FileUpdate.ini"));
}

// A UUID connection name keeps several TSqlFile objects, and any other connection in the process,
// from sharing one.
TSqlFile::TSqlFile(const QString& file) : FName("sqlfile-" + QUuid::createUuid().toString()) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", FName);
    db.setDatabaseName(file);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=100");
    // A failed open is only recorded, and later queries on the connection then fail.
    if (!db.open())
        FLastError = db.lastError().text();
}

TSqlFile::~TSqlFile() {
    {
        // The handle lives in its own block so that no QSqlDatabase copy is alive when
        // removeDatabase runs, which Qt would otherwise warn about.
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FName);
}

bool TSqlFile::Run(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    query.prepare(sql);
    // Values bind by position, so values[i] fills the i-th placeholder.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (query.exec())
        return true;
    FLastError = query.lastError().text();
    return false;
}

bool TSqlFile::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(QSqlDatabase::database(FName, false));
    return Run(query, sql, values);
}

QVariant TSqlFile::Scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery query(QSqlDatabase::database(FName, false));
    // For example, "SELECT COUNT(*) FROM users" on a file from CreateDatabase gives 3.
    return Run(query, sql, values) && query.next() ? query.value(0) : QVariant();
}

QStringList TSqlFile::Columns(const QString& table) {
    QStringList names;
    QSqlQuery query(QSqlDatabase::database(FName, false));
    query.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    query.addBindValue(table);
    if (query.exec())
        while (query.next())
            names << query.value(0).toString();
    return names;
}
