#pragma once
// A program folder's files at their earliest level, for the start-up updaters: a database without
// the level table, the person fields that level 1 added, the table that level 2 added and the
// laps' car numbers that level 3 added, a
// decoder file from before the first ini-file step, report pictures and style sheet loose in
// "Template/", and language files without a level. The files are small and show what each
// update must mend.

#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;
class TTempProgramFolder;

namespace OldLevel {
// A file of tests/Support/old-level/.
QString FixtureFile(const QString& name);
// The shipped schema as it stood at level 0, with three persons (keys 1, 2 and 5; the counter
// stands at 7) created in the file.
bool CreateDatabase(const QString& file);
// Puts the old decoder, template and language files into the folder in place of the shipped ones
// and removes "Config/Update/FileUpdate.ini". Every decoder keeps off the machine's serial ports.
void InstallFiles(const TTempProgramFolder& folder);
} // namespace OldLevel

// A connection of a test's own to a database file.
class TSqlFile {
public:
    explicit TSqlFile(const QString& file);
    ~TSqlFile();
    TSqlFile(const TSqlFile&) = delete;
    TSqlFile& operator=(const TSqlFile&) = delete;

    bool Exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row; invalid when there is none or the query failed.
    QVariant Scalar(const QString& sql, const QVariantList& values = {});
    // The column names of the table, in field order.
    QStringList Columns(const QString& table);
    QString LastError() const { return FLastError; }

private:
    bool Run(QSqlQuery& query, const QString& sql, const QVariantList& values);

    QString FName;
    QString FLastError;
};
