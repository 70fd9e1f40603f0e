#include "Platform_IniFile.h"

#include "Platform_SaveFile.h"

#include "Platform_CodePage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <limits>
#include <vector>

namespace {
// One line of the file. Lines that are not "key=value" (comments, blank lines, broken lines) are
// kept as they were read and written back unchanged.
struct TLine {
    QString raw;
    QString key; // empty for a line that holds no key
    QString value;
};

struct TSection {
    QString name;
    bool hasHeader = false; // false only for the lines before the first section
    QString header;         // the header line as read
    std::vector<TLine> lines;
};

QString Fold(const QString& text) {
    return text.toCaseFolded();
}

// Line breaks in a key or value would break the file apart.
QString OneLine(QString text) {
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

bool ParseInt64(const QString& raw, qint64& result) {
    QString text = raw.trimmed();
    bool negative = false;
    if (text.startsWith('-') || text.startsWith('+')) {
        negative = text.startsWith('-');
        text.remove(0, 1);
    }
    bool ok = false;
    quint64 magnitude = 0;
    if (text.startsWith('$'))
        magnitude = text.mid(1).toULongLong(&ok, 16);
    else if (text.startsWith("0x", Qt::CaseInsensitive))
        magnitude = text.mid(2).toULongLong(&ok, 16);
    else if (!text.isEmpty() && text.at(0).isDigit())
        magnitude = text.toULongLong(&ok, 10);
    if (!ok)
        return false;
    if (negative) {
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
            return false;
        result = qint64(0 - magnitude);
    } else {
        if (magnitude > quint64(std::numeric_limits<qint64>::max()))
            return false;
        result = qint64(magnitude);
    }
    return true;
}
} // namespace

struct TIniFile::TData {
    QString fileName;
    std::vector<TSection> sections; // sections[0] holds the lines before the first header
    bool modified = false;
    bool utf8 = false; // a file that starts with a UTF-8 byte-order mark is read and written as UTF-8

    // Index over the sections: folded section name -> section positions in file order, and per
    // section the folded key -> position of its first line with that key. Rebuilt after lines
    // or sections are removed; a write keeps it up to date.
    mutable bool indexValid = false;
    mutable QHash<QString, std::vector<int>> sectionIndex;
    mutable std::vector<QHash<QString, int>> keyIndex;

    void Load();
    QByteArray Serialize() const;
    void BuildIndex() const;
    const std::vector<int>* SectionsOf(const QString& section) const;
    // The first line with the key in any section of that name, or null.
    TLine* Find(const QString& section, const QString& key, int* sectionPos = nullptr);
    const TLine* Find(const QString& section, const QString& key) const {
        return const_cast<TData*>(this)->Find(section, key);
    }
    void Write(const QString& section, const QString& key, const QString& value);
};

void TIniFile::TData::Load() {
    sections.clear();
    sections.push_back(TSection{});
    indexValid = false;
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Ini file" << fileName << "cannot be read:" << file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    // Marks at the start are marks, however many an editor left there: all of them go, so the
    // first line is read as what it is, and a save writes the one mark that keeps the file UTF-8.
    qsizetype start = 0;
    while (QByteArrayView(bytes).sliced(start).startsWith("\xEF\xBB\xBF"))
        start += 3;
    utf8 = start > 0;
    const QString text =
        utf8 ? QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom).decode(bytes.mid(start))
             : TCodePage::Decode(bytes);
    // CR LF, LF and a lone CR all end a line, so a value never holds a line break that a save
    // would have to turn into something else.
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace('\r', '\n');
    QStringList lines = normal.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line, not a line of its own
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            if (close > 0) {
                TSection section;
                section.name = trimmed.mid(1, close - 1).trimmed();
                section.hasHeader = true;
                section.header = line;
                sections.push_back(std::move(section));
                continue;
            }
        }
        TLine entry{line, {}, {}};
        const qsizetype eq = line.indexOf('=');
        if (sections.size() > 1 && eq > 0 && !trimmed.startsWith(';')) {
            entry.key = line.left(eq).trimmed();
            entry.value = line.mid(eq + 1).trimmed();
        }
        sections.back().lines.push_back(std::move(entry));
    }
}

QByteArray TIniFile::TData::Serialize() const {
    QString text;
    for (const TSection& section : sections) {
        if (section.hasHeader)
            text += section.header + "\r\n";
        for (const TLine& line : section.lines)
            text += line.raw + "\r\n";
    }
    return utf8 ? "\xEF\xBB\xBF" + text.toUtf8() : TCodePage::Encode(text);
}

void TIniFile::TData::BuildIndex() const {
    if (indexValid)
        return;
    sectionIndex.clear();
    keyIndex.assign(sections.size(), {});
    for (int s = 1; s < int(sections.size()); ++s) {
        sectionIndex[Fold(sections[s].name)].push_back(s);
        const auto& lines = sections[s].lines;
        for (int l = int(lines.size()) - 1; l >= 0; --l)
            if (!lines[l].key.isEmpty())
                keyIndex[s][Fold(lines[l].key)] = l; // backwards, so the first of duplicate keys wins
    }
    indexValid = true;
}

const std::vector<int>* TIniFile::TData::SectionsOf(const QString& section) const {
    BuildIndex();
    const auto it = sectionIndex.constFind(Fold(section));
    return it == sectionIndex.cend() ? nullptr : &it.value();
}

TLine* TIniFile::TData::Find(const QString& section, const QString& key, int* sectionPos) {
    const std::vector<int>* positions = SectionsOf(section);
    if (!positions)
        return nullptr;
    const QString folded = Fold(key.trimmed());
    for (int s : *positions) {
        const auto it = keyIndex[s].constFind(folded);
        if (it != keyIndex[s].cend()) {
            if (sectionPos)
                *sectionPos = s;
            return &sections[s].lines[it.value()];
        }
    }
    return nullptr;
}

