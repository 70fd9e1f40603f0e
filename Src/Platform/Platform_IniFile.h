#pragma once
// Ini file with the semantics the settings files rely on: sections and keys match without
// regard to case, order and unknown keys survive a save, booleans read any integer
// (non-zero = true) and are written 1/0, lines end in CR LF, the text is Windows-1252.
// Writes stay in memory until UpdateFile() (or destruction, when modified); a save goes to a
// temporary file that is renamed over the old one, creating the folder when it is missing.
// Threads: one instance belongs to one thread.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString FileName() const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    qint64 ReadInt64(const QString& section, const QString& key, qint64 defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // Accepts "." and "," as decimal separator.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteInt64(const QString& section, const QString& key, qint64 value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);

    QStringList ReadSections() const;                       // in file order
    QStringList ReadSection(const QString& section) const;  // the keys, in file order
    QList<QPair<QString, QString>> ReadSectionValues(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Removes one section from a file and saves it; true when the section is gone (also when it
    // never was there), false for an empty section name or a failed save.
    static bool EraseSectionOf(const QString& fileName, const QString& section);

    // Writes the file if anything changed since load or the last save; false when the write failed.
    bool UpdateFile();
    bool IsModified() const;

private:
    struct TData;
    std::unique_ptr<TData> d;
};
