#pragma once
// Replaces a file as a whole: the bytes go to a temporary file beside it, which takes the
// file's place only when every byte has been written. A failed write (a full disk, a folder
// that takes no files) leaves the previous file as it was. Threads: any.

#include <QByteArray>
#include <QString>

// False on failure, with the reason in *error when given.
bool SaveFileWhole(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);
