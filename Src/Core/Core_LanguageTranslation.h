#pragma once
// A language file as the translation editor holds it: its sections in file order and in name
// order, the metadata lines and the number of entry lines read. Lines are cut and entry lines
// split by the loader's own routines. A save writes the whole file again (metadata, then each
// section with its entries and an empty line) through a temporary file and a rename.
// Threads: window thread only.

#include "Core_LanguageSection.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Told while a file is parsed: the number of lines that look like entries and like section
// headers first, then the entries and sections read so far after every line.
struct TLanguageParseProgress {
    std::function<void(int textLines, int sectionLines)> Start;
    std::function<void(int texts, int sections)> Step;
};

// An entry whose text holds the searched text: the section's position in file order and the
// entry's position in it.
struct TLanguageSearchHit {
    TCore_LanguageItem* Item = nullptr;
    int Section = -1;
    int Index = -1;
};

class TCore_LanguageTranslation {
public:
    static constexpr const char* kMetadata = "[Metadata]";

    // Reads and parses the file; false when it cannot be read, and then nothing changes.
    // Without metadata (a comparison language) the Version and Date lines are not taken.
    bool Load(const QString& path, bool withMetadata, const TLanguageParseProgress* progress = nullptr);
    void Parse(const QString& content, bool withMetadata, const TLanguageParseProgress* progress = nullptr);
    // The whole file as a save writes it, lines ended by CR LF.
    QString Text() const;
    // Writes Text() in Windows-1252 over path through a temporary file; false when that fails,
    // and then the old file is left as it was.
    bool Save(const QString& path) const;

    int SectionCount() const { return int(FSections.size()); }
    // In file order; null past the end.
    TCore_LanguageSection* Section(int index) const;
    // In name order (ordinal, case-sensitive; equal names keep their file order); null past the end.
    TCore_LanguageSection* SortedSection(int index) const;
    int EntryCount() const { return FEntryCount; }
    QString VersionLine() const { return FVersionLine; }
    QString DateLine() const { return FDateLine; }

    // Entries whose text holds text, both upper-cased for a to z and the umlauts; none for an
    // empty text.
    std::vector<TLanguageSearchHit> Search(const QString& text) const;

    // "0x" and the id in at least five upper-case hex digits; the name as read without an id.
    static QString IdText(const TCore_LanguageItem& item);
    static QString MissingText(int id);
    // The comparison text of the entry at index of a section beside the comparison section:
    // the text at the same position when its id is the same, else the missing-text line; empty
    // without a comparison section.
    static QString DefaultText(const TCore_LanguageItem& item, int index, const TCore_LanguageSection* comparison);
    // The comparison text of a search hit, from the comparison language's section and entry at
    // the same positions in file order; empty without a comparison language or such a section.
    static QString SearchDefaultText(const TLanguageSearchHit& hit, const TCore_LanguageTranslation* comparison);

private:
    std::vector<std::unique_ptr<TCore_LanguageSection>> FSections;
    std::vector<TCore_LanguageSection*> FSorted;
    QString FVersionLine = QStringLiteral("Version=1");
    QString FDateLine = QStringLiteral("Date=");
    int FEntryCount = 0;
};
