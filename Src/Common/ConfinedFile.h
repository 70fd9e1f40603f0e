#pragma once
// Opening files whose names come from settings or from outside, confined to their folder: the
// name must stay inside (IsNameInsideFolder) and so must the file actually opened, every
// symbolic link resolved. The check is made on the open file, so a link swapped after it cannot
// bring in another file: read from the file given back. Threads: any.

#include <QByteArray>
#include <QString>
#include <optional>

class QFile;
class QImage;
class QUrl;

// Opens name, taken relative to folder, for reading when it is a regular file whose resolved
// path lies inside the folder's own resolved path and, when the folder is named inside the
// program folder, inside the program folder's resolved path; false otherwise, with the file
// closed.
bool OpenFileInsideFolder(const QString& folder, const QString& name, QFile& file);
// The name, relative to the folder's resolved path, of the file that name opens as above, every
// link resolved: what a page may link to so that a reader reaches the file checked here.
// Nothing when it cannot be opened as above.
std::optional<QString> CheckedNameInsideFolder(const QString& folder, const QString& name);
// The same for a full path, confined to the folder it is named in.
bool OpenFileInItsFolder(const QString& path, QFile& file);
// The bytes of such a file, at most maxBytes of them (all when negative); nothing when it cannot
// be opened as above.
std::optional<QByteArray> ReadFileInsideFolder(const QString& folder, const QString& name, qint64 maxBytes = -1);
// The size of such a file; 0 when it cannot be opened as above.
qint64 FileSizeInsideFolder(const QString& folder, const QString& name);
// The bytes of the local file url names (a file URL or one without scheme), read as above with
// its path taken relative to folder.
std::optional<QByteArray> ReadUrlInsideFolder(const QString& folder, const QUrl& url);
// A 1x1 transparent image: stands in for one that cannot be read.
QImage NoImage();
