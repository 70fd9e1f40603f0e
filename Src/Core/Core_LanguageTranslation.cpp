/*
 * Reads a language file into sections of items for the translation editor and rebuilds the whole
 * file for a save. Parse resets all state and may count lines for progress. It then walks the
 * lines: the exact line "[Metadata]" opens a block whose Version and Date lines are kept, another
 * line with "[" and no "=" opens a section, and entry lines become items of the current section.
 * FSorted then lists the same sections by name. Comparison texts pair items by position, not by
 * id.
 */
#include "Core_LanguageTranslation.h"

#include "Conversions.h"
#include "Core_LanguageManager.h"
#include "Platform_CodePage.h"
#include "Platform_SaveFile.h"

#include <QFile>
#include <algorithm>

bool TCore_LanguageTranslation::Load(const QString& path, bool withMetadata, const TLanguageParseProgress* progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A read error after opening returns false before Parse, so the held file stays as it was.
    if (file.error() != QFileDevice::NoError)
        return false;
    Parse(TCodePage::Decode(bytes), withMetadata, progress);
    return true;
}

void TCore_LanguageTranslation::Parse(const QString& content, bool withMetadata,
                                      const TLanguageParseProgress* progress) {
    // These defaults make a file without metadata save as "Version=1" and "Date=".
    FSections.clear();
    FSorted.clear();
    FVersionLine = QStringLiteral("Version=1");
    FDateLine = QStringLiteral("Date=");
    FEntryCount = 0;
    const QLatin1String metadata(kMetadata);

    if (progress && progress->Start) {
        int textLines = 0;
        int sectionLines = 0;
        ForEachLanguageLine(content, [&](QStringView line) {
            // Only lines starting with "0" count as texts, so entries whose id starts otherwise
            // are left out of the estimate.
            if (line.startsWith(QLatin1Char('0')))
                ++textLines;
            else if (line.startsWith(QLatin1Char('[')) && line != metadata)
                ++sectionLines;
        });
        progress->Start(textLines, sectionLines);
    }

    bool inMetadata = false;
    TCore_LanguageSection* section = nullptr;
    ForEachLanguageLine(content, [&](QStringView line) {
        if (line.isEmpty())
            return;
        const std::optional<TLanguageLine> entry = SplitLanguageLine(line);
        if (!entry) {
            // Metadata must match exactly, untrimmed; any other line with "[" anywhere and no "="
            // opens a section named by the whole line, blanks included. Lines with neither are
            // dropped, so a save does not write them.
            if (line == metadata) {
                inMetadata = true;
            } else if (line.contains(QLatin1Char('['))) {
                FSections.push_back(std::make_unique<TCore_LanguageSection>(line.toString()));
                section = FSections.back().get();
                inMetadata = false;
            }
        } else if (inMetadata) {
            // Other metadata entries, and all of them when withMetadata is off, are dropped; a
            // kept line is stored whole.
            if (withMetadata && entry->Name == QLatin1String("Date"))
                FDateLine = line.toString();
            else if (withMetadata && entry->Name == QLatin1String("Version"))
                FVersionLine = line.toString();
        } else {
            // Entries before the first section are counted but kept nowhere.
            ++FEntryCount;
            if (section) {
                // The key is what follows "id|TXT_"; a name without an id is kept whole for the save.
                const qsizetype bar = entry->Name.indexOf(QLatin1Char('|'));
                // Skips the "|" and four more characters unchecked; with no "|", bar is -1 and the
                // key loses the name's first four characters, which Line never uses because such
                // an item has id -1.
                const QString key = entry->Name.mid(bar + 1 + 4).toString();
                section->AddItem(entry->Id, key, entry->Text.toString(), entry->Name.toString());
            }
        }
        // Called after every non-empty line, with the counts so far.
        if (progress && progress->Step)
            progress->Step(FEntryCount, SectionCount());
    });

    FSorted.reserve(FSections.size());
    for (const auto& s : FSections)
        FSorted.push_back(s.get());
    // QString's < compares UTF-16 code units, so "Z" sorts before "a".
    std::stable_sort(
        FSorted.begin(), FSorted.end(),
        [](const TCore_LanguageSection* a, const TCore_LanguageSection* b) { return a->Name() < b->Name(); });
}

QString TCore_LanguageTranslation::Text() const {
    const QLatin1String end("\r\n");
    // An empty document still yields the metadata block and its blank line.
    QString text = QLatin1String(kMetadata) + end + FVersionLine + end + FDateLine + end + end;
    for (const auto& section : FSections) {
        text += section->Name() + end;
        for (int i = 0; i < section->Count(); ++i)
            text += section->Item(i)->Line() + end;
        text += end;
    }
    return text;
}

bool TCore_LanguageTranslation::Save(const QString& path) const {
    return SaveFileWhole(path, TCodePage::Encode(Text()));
}

TCore_LanguageSection* TCore_LanguageTranslation::Section(int index) const {
    return index >= 0 && index < SectionCount() ? FSections[size_t(index)].get() : nullptr;
}

TCore_LanguageSection* TCore_LanguageTranslation::SortedSection(int index) const {
    return index >= 0 && index < int(FSorted.size()) ? FSorted[size_t(index)] : nullptr;
}

// Texts are searched in their file form, escapes unresolved; hit pointers live until the next
// Parse.
std::vector<TLanguageSearchHit> TCore_LanguageTranslation::Search(const QString& text) const {
    std::vector<TLanguageSearchHit> hits;
    if (text.isEmpty())
        return hits;
    const QString wanted = UpperCaseGerman(text);
    for (int s = 0; s < SectionCount(); ++s) {
        const TCore_LanguageSection* section = FSections[size_t(s)].get();
        for (int i = 0; i < section->Count(); ++i)
            if (UpperCaseGerman(section->Item(i)->Text).contains(wanted))
                hits.push_back({section->Item(i), s, i});
    }
    return hits;
}

QString TCore_LanguageTranslation::IdText(const TCore_LanguageItem& item) {
    if (item.Id < 0)
        return item.Name;
    // A parsed id is at most FFFE, so it always gets five digits: 26 gives "0x0001A".
    return QStringLiteral("0x") + QString::number(item.Id, 16).toUpper().rightJustified(5, QLatin1Char('0'));
}

QString TCore_LanguageTranslation::MissingText(int id) {
    return QStringLiteral("Missing Text: 0x") +
           QString::number(uint(id), 16).toUpper().rightJustified(5, QLatin1Char('0'));
}

QString TCore_LanguageTranslation::DefaultText(const TCore_LanguageItem& item, int index,
                                               const TCore_LanguageSection* comparison) {
    if (!comparison)
        return {};
    const TCore_LanguageItem* other = comparison->Item(index);
    // Only the entry at the same position is looked at; when its id differs, the missing line
    // names this item's id.
    return other && other->Id == item.Id ? other->Text : MissingText(item.Id);
}

QString TCore_LanguageTranslation::SearchDefaultText(const TLanguageSearchHit& hit,
                                                     const TCore_LanguageTranslation* comparison) {
    const TCore_LanguageSection* section = comparison ? comparison->Section(hit.Section) : nullptr;
    if (!section || !hit.Item)
        return {};
    const TCore_LanguageItem* other = section->Item(hit.Index);
    if (!other)
        return MissingText(hit.Item->Id);
    // Unlike DefaultText, a mismatch names the comparison entry's id; a position past the end
    // names the hit's id.
    return other->Id == hit.Item->Id ? other->Text : MissingText(other->Id);
}
