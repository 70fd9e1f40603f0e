/*
 * Builds and reads the text table of one language file, and holds the line and escape routines the
 * editor and document share. LoadFromFile clears the table, cuts the decoded text into lines and
 * passes each entry with a valid id, unescaped, to AddText, which appends to FEntries and points
 * the id's FIndex slot at it. GetText, CopyText and HasText then read through that slot.
 * EditLanguageText maps an edit of a text's shown form back onto its file form.
 */
#include "Core_LanguageManager.h"

#include "ConfinedFile.h"
#include "Platform_CodePage.h"

#include <QFile>

// Every id from 0 to 65534 has a slot, -1 while it has no text.
TCore_LanguageManager::TCore_LanguageManager() : FIndex(size_t(kSlotCount), -1) {}

TCore_LanguageManager::TCore_LanguageManager(TLanguageNotices notices)
    : FIndex(size_t(kSlotCount), -1), FNotices(std::move(notices)) {}

void TCore_LanguageManager::Clear() {
    // Only the slots of loaded texts are set; the rest of the index is empty already.
    for (const TLanguageTextEntry& entry : FEntries)
        FIndex[size_t(entry.Id)] = -1;
    FEntries.clear();
}

// Out-of-range ids are dropped silently. With a repeated id both entries stay in FEntries and the
// slot moves to the newer one: AddText(5, "a") then AddText(5, "b") gives Count 2 and GetText(5)
// "b".
void TCore_LanguageManager::AddText(int id, const QString& text) {
    if (id < 0 || id >= kSlotCount)
        return;
    FEntries.push_back({id, text});
    int& slot = FIndex[size_t(id)];
    if (slot >= 0 && FNotices.Message)
        FNotices.Message(QStringLiteral("Duplicate text id: 0x%1 / %2").arg(QString::number(id, 16).toUpper(), text));
    slot = int(FEntries.size()) - 1;
}

// The uint cast prints a negative id as its 32-bit pattern: -1 gives "0xFFFFFFFF".
QString TCore_LanguageManager::MissingText(int id) {
    return QStringLiteral("0x") + QString::number(uint(id), 16).toUpper();
}

QString TCore_LanguageManager::GetText(int id) const {
    if (id < 0 || id >= kSlotCount)
        return MissingText(id);
    const int pos = FIndex[size_t(id)];
    return pos < 0 ? MissingText(id) : FEntries[size_t(pos)].Text;
}

QString TCore_LanguageManager::CopyText(int id) const {
    if (id < 0 || id >= kSlotCount)
        return MissingText(id);
    const int pos = FIndex[size_t(id)];
    if (pos < 0)
        return MissingText(id);
    const QString& text = FEntries[size_t(pos)].Text;
    // Built from a pointer and a length, the string gets storage of its own instead of sharing the
    // table's reference-counted buffer.
    return QString(text.constData(), text.size());
}

bool TCore_LanguageManager::HasText(int id) const {
    return id >= 0 && id < kSlotCount && FIndex[size_t(id)] >= 0;
}

// "0x1A" and "0X1a" give 26, "$ff" 255 and " 42 " 42; "0xFFFF" (65535), "0x" alone and "-1" give
// -1.
int TCore_LanguageManager::ParseTextId(const QString& field) {
    const QString s = field.trimmed();
    bool ok = false;
    qlonglong value = -1;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = s.mid(2).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1Char('$')))
        value = s.mid(1).toLongLong(&ok, 16);
    else
        value = s.toLongLong(&ok, 10);
    // Signs are not part of an id ("0x-1" and "$+2" are no numbers either).
    if (!ok || s.contains(QLatin1Char('-')) || s.contains(QLatin1Char('+')) || value < 0 || value >= kSlotCount)
        return -1;
    return int(value);
}

bool TCore_LanguageManager::LoadFromFile(const QString& path) {
    // Clearing first means a failed load leaves an empty table.
    Clear();
    // Read only when the file, links resolved, lies in the folder it is named in.
    QFile file;
    if (!OpenFileInItsFolder(path, file)) {
        if (FNotices.Log)
            FNotices.Log(
                QStringLiteral("TCore_LanguageManager.LoadFromFile() - Language file \"%1\" not found").arg(path));
        if (FNotices.Message)
            FNotices.Message(QStringLiteral("Language file %1 not found.").arg(path));
        return false;
    }
    const QString content = TCodePage::Decode(file.readAll());
    file.close();

    // lineNumber counts every line, skipped ones too, so the logged number is the line's place in
    // the file.
    int lineNumber = 0;
    ForEachLanguageLine(content, [this, &lineNumber](QStringView line) {
        ++lineNumber;
        // Lines without "|" are skipped unlogged. A line like "a=b|c" passes this test, but its
        // name holds no id, so it is logged as bad.
        if (!line.contains(QLatin1Char('|')))
            return;
        const std::optional<TLanguageLine> entry = SplitLanguageLine(line);
        if (!entry)
            return;
        if (entry->Id < 0) {
            if (FNotices.Log)
                FNotices.Log(QStringLiteral("TCore_LanguageManager.LoadFromFile() - line %1 skipped, bad text id: %2")
                                 .arg(lineNumber)
                                 .arg(line.toString()));
            return;
        }
        // Texts are stored with escapes resolved and CR LF line breaks.
        AddText(entry->Id, UnescapeLanguageText(entry->Text.toString()));
    });
    if (FEntries.empty()) {
        // A file without a single text (not a language file, or a broken one) is as good as
        // missing: the caller falls back as it does for a missing file.
        if (FNotices.Log)
            FNotices.Log(
                QStringLiteral("TCore_LanguageManager.LoadFromFile() - Language file \"%1\" holds no texts").arg(path));
        if (FNotices.Message)
            FNotices.Message(QStringLiteral("Language file %1 holds no texts.").arg(path));
        return false;
    }
    return true;
}

