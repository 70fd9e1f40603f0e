#include "Platform_SaveFile.h"

#include <QSaveFile>

bool SaveFileWhole(const QString& fileName, const QByteArray& bytes, QString* error) {
    QSaveFile file(fileName);
    // The buffered bytes must reach the disk before the commit: a write error met while the
    // commit flushes is not reported by it (Qt 6.4), and a cut-off file would take the place.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
                    file.error() == QFileDevice::NoError;
    if (!ok && error)
        *error = file.errorString();
    if (ok && file.commit())
        return true;
    if (ok && error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}
