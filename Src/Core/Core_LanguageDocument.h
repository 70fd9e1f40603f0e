#pragma once
// A language file or a language update file held as its lines: sections of "name=value" lines,
// read and written in Windows-1252 with CR LF. Values are kept exactly as they stand after the
// first "=" (a text may begin or end with blanks); sections and names match without regard to
// case. Every line that is not touched is written back as it was read. A save goes to a
// temporary file that is renamed over the old one.
// Threads: one instance belongs to one thread.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TCore_LanguageDocument {
public:
    // Where one entry line stands.
    struct TEntry {
        int Section = -1;
        int Line = -1;
        QString Name; // the part before the first "="
    };

    // False when the file cannot be read; the document is empty then.
    bool Load(const QString& fileName);
    // Writes the lines to the file it was loaded from; false when that fails.
    bool Save();
    QString FileName() const { return FFileName; }
    bool Modified() const { return FModified; }

    // The value as it stands after the first "=", or the default when there is no such line.
    QString Value(const QString& section, const QString& name, const QString& defaultValue = {}) const;
    // The names of the sections, in file order (a repeated name as often as it stands).
    QStringList SectionNames() const;
    // Replaces the first line of that name, or adds one at the end of the section; a new section
    // is added at the end of the file, or at its top when atTop is set.
    void SetValue(const QString& section, const QString& name, const QString& value, bool atTop = false);

    // Every entry line whose name starts with the text id (hexadecimal with "0x" or "$", or
    // decimal) before its "|", in file order.
    std::vector<TEntry> FindEntries(int id) const;
    // Replaces the value of an entry line, keeping its name and its place.
    void SetEntryValue(const TEntry& entry, const QString& value);
    // Removes entry lines; the others keep their places.
    void RemoveEntries(const std::vector<TEntry>& entries);

    // The text id before the "|" of an entry name; nullopt when it is no id from 0 to 65534.
    static std::optional<int> EntryId(const QString& name);

private:
    struct TLine {
        QString Raw;
        QString Name; // empty for a line without "="
        QString Value;
    };
    struct TSection {
        QString Name;
        QString Header; // empty for the lines before the first header
        std::vector<TLine> Lines;
    };

    int FindSection(const QString& section) const;
    int AddSection(const QString& section, bool atTop);

    QString FFileName;
    std::vector<TSection> FSections; // [0] holds the lines before the first header
    bool FModified = false;
};
