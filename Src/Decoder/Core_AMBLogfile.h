#pragma once
// The decoder session log: a plain-text log of program runs in "AmbLogfile", kept in memory as a
// list of lines and rewritten every 3 s when lines were added. One dated file per run (and per
// full file) or one "logfile.txt" trimmed to the newest lines.
// Threads: window thread only.

#include "Platform_Clock.h"

#include <QString>
#include <QStringList>
#include <memory>

class TCore_AMBLogfile {
public:
    static constexpr int kFlushMs = 3000;

    TCore_AMBLogfile();
    ~TCore_AMBLogfile();

    // Does nothing unless enabled (the parameter "LogfileEnabled").
    void Open(const QString& folder, int maxLines, bool newFiles, bool enabled);
    void AddLine(const QString& text);
    void Flush();

    bool Enabled() const { return FEnabled; }
    QString Folder() const { return FFolder; }
    QString FileName() const { return FFileName; }
    const QStringList& Lines() const { return FLines; }
    bool Dirty() const { return FDirty; }

private:
    void TakeDatedName();
    bool WriteFile();
    void OnFlushTimer();

    bool FEnabled = false;
    QString FFolder;
    int FMaxLines = 0;
    bool FNewFiles = false;
    QString FFileName;
    QStringList FLines;
    bool FDirty = false;
    std::unique_ptr<TTimer> FFlushTimer;
};
