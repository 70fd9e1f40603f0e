#pragma once
// Files written so that they survive a power cut: the bytes reach the disk (fsync) and so does
// the entry of the file in its folder, before the writer reports success. SaveFileWhole
// replaces a file as a whole: the bytes go to a temporary file beside it, which takes the file's
// place only when every byte has been written; a failed write (a full disk, a folder that takes
// no files) leaves the previous file as it was. Threads: any.

#include <QByteArray>
#include <QString>
#include <functional>

// False on failure, with the reason in *error when given.
bool SaveFileWhole(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

enum class TNewFileResult { Written, Exists, Failed };
// Creates a file that must not exist yet and writes it whole; a file that could not be written
// whole is removed again. Exists when the name is taken (nothing is written).
TNewFileResult SaveNewFile(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// Brings a file or a folder (its entries) to the disk. False on failure, with the reason.
bool SyncToDisk(const QString& path, QString* error = nullptr);
// Syncs the folder and every folder above it up to and including top (folders a write may
// just have created).
bool SyncFolders(const QString& folder, const QString& top, QString* error = nullptr);

// Tests see (and may fail) each sync instead of the disk; an empty hook restores the disk.
void SetSyncHook(std::function<bool(const QString& path)> hook);
