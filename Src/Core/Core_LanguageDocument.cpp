/*
 * Holds a language file as sections of raw lines, with section 0 taking the lines before the first
 * header. Load cuts and splits the decoded text. Save joins each Header and Raw line with CR LF,
 * so every edit works by rewriting a line's Raw text. TEntry positions from FindEntries are plain
 * indexes into FSections and its Lines, valid only until a section or line is inserted or removed.
 */
#include "Core_LanguageDocument.h"

#include "ConfinedFile.h"
#include "Core_LanguageManager.h"
#include "Platform_CodePage.h"
#include "Platform_SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line is written as a whole: a line break inside a value would split it.
QString OneLine(QString text) {
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}
} // namespace

bool TCore_LanguageDocument::Load(const QString& fileName) {
    FFileName = fileName;
    // Section 0 has no name and no header; a failed open leaves only it, with the new file name
    // kept.
    FSections.assign(1, TSection{});
    FModified = false;
    // Read, and later written, only when the file, links resolved, lies in its own folder.
    QFile file;
    if (!OpenFileInItsFolder(fileName, file))
        return false;
    const QString content = TCodePage::Decode(file.readAll());
    ForEachLanguageLine(content, [this](QStringView view) {
        const QString line = view.toString();
        const QString trimmed = line.trimmed();
        const std::optional<TLanguageLine> split = SplitLanguageLine(view);
        // A header is a trimmed line starting with "[" that holds a "]" and no "="; its name is
        // what stands between the brackets, trimmed. "[a]=b" is an entry, and "[a" without "]"
        // stays a plain line of the current section.
        if (trimmed.startsWith('[') && !split) {
            const qsizetype close = trimmed.indexOf(']');
            if (close > 0) {
                FSections.push_back(TSection{trimmed.mid(1, close - 1).trimmed(), line, {}});
                return;
            }
        }
        // Name and Value are set only for a line with "=" and a non-empty part before it; the name
        // is trimmed and the value keeps its blanks, so " a = b " gives "a" and " b ".
        TLine entry{line, {}, {}};
        if (split && !split->Name.isEmpty()) {
            entry.Name = split->Name.trimmed().toString();
            entry.Value = split->Text.toString();
        }
        FSections.back().Lines.push_back(std::move(entry));
    });
    return true;
}

bool TCore_LanguageDocument::Save() {
    QString text;
    for (const TSection& section : FSections) {
        if (!section.Header.isEmpty())
            text += section.Header + "\r\n";
        for (const TLine& line : section.Lines)
            text += line.Raw + "\r\n";
    }
    // A save writes through a link: one that leads out of the folder is not written to.
    const QFileInfo named(FFileName);
    QFile check;
    // An existing file, or a link of that name even when it leads nowhere, must pass the same
    // folder check as Load; a name with nothing there yet skips it.
    if ((named.exists() || named.isSymLink()) && !OpenFileInItsFolder(FFileName, check))
        return false;
    check.close();
    if (!SaveFileWhole(FFileName, TCodePage::Encode(text)))
        return false;
    FModified = false;
    return true;
}

// Starts at 1, so section 0 with its empty name never matches; with repeated names the first one
// wins, and -1 means none.
int TCore_LanguageDocument::FindSection(const QString& section) const {
    for (int s = 1; s < int(FSections.size()); ++s)
        if (SameName(FSections[s].Name, section))
            return s;
    return -1;
}

QStringList TCore_LanguageDocument::SectionNames() const {
    QStringList names;
    for (size_t s = 1; s < FSections.size(); ++s)
        names << FSections[s].Name;
    return names;
}

int TCore_LanguageDocument::AddSection(const QString& section, bool atTop) {
    const QString name = OneLine(section).trimmed();
    TSection created{name, "[" + name + "]", {}};
    // The new section goes right after section 0, shifting every later section index by one, and
    // brings its own blank line to keep it apart from the old first section.
    if (atTop) {
        created.Lines.push_back(TLine{}); // the blank line that ends a section
        FSections.insert(FSections.begin() + 1, std::move(created));
        return 1;
    }
    TSection& last = FSections.back();
    // A section without lines counts as ending blank only when it has no header, so an empty
    // document gets no leading blank line while a header with nothing under it gets one; a file
    // ending in "x=1" gets a blank line before the new header.
    const bool endsBlank = last.Lines.empty() ? last.Header.isEmpty() : last.Lines.back().Raw.trimmed().isEmpty();
    if (!endsBlank)
        last.Lines.push_back(TLine{});
    FSections.push_back(std::move(created));
    return int(FSections.size()) - 1;
}

