#pragma once
// Brings the installed settings files to the program's level at start, in seven numbered steps,
// and records the last step done in "Config/Update/FileUpdate.ini". A step only adds what is
// missing: a decoder section or key that is there already keeps its value (a value changes only
// while it still holds what an earlier step wrote), and a moved file never replaces one that is
// there. A step that cannot write its files fails, and runs again at the next start.
// Threads: window thread only (at start-up).

#include <QString>
#include <QStringList>

class TCore_StartupProgress;

class TCore_IniFileUpdate {
public:
    static constexpr int kLastStep = 7;

    explicit TCore_IniFileUpdate(TCore_StartupProgress* splash = nullptr);

    // Runs every step after the recorded one; true when the last step is recorded afterwards.
    bool Run();
    // "Version"/"Number" of "FileUpdate.ini"; 0 when missing.
    int GetVersion() const;
    // Records the step as the last one done; false when the file cannot be written.
    bool SetVersion(int step);
    // One step by its number (1 to 7); false, with LastError() set, when it could not be done.
    bool RunStep(int step);

    QString UpdateFileName() const;
    QString LastError() const { return FLastError; }
    // What the steps left as it was, for the log (a file kept because one of its name was there).
    QStringList Notes() const { return FNotes; }

private:
    bool UpdateDecoderFile(int step);
    bool MoveLayoutFiles();
    bool RaiseDeviceInterfaces();
    bool MoveFiles(const QStringList& extensions, const QString& targetFolder);

    TCore_StartupProgress* FSplash = nullptr; // not owned
    QString FConfigFolder;
    QString FLastError;
    QStringList FNotes;
};
