/*
 * Builds a throwaway program folder for a test. The constructor copies the dist tree into a
 * QTemporaryDir, deletes the copied database, makes the copy the program folder, points each
 * decoder section at a port path inside it and can build the database from schema.sql. Each
 * instance saves the path that was current and its destructor restores it, so instances must end
 * in reverse order of creation. Adopt switches to an existing folder without owning a temporary
 * one.
 */
#include "TempProgramFolder.h"

#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
void CopyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
        // Copies get owner read and write so tests can rewrite them.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
}
} // namespace

TTempProgramFolder::TTempProgramFolder(bool withDatabase)
    : FDir(std::make_unique<QTemporaryDir>()), FPath(FDir->path()) {
    FPreviousPath = TProgramFolder::Path();
    CopyTree(QUENDRA_DIST_DIR, FPath);
    // The copied database is dropped so CreateDatabase builds it from the schema alone.
    QFile::remove(File("Database/KVX_DB.db"));
    TProgramFolder::SetPath(FPath);
    KeepDecodersOffTheMachine();
    if (withDatabase)
        CreateDatabase();
}

// The bool only tells this constructor apart; FDir stays null, so nothing is removed.
TTempProgramFolder::TTempProgramFolder(const QString& folder, bool) : FPath(folder) {
    FPreviousPath = TProgramFolder::Path();
    TProgramFolder::SetPath(FPath);
}

std::unique_ptr<TTempProgramFolder> TTempProgramFolder::Adopt(const QString& folder) {
    return std::unique_ptr<TTempProgramFolder>(new TTempProgramFolder(folder, true));
}

TTempProgramFolder::~TTempProgramFolder() {
    TProgramFolder::SetPath(FPreviousPath);
}

void TTempProgramFolder::KeepDecodersOffTheMachine() {
    TIniFile ini(File("Config/Decoder/Decoder.ini"));
    for (const QString& section : ini.ReadSections())
        ini.WriteString(section, "ComPort", File("no-serial-port"));
    ini.UpdateFile();
}

QString TTempProgramFolder::Path() const {
    return FPath + "/";
}

QString TTempProgramFolder::File(const QString& relative) const {
    return Path() + TProgramFolder::MapSeparators(relative);
}

bool TTempProgramFolder::CreateDatabase() {
    QFile schema(File("Database/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return true; // nothing to create yet
    const QString sql = QString::fromUtf8(schema.readAll());
    QDir().mkpath(File("Database"));
    // A unique connection name keeps repeated calls from clashing with an existing connection.
    const QString name = "testdb-" + QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(File("Database/KVX_DB.db"));
        ok = db.open();
        QString statement;
        // Lines gather until one ends with ';', so "CREATE TABLE t (\n id INT\n);" runs as one
        // statement; "--" lines are skipped, and text after the last ';' never runs.
        for (const QString& line : sql.split('\n')) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith("--"))
                continue;
            statement += line + "\n";
            if (trimmed.endsWith(';')) {
                QSqlQuery query(db);
                if (!query.exec(statement))
                    ok = false;
                statement.clear();
            }
        }
        db.close();
    }
    // The scope above has destroyed db first, as removeDatabase needs.
    QSqlDatabase::removeDatabase(name);
    return ok;
}
