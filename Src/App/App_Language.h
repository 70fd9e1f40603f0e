#pragma once
// One selectable program language: its display name, its section in the language list's ini
// file (empty for the built-ins), its language number and the file in the languages folder.
// Threads: window thread.

#include <QString>

class TApp_Language {
public:
    TApp_Language() = default;

    void Clear();
    // Sets name and file; the number goes back to -1.
    void Assign(const QString& name, const QString& fileName);
    void AssignIndexed(const QString& name, const QString& fileName, int fileIndex);

    // Program folder + "Languages/".
    static QString Folder();
    QString FullPath() const { return Folder() + FileName; }

    QString Name;
    QString SectionId;
    int FileIndex = -1;
    QString FileName;
};