void TIniFile::TData::Write(const QString& section, const QString& rawKey, const QString& rawValue) {
    const QString key = OneLine(rawKey).trimmed();
    const QString value = OneLine(rawValue).trimmed();
    if (key.isEmpty() || key.contains('='))
        return; // a key that could not be read back
    if (TLine* line = Find(section, key)) {
        if (line->value == value)
            return;
        line->value = value;
        line->raw = line->key + "=" + value;
        modified = true;
        return;
    }
    TLine entry{key + "=" + value, key, value};
    const std::vector<int>* positions = SectionsOf(section);
    int s = positions ? positions->front() : -1;
    if (s < 0) {
        // A new section goes at the end, after a blank line when the file does not end in one.
        const TSection& last = sections.back();
        const bool endsBlank = last.lines.empty() ? !last.hasHeader : last.lines.back().raw.trimmed().isEmpty();
        if (!endsBlank)
            sections.back().lines.push_back(TLine{});
        TSection created;
        created.name = OneLine(section).trimmed();
        created.hasHeader = true;
        created.header = "[" + created.name + "]";
        sections.push_back(std::move(created));
        s = int(sections.size()) - 1;
        sectionIndex[Fold(sections[s].name)].push_back(s);
        keyIndex.emplace_back();
    }
    // After the section's last non-blank line, so that a blank line before the next section stays.
    // Only blank lines move, and they hold no key: the index stays valid.
    auto& lines = sections[s].lines;
    size_t at = lines.size();
    while (at > 0 && lines[at - 1].raw.trimmed().isEmpty())
        --at;
    keyIndex[s].insert(Fold(key), int(at));
    lines.insert(lines.begin() + qsizetype(at), std::move(entry));
    modified = true;
}

TIniFile::TIniFile(const QString& fileName) : d(std::make_unique<TData>()) {
    d->fileName = fileName;
    d->Load();
}

TIniFile::~TIniFile() {
    if (d->modified)
        UpdateFile();
}

QString TIniFile::FileName() const {
    return d->fileName;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const TLine* line = d->Find(section, key);
    return line ? line->value : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const qint64 value = ReadInt64(section, key, defaultValue);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return int(value);
}

qint64 TIniFile::ReadInt64(const QString& section, const QString& key, qint64 defaultValue) const {
    const TLine* line = d->Find(section, key);
    qint64 value = 0;
    return line && ParseInt64(line->value, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const {
    const TLine* line = d->Find(section, key);
    if (!line)
        return defaultValue;
    QString text = line->value;
    text.replace(',', '.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    d->Write(section, key, value);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    d->Write(section, key, QString::number(value));
}

void TIniFile::WriteInt64(const QString& section, const QString& key, qint64 value) {
    d->Write(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    d->Write(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    d->Write(section, key, QString::number(value, 'g', 15));
}

QStringList TIniFile::ReadSections() const {
    QStringList names;
    QSet<QString> seen;
    for (size_t s = 1; s < d->sections.size(); ++s)
        if (!seen.contains(Fold(d->sections[s].name))) {
            seen.insert(Fold(d->sections[s].name));
            names << d->sections[s].name;
        }
    return names;
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    for (const auto& [key, value] : ReadSectionValues(section))
        keys << key;
    return keys;
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString& section) const {
    QList<QPair<QString, QString>> values;
    const std::vector<int>* positions = d->SectionsOf(section);
    if (!positions)
        return values;
    QSet<QString> seen;
    for (int s : *positions)
        for (const TLine& line : d->sections[s].lines)
            if (!line.key.isEmpty() && !seen.contains(Fold(line.key))) {
                seen.insert(Fold(line.key));
                values.append({line.key, line.value});
            }
    return values;
}

bool TIniFile::SectionExists(const QString& section) const {
    return d->SectionsOf(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return d->Find(section, key) != nullptr;
}

void TIniFile::EraseSection(const QString& section) {
    if (!SectionExists(section))
        return;
    const QString folded = Fold(section);
    std::erase_if(d->sections, [&](const TSection& s) { return s.hasHeader && Fold(s.name) == folded; });
    d->indexValid = false;
    d->modified = true;
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    const std::vector<int>* positions = d->SectionsOf(section);
    if (!positions)
        return;
    const QString folded = Fold(key.trimmed());
    bool removed = false;
    for (int s : *positions)
        removed |= std::erase_if(d->sections[s].lines,
                                 [&](const TLine& l) { return !l.key.isEmpty() && Fold(l.key) == folded; }) > 0;
    if (removed) {
        d->indexValid = false;
        d->modified = true;
    }
}

bool TIniFile::UpdateFile() {
    if (!d->modified)
        return true;
    const QFileInfo info(d->fileName);
    if (!QDir().mkpath(info.absolutePath())) {
        qWarning().noquote() << "Ini file" << d->fileName << "cannot be written: no folder";
        return false;
    }
    QString error;
    if (!SaveFileWhole(d->fileName, d->Serialize(), &error)) {
        qWarning().noquote() << "Ini file" << d->fileName << "cannot be written:" << error;
        return false;
    }
    d->modified = false;
    return true;
}

bool TIniFile::IsModified() const {
    return d->modified;
}

bool TIniFile::EraseSectionOf(const QString& fileName, const QString& section) {
    if (section.isEmpty())
        return false;
    TIniFile ini(fileName);
    if (!ini.SectionExists(section))
        return true;
    ini.EraseSection(section);
    return ini.UpdateFile();
}
