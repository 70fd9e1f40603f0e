#include "ConfinedFile.h"

#include "FileUtils.h"
#include "Platform_ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString WithSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

// Where a file read from the folder must lie, links resolved: inside the folder's own real path
// and, for a folder named inside the program folder, inside the program folder's real path too,
// so a folder there that is itself a link cannot lead out of it.
QStringList Bounds(const QString& folder, const QString& root) {
    QStringList bounds{WithSlash(root)};
    const QString named = WithSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QString program = WithSlash(QDir::cleanPath(QFileInfo(TProgramFolder::Path()).absoluteFilePath()));
    const QString canonical = QFileInfo(program).canonicalFilePath();
    const QString realProgram = canonical.isEmpty() ? QString() : WithSlash(canonical);
    if (named.startsWith(program) || (!realProgram.isEmpty() && named.startsWith(realProgram)))
        bounds.append(realProgram); // empty, and so refused, when the program folder is gone
    return bounds;
}

// OpenFileInsideFolder; opened takes the name of the file opened relative to the folder's
// resolved path.
bool OpenChecked(const QString& folder, const QString& name, QFile& file, QString* opened) {
    if (file.isOpen())
        file.close();
    if (!IsNameInsideFolder(name))
        return false;
    const QString mapped = TProgramFolder::MapSeparators(folder);
    const QString root = QFileInfo(mapped).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QStringList bounds = Bounds(mapped, root);
    const QString path = root + '/' + TProgramFolder::MapSeparators(name);
    // Not blocking: a link to a pipe must not stall the caller; it is refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof(target) - 1);
    // The kernel names the file the descriptor holds, every link resolved.
    const QString held = length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
    const bool inside = std::all_of(bounds.begin(), bounds.end(),
                                    [&](const QString& bound) { return !bound.isEmpty() && held.startsWith(bound); });
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !inside ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // Reads block as usual from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (opened)
        *opened = held.mid(bounds.front().size());
    return true;
}
} // namespace

bool OpenFileInsideFolder(const QString& folder, const QString& name, QFile& file) {
    return OpenChecked(folder, name, file, nullptr);
}

std::optional<QString> CheckedNameInsideFolder(const QString& folder, const QString& name) {
    QFile file;
    QString opened;
    if (!OpenChecked(folder, name, file, &opened))
        return std::nullopt;
    return opened;
}

bool OpenFileInItsFolder(const QString& path, QFile& file) {
    const QFileInfo named(path);
    return OpenFileInsideFolder(named.path(), named.fileName(), file);
}

std::optional<QByteArray> ReadFileInsideFolder(const QString& folder, const QString& name, qint64 maxBytes) {
    QFile file;
    if (!OpenFileInsideFolder(folder, name, file))
        return std::nullopt;
    return maxBytes < 0 ? file.readAll() : file.read(maxBytes);
}

qint64 FileSizeInsideFolder(const QString& folder, const QString& name) {
    QFile file;
    return OpenFileInsideFolder(folder, name, file) ? file.size() : 0;
}

std::optional<QByteArray> ReadUrlInsideFolder(const QString& folder, const QUrl& url) {
    const QString local = QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
    return ReadFileInsideFolder(folder, QDir(folder).relativeFilePath(local));
}

QImage NoImage() {
    QImage none(1, 1, QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    return none;
}
