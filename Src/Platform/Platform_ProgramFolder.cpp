/*
 * Keeps one process-wide program folder behind a mutex, filled on first use from the executable's
 * folder unless SetPath stored another, always with "/" separators and a trailing "/".
 */
#include "Platform_ProgramFolder.h"

#include <QCoreApplication>
#include <QMutex>

namespace {
QMutex gMutex;
QString gPath;

QString WithSlash(QString folder) {
    folder = TProgramFolder::MapSeparators(folder);
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}
} // namespace

QString TProgramFolder::Path() {
    QMutexLocker lock(&gMutex);
    if (gPath.isEmpty())
        gPath = WithSlash(QCoreApplication::applicationDirPath());
    return gPath;
}

void TProgramFolder::SetPath(const QString& folder) {
    QMutexLocker lock(&gMutex);
    // An empty folder clears the stored path, so the next Path() falls back to the executable's
    // folder.
    gPath = folder.isEmpty() ? QString() : WithSlash(folder);
}

QString TProgramFolder::File(const QString& relative) { return Path() + MapSeparators(relative); }

QString TProgramFolder::MapSeparators(const QString& path) {
    QString out = path;
    out.replace('\\', '/');
    return out;
}
