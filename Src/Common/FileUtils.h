#pragma once
// File routines: folder listings, extension filters, copying and file sizes. Folder and file
// names may use "\" or "/". Threads: any.

#include <QString>
#include <QStringList>

// Empties the list and fills it with the entries of the folder, in the order the file system
// gives them: mode 0 file names only, mode 1 folder + name, any other mode no files. A recursive
// listing adds the files of every subfolder the same way. Nothing when list is null.
void GetFileList(const QString& folder, bool recursive, QStringList* list, int mode);
// Keeps only the entries whose extension is "." + extension, without regard to case.
void FilterByExtension(QStringList* list, const QString& extension);
// Keeps only the entries whose extension is one of the extensions; an empty list keeps nothing.
void FilterByExtensions(QStringList* list, const QStringList& extensions);
// False when the source is missing, or the target exists and overwrite is false. The target is
// replaced only by a complete copy: after a failure it is as it was.
bool CopyFileTo(const QString& source, const QString& target, bool overwrite);
// Creates the folder that holds the file, with its parents; true when it exists afterwards.
bool EnsureFolderOf(const QString& fileName);
// The size in bytes, or 0 when the file is missing or cannot be read.
qint64 GetFileSizeOf(const QString& fileName);
// True when the name, taken relative to a folder, names a file inside that folder or one of its
// subfolders: not empty, not absolute, and no ".." that climbs out of it. File names read from
// settings files go through this before they are opened or written.
bool IsNameInsideFolder(const QString& name);