QString TCore_LanguageDocument::Value(const QString& section, const QString& name, const QString& defaultValue) const {
    const int s = FindSection(section);
    if (s < 0)
        return defaultValue;
    // The isEmpty test keeps lines without a name from matching an empty name; the first matching
    // line wins.
    for (const TLine& line : FSections[s].Lines)
        if (!line.Name.isEmpty() && SameName(line.Name, name))
            return line.Value;
    return defaultValue;
}

void TCore_LanguageDocument::SetValue(const QString& section, const QString& name, const QString& value, bool atTop) {
    const QString key = OneLine(name).trimmed();
    const QString text = OneLine(value);
    int s = FindSection(section);
    if (s < 0)
        s = AddSection(section, atTop);
    auto& lines = FSections[s].Lines;
    for (TLine& line : lines) {
        if (!line.Name.isEmpty() && SameName(line.Name, key)) {
            if (line.Value != text) {
                line.Value = text;
                // The raw line is rebuilt from the trimmed name, so " a = b" is saved as "a=" and
                // the new text; an unchanged text leaves the line and FModified alone.
                line.Raw = line.Name + "=" + text;
                FModified = true;
            }
            return;
        }
    }
    // After the section's last non-blank line, so the blank line before the next section stays.
    size_t at = lines.size();
    // Example: lines "a=1", "", "" give at = 1, so "b=2" goes between "a=1" and the blanks.
    while (at > 0 && lines[at - 1].Raw.trimmed().isEmpty())
        --at;
    lines.insert(lines.begin() + at, TLine{key + "=" + text, key, text});
    FModified = true;
}

// "0x1A|TXT_OK" gives 26; a name without "|", or whose part before it is no id, gives nullopt.
std::optional<int> TCore_LanguageDocument::EntryId(const QString& name) {
    const qsizetype bar = name.indexOf('|');
    const int id = bar < 0 ? -1 : TCore_LanguageManager::ParseTextId(name.left(bar).trimmed());
    return id < 0 ? std::nullopt : std::optional<int>(id);
}

std::vector<TCore_LanguageDocument::TEntry> TCore_LanguageDocument::FindEntries(int id) const {
    std::vector<TEntry> found;
    for (int s = 1; s < int(FSections.size()); ++s) {
        const auto& lines = FSections[s].Lines;
        for (int l = 0; l < int(lines.size()); ++l)
            if (EntryId(lines[l].Name) == id)
                found.push_back(TEntry{s, l, lines[l].Name});
    }
    return found;
}

// Only the range of the position is checked, not the name, so a position shifted by an earlier
// insert or removal changes whatever line stands there now.
void TCore_LanguageDocument::SetEntryValue(const TEntry& entry, const QString& value) {
    if (entry.Section < 1 || entry.Section >= int(FSections.size()))
        return;
    auto& lines = FSections[entry.Section].Lines;
    if (entry.Line < 0 || entry.Line >= int(lines.size()))
        return;
    TLine& line = lines[entry.Line];
    const QString text = OneLine(value);
    if (line.Value == text)
        return;
    line.Value = text;
    line.Raw = line.Name + "=" + text;
    FModified = true;
}

void TCore_LanguageDocument::RemoveEntries(const std::vector<TEntry>& entries) {
    std::vector<TEntry> sorted = entries;
    // From the back, so the places of the entries still to remove stay valid.
    std::sort(sorted.begin(), sorted.end(), [](const TEntry& a, const TEntry& b) {
        return a.Section != b.Section ? a.Section > b.Section : a.Line > b.Line;
    });
    for (const TEntry& entry : sorted) {
        if (entry.Section < 1 || entry.Section >= int(FSections.size()))
            continue;
        auto& lines = FSections[entry.Section].Lines;
        if (entry.Line >= 0 && entry.Line < int(lines.size())) {
            lines.erase(lines.begin() + entry.Line);
            FModified = true;
        }
    }
}
