/*
 * Writes files so that they last: each function brings the file's bytes to the disk and then its
 * folder's entry before it reports success. SaveFileWhole goes through QSaveFile's temporary file
 * and commit. SaveNewFile creates the file with O_EXCL and writes it with raw write calls. Every
 * sync goes through SyncOpen or SyncToDisk, which pass the absolute path to a test hook instead of
 * the disk whenever one is set.
 */
#include "Platform_SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A function-local static, constructed on first use; while it is empty, syncs go to the disk.
std::function<bool(const QString&)>& SyncHook() {
    static std::function<bool(const QString&)> hook;
    return hook;
}

// Reads errno, so it must be called before any other call can change it.
QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool SyncDescriptor(int fd, QString* error) {
    if (::fsync(fd) == 0)
        return true;
    if (error)
        *error = ErrnoText();
    return false;
}

// An open file: through the hook under its name, else its descriptor.
bool SyncOpen(int fd, const QString& fileName, QString* error) {
    if (!SyncHook())
        return SyncDescriptor(fd, error);
    // The hook gets the absolute path, the same form SyncToDisk passes it, so a test sees each
    // file under one name.
    if (SyncHook()(QFileInfo(fileName).absoluteFilePath()))
        return true;
    if (error)
        *error = QStringLiteral("the data could not be brought to the disk");
    return false;
}

} // namespace

void SetSyncHook(std::function<bool(const QString& path)> hook) {
    SyncHook() = std::move(hook);
}

bool SyncToDisk(const QString& path, QString* error) {
    if (SyncHook()) {
        if (SyncHook()(QFileInfo(path).absoluteFilePath()))
            return true;
        if (error)
            *error = QStringLiteral("the data could not be brought to the disk");
        return false;
    }
    // A folder can be opened read-only and fsynced, which makes its entries (a created or renamed
    // file) durable; O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = ErrnoText();
        return false;
    }
    const bool ok = SyncDescriptor(fd, error);
    ::close(fd);
    return ok;
}

bool SyncFolders(const QString& folder, const QString& top, QString* error) {
    QString current = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString last = QDir::cleanPath(QFileInfo(top).absoluteFilePath());
    for (;;) {
        if (!SyncToDisk(current, error))
            return false;
        // Walks up until top and syncs each folder on the way; for example, folder /a/b/c with top
        // /a syncs /a/b/c, /a/b and /a. A folder outside top is synced alone.
        if (current == last || !current.startsWith(last + QLatin1Char('/')))
            return true;
        current = QFileInfo(current).path();
    }
}

bool SaveFileWhole(const QString& fileName, const QByteArray& bytes, QString* error) {
    QSaveFile file(fileName);
    // The buffered bytes must reach the disk before the commit: a write error met while the
    // commit flushes is not reported by it (Qt 6.4), and a cut-off file would take the place.
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
              file.error() == QFileDevice::NoError;
    if (!ok && error)
        *error = file.errorString();
    // The temporary file's bytes reach the disk before it takes the old file's place.
    if (ok)
        ok = SyncOpen(file.handle(), fileName, error);
    // After the commit renames the file, the folder is synced so that the rename lasts. On every
    // failure path cancelWriting discards the temporary file and leaves the old file.
    if (ok && file.commit())
        return SyncToDisk(QFileInfo(fileName).absolutePath(), error);
    if (ok && error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}

TNewFileResult SaveNewFile(const QString& fileName, const QByteArray& bytes, QString* error) {
    const QByteArray name = QFile::encodeName(fileName);
    // With O_EXCL, creation fails with EEXIST when the name is taken, so an existing file is never
    // overwritten; the umask may narrow mode 0644.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return TNewFileResult::Exists;
        if (error)
            *error = ErrnoText();
        return TNewFileResult::Failed;
    }
    qsizetype done = 0;
    bool ok = true;
    // A write may take fewer bytes than asked, so the loop resumes at done. EINTR retries, and
    // zero bytes counts as failure so the loop cannot spin.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = n < 0 ? ErrnoText() : QStringLiteral("nothing was written");
            ok = false;
            break;
        }
        done += n;
    }
    if (ok)
        ok = SyncOpen(fd, fileName, error);
    // The result of close is checked too, but its error is kept only when nothing failed before.
    if (::close(fd) != 0 && ok) {
        if (error)
            *error = ErrnoText();
        ok = false;
    }
    if (ok)
        ok = SyncToDisk(QFileInfo(fileName).absolutePath(), error);
    if (!ok) {
        // This call created the file, so removing it leaves no partial file behind.
        QFile::remove(fileName);
        return TNewFileResult::Failed;
    }
    return TNewFileResult::Written;
}
