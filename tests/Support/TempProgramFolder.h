#pragma once
// A fresh program folder for one test: a copy of the shipped files (dist/) in a temporary
// folder, with the database created from the shipped schema. It becomes the program folder
// while it lives and is removed afterwards. Its decoders point at a serial device that does not
// exist, so no test opens a port of the machine; decoder tests write their own settings.

#include <QString>
#include <QTemporaryDir>

class TTempProgramFolder {
public:
    explicit TTempProgramFolder(bool withDatabase = true);
    ~TTempProgramFolder();

    QString Path() const;                          // with a trailing "/"
    QString File(const QString& relative) const;   // "\" or "/" separated
    bool CreateDatabase();                         // from dist/Database/schema.sql

private:
    void KeepDecodersOffTheMachine();

    QTemporaryDir FDir;
    QString FPreviousPath;
};