// File text a, backslash, n, b gives a, CR LF, b; a backslash followed by t vanishes with the t; a
// last lone backslash is kept because no character follows it.
QString UnescapeLanguageText(const QString& text, QStringView lineBreak) {
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < n) {
            const QChar next = text[++i];
            if (next == QLatin1Char('\\'))
                result += QLatin1Char('\\');
            else if (next == QLatin1Char('n'))
                result += lineBreak;
            continue;
        }
        result += c;
    }
    return result;
}

QString EscapeLanguageText(const QString& typed) {
    QString result;
    result.reserve(typed.size() + 8);
    const qsizetype n = typed.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = typed[i];
        if (c == QLatin1Char('\\')) {
            result += QLatin1String("\\\\");
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break, but LF followed by CR as two.
            if (c == QLatin1Char('\r') && i + 1 < n && typed[i + 1] == QLatin1Char('\n'))
                ++i;
            result += QLatin1String("\\n");
        } else {
            result += c;
        }
    }
    return result;
}

QString EditLanguageText(const QString& fileText, const QString& typed) {
    // The shown form, and for each shown character where its piece of the file text starts and ends.
    QString shown;
    std::vector<qsizetype> from, to;
    const qsizetype n = fileText.size();
    // Each shown character records the file span it came from: one position for a plain character,
    // two for an escape. A dropped escape pair adds no shown character, and a lone backslash at
    // the end shows as itself with a span of one.
    for (qsizetype i = 0; i < n;) {
        if (fileText[i] == QLatin1Char('\\') && i + 1 < n) {
            const QChar next = fileText[i + 1];
            if (next == QLatin1Char('\\') || next == QLatin1Char('n')) {
                shown += next == QLatin1Char('n') ? QLatin1Char('\n') : QLatin1Char('\\');
                from.push_back(i);
                to.push_back(i + 2);
            }
            i += 2; // an escape the loader drops shows nothing
            continue;
        }
        shown += fileText[i];
        from.push_back(i);
        to.push_back(++i);
    }
    QString wanted = typed;
    wanted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    wanted.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (wanted == shown)
        return fileText;

    const qsizetype oldLength = shown.size();
    const qsizetype newLength = wanted.size();
    qsizetype prefix = 0;
    while (prefix < oldLength && prefix < newLength && shown[prefix] == wanted[prefix])
        ++prefix;
    // A lone backslash at the very end of the file text would join what follows it.
    if (prefix > 0 && to[size_t(prefix - 1)] - from[size_t(prefix - 1)] == 1 &&
        fileText[from[size_t(prefix - 1)]] == QLatin1Char('\\'))
        --prefix;
    // Example: file text a, b, lone backslash, typed as a, b, backslash, c: prefix 3 falls back to
    // 2 and suffix is 0, so the result is a, b, two backslashes, c.
    qsizetype suffix = 0;
    while (suffix < oldLength - prefix && suffix < newLength - prefix &&
           shown[oldLength - 1 - suffix] == wanted[newLength - 1 - suffix])
        ++suffix;
    // Escapes dropped before the first changed character stay with the part before it, those after
    // the last changed character with the part after it.
    const qsizetype keepBefore = prefix < oldLength ? from[size_t(prefix)] : n;
    const qsizetype lastChanged = oldLength - suffix; // one past the last changed old character
    // With no old character changed, keepAfter equals keepBefore and the new text is only
    // inserted. Example: file text a, backslash, n, b, shown as a, LF, b, and typed a, LF, b, c:
    // prefix 3 gives keepBefore 4, and the result is the file text plus c.
    const qsizetype keepAfter = lastChanged > prefix ? to[size_t(lastChanged - 1)] : keepBefore;
    return fileText.left(keepBefore) + EscapeLanguageText(wanted.mid(prefix, newLength - suffix - prefix)) +
           fileText.mid(keepAfter);
}

// Empty content gives no call, and a break at the very end adds no empty last line: a, CR, LF
// gives one line, while a, LF, LF gives "a" and an empty line.
void ForEachLanguageLine(QStringView content, const std::function<void(QStringView line)>& use) {
    qsizetype start = 0;
    const qsizetype length = content.size();
    while (start < length) {
        qsizetype end = start;
        while (end < length && content[end] != QLatin1Char('\r') && content[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = content.mid(start, end - start);
        // The LF of a CR LF pair is skipped here so the pair ends one line; CR, CR gives two empty
        // lines.
        if (end + 1 < length && content[end] == QLatin1Char('\r') && content[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
        use(line);
    }
}

std::optional<TLanguageLine> SplitLanguageLine(QStringView line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    TLanguageLine result;
    // Name and Text are views into line and live only as long as its text. The first "=" splits,
    // so "0x10|TXT_A=x=y" gives Text "x=y" and Id 16; without "|" Id stays -1.
    result.Name = line.left(equals);
    result.Text = line.mid(equals + 1);
    const qsizetype bar = result.Name.indexOf(QLatin1Char('|'));
    result.HasBar = bar >= 0;
    if (result.HasBar)
        result.Id = TCore_LanguageManager::ParseTextId(result.Name.left(bar).toString());
    return result;
}
