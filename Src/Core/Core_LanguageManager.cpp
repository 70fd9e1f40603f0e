#include "Core_LanguageManager.h"

#include "Platform_CodePage.h"

#include <QFile>
#include <QFileInfo>

TCore_LanguageManager::TCore_LanguageManager() : FIndex(size_t(kSlotCount), -1) {}

TCore_LanguageManager::TCore_LanguageManager(TLanguageNotices notices)
    : FIndex(size_t(kSlotCount), -1), FNotices(std::move(notices)) {}

void TCore_LanguageManager::Clear() {
    // Only the slots of loaded texts are set; the rest of the index is empty already.
    for (const TLanguageTextEntry& entry : FEntries)
        FIndex[size_t(entry.Id)] = -1;
    FEntries.clear();
}

void TCore_LanguageManager::AddText(int id, const QString& text) {
    if (id < 0 || id >= kSlotCount)
        return;
    FEntries.push_back({id, text});
    int& slot = FIndex[size_t(id)];
    if (slot >= 0 && FNotices.Message)
        FNotices.Message(QStringLiteral("Duplicate text id: 0x%1 / %2").arg(QString::number(id, 16).toUpper(), text));
    slot = int(FEntries.size()) - 1;
}

QString TCore_LanguageManager::MissingText(int id) {
    return QStringLiteral("0x") + QString::number(uint(id), 16).toUpper();
}

QString TCore_LanguageManager::GetText(int id) const {
    if (id < 0 || id >= kSlotCount)
        return MissingText(id);
    const int pos = FIndex[size_t(id)];
    return pos < 0 ? MissingText(id) : FEntries[size_t(pos)].Text;
}

bool TCore_LanguageManager::HasText(int id) const {
    return id >= 0 && id < kSlotCount && FIndex[size_t(id)] >= 0;
}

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
    Clear();
    QFile file(path);
    if (!QFileInfo::exists(path) || !file.open(QIODevice::ReadOnly)) {
        if (FNotices.Log)
            FNotices.Log(
                QStringLiteral("TCore_LanguageManager.LoadFromFile() - Language file \"%1\" not found").arg(path));
        if (FNotices.Message)
            FNotices.Message(QStringLiteral("Language file %1 not found.").arg(path));
        return false;
    }
    const QString content = TCodePage::Decode(file.readAll());
    file.close();

    int lineNumber = 0;
    qsizetype start = 0;
    const qsizetype length = content.size();
    while (start < length) {
        qsizetype end = start;
        while (end < length && content[end] != QLatin1Char('\r') && content[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = QStringView(content).mid(start, end - start);
        ++lineNumber;
        if (end < length && content[end] == QLatin1Char('\r') && end + 1 < length &&
            content[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;

        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (bar < 0 || equals < 0)
            continue;
        const int id = ParseTextId(line.left(bar).toString());
        if (id < 0) {
            if (FNotices.Log)
                FNotices.Log(QStringLiteral("TCore_LanguageManager.LoadFromFile() - line %1 skipped, bad text id: %2")
                                 .arg(lineNumber)
                                 .arg(line.toString()));
            continue;
        }
        AddText(id, UnescapeLanguageText(line.mid(equals + 1).toString()));
    }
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

QString UnescapeLanguageText(const QString& text) {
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
                result += QLatin1String("\r\n");
            continue;
        }
        result += c;
    }
    return result;
}
