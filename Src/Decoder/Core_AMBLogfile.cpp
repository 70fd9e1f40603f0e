/*
 * Keeps a text log as a list of lines in memory and rewrites the whole file from it. A repeating
 * timer writes when lines were added, and Flush writes on demand. With newFiles, each Open and
 * each batch of maxLines lines gets a new dated file; otherwise one logfile.txt is reloaded and
 * trimmed to its newest maxLines lines. Open sets the file name and starts the timer.
 */
#include "Core_AMBLogfile.h"

#include "Platform_SaveFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>

TCore_AMBLogfile::TCore_AMBLogfile() : FFlushTimer(TClock::Current().CreateTimer()) {
    FFlushTimer->SetInterval(kFlushMs);
    FFlushTimer->SetSingleShot(false);
    FFlushTimer->OnTimeout = [this] { OnFlushTimer(); };
}

TCore_AMBLogfile::~TCore_AMBLogfile() {
    FFlushTimer->Stop();
}

void TCore_AMBLogfile::Open(const QString& folder, int maxLines, bool newFiles, bool enabled) {
    FEnabled = enabled;
    if (!enabled)
        return;
    FFolder = folder;
    // Zero or less means no limit, since AddLine then returns before any trimming.
    FMaxLines = qMax(0, maxLines);
    FNewFiles = newFiles;
    FDirty = false;
    FLines.clear();
    if (FNewFiles) {
        QDir().mkpath(FFolder);
        TakeDatedName();
    } else if (QDir().mkpath(FFolder)) {
        FFileName = FFolder + QStringLiteral("/logfile.txt");
        QFile file(FFileName);
        if (file.open(QIODevice::ReadOnly)) {
            // Latin-1 on reading and writing lets the file's bytes round-trip unchanged.
            const QString text = QString::fromLatin1(file.readAll());
            FLines = text.split(QStringLiteral("\r\n"));
            // Text ending in "\r\n" splits into a trailing empty entry, which is removed so that
            // each reload adds no blank line.
            if (!FLines.isEmpty() && FLines.last().isEmpty())
                FLines.removeLast();
        }
    }
    const QDateTime now = TClock::Current().Now();
    const QString stamp = QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          now.time().toString(QStringLiteral("hh:mm:ss"));
    AddLine(QString());
    AddLine(QStringLiteral("--[ ") + stamp + QStringLiteral(" ]") + QString(63, QLatin1Char('-')));
    AddLine(QString());
    FFlushTimer->Start();
}

void TCore_AMBLogfile::TakeDatedName() {
    const QString stamp = TClock::Current().Now().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    const QString base = FFolder + QStringLiteral("/logfile [") + stamp + QStringLiteral("]");
    FFileName = base + QStringLiteral(".txt");
    // Two files within one second must not overwrite each other.
    for (int n = 2; QFile::exists(FFileName); ++n)
        FFileName = base + QStringLiteral(" (%1).txt").arg(n);
}

void TCore_AMBLogfile::AddLine(const QString& text) {
    FLines.append(text);
    FDirty = true;
    if (FMaxLines <= 0)
        return;
    if (FNewFiles) {
        // For example, with maxLines 1000, the 1000th line triggers a write, an empty list and a
        // fresh name.
        if (FLines.size() >= FMaxLines) {
            WriteFile();
            FLines.clear();
            FDirty = false;
            TakeDatedName();
        }
    } else {
        // The oldest lines go first, so the file keeps the newest maxLines lines.
        while (FLines.size() > FMaxLines)
            FLines.removeFirst();
    }
}

void TCore_AMBLogfile::Flush() {
    if (FEnabled)
        WriteFile();
}

void TCore_AMBLogfile::OnFlushTimer() {
    // FDirty stays set after a failed write, so the next tick retries.
    if (FDirty && WriteFile())
        FDirty = false;
}

bool TCore_AMBLogfile::WriteFile() {
    // The name is empty when Open never set one, for instance when creating the folder failed.
    if (FFileName.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString& line : FLines)
        bytes += line.toLatin1() + "\r\n";
    return SaveFileWhole(FFileName, bytes);
}
