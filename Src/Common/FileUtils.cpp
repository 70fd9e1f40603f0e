#include "FileUtils.h"

#include "Platform_ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
void ListFiles(const QString& folder, bool recursive, QStringList& list, int mode) {
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // Symbolic links to folders are not followed, so a loop of links cannot recurse forever.
            if (recursive && !entry.isSymLink())
                ListFiles(folder + entry.fileName() + "/", recursive, list, mode);
        } else if (mode == 0) {
            list.append(entry.fileName());
        } else if (mode == 1) {
            list.append(folder + entry.fileName());
        }
    }
}

// The extension with its dot, as the last "." after the last separator starts it; empty when none.
QString ExtensionOf(const QString& path) {
    const QString mapped = TProgramFolder::MapSeparators(path);
    const qsizetype slash = mapped.lastIndexOf('/');
    const qsizetype dot = mapped.lastIndexOf('.');
    return dot > slash ? mapped.mid(dot) : QString();
}
} // namespace

void GetFileList(const QString& folder, bool recursive, QStringList* list, int mode) {
    if (!list)
        return;
    QString path = TProgramFolder::MapSeparators(folder);
    if (!path.endsWith('/'))
        path += '/';
    list->clear();
    ListFiles(path, recursive, *list, mode);
}

void FilterByExtension(QStringList* list, const QString& extension) {
    FilterByExtensions(list, QStringList{extension});
}

void FilterByExtensions(QStringList* list, const QStringList& extensions) {
    if (!list)
        return;
    QStringList wanted;
    for (const QString& extension : extensions)
        wanted.append("." + extension.toUpper());
    for (qsizetype i = list->size() - 1; i >= 0; --i)
        if (!wanted.contains(ExtensionOf(list->at(i)).toUpper()))
            list->removeAt(i);
}

bool CopyFileTo(const QString& source, const QString& target, bool overwrite) {
    const QString from = TProgramFolder::MapSeparators(source);
    const QString to = TProgramFolder::MapSeparators(target);
    if (!QFileInfo(from).isFile())
        return false;
    const bool existed = QFileInfo::exists(to);
    if (existed) {
        if (!overwrite)
            return false;
        if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
            return true; // the file is its own copy
    }
    // The copy is written beside the target and renamed over it only once complete: a copy that
    // fails half-way leaves the old target as it was.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(to);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0 || (n > 0 && out.write(buffer.constData(), n) != n)) {
            out.cancelWriting();
            out.commit();
            return false;
        }
        if (n == 0)
            break;
    }
    // A write error met while the buffer is flushed is not reported by the commit itself.
    if (!out.flush() || out.error() != QFileDevice::NoError) {
        out.cancelWriting();
        out.commit();
        return false;
    }
    if (!out.commit())
        return false;
    if (!existed)
        QFile::setPermissions(to, in.permissions());
    return true;
}

bool EnsureFolderOf(const QString& fileName) {
    return QDir().mkpath(QFileInfo(fileName).absolutePath());
}

qint64 GetFileSizeOf(const QString& fileName) {
    QFile file(TProgramFolder::MapSeparators(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.size();
}

bool IsNameInsideFolder(const QString& name) {
    const QString mapped = TProgramFolder::MapSeparators(name);
    if (mapped.trimmed().isEmpty() || QDir::isAbsolutePath(mapped))
        return false;
    const QString cleaned = QDir::cleanPath(mapped);
    return cleaned != "." && cleaned != ".." && !cleaned.startsWith("../");
}
