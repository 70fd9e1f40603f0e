#pragma once
// A fresh program folder for one test: a copy of the shipped files (dist/) in a temporary
// folder, with the database created from the shipped schema. It becomes the program folder
// while it lives and is removed afterwards. Its decoders point at a serial device that does not
// exist, so no test opens a port of the machine; decoder tests write their own settings.

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TTempProgramFolder {
public:
    explicit TTempProgramFolder(bool withDatabase = true);
    // Makes an existing folder the program folder (a child process working on its parent's
    // folder); nothing is copied and nothing is removed.
    static std::unique_ptr<TTempProgramFolder> Adopt(const QString& folder);
    ~TTempProgramFolder();

    QString Path() const;                        // with a trailing "/"
    QString File(const QString& relative) const; // "\" or "/" separated
    bool CreateDatabase();                       // from dist/Database/schema.sql

private:
    void KeepDecodersOffTheMachine();

    TTempProgramFolder(const QString& folder, bool);

    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath; // without a trailing "/"
    QString FPreviousPath;
};
