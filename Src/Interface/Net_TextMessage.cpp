/*
 * Builds and reads the name=value| text messages. Add keeps names and values in two parallel
 * lists, ToText joins them and escapes them when FEncode is set, and Parse splits on '|' and
 * unescapes each pair. An ENCODE pair met while parsing switches escaping for the pairs after it.
 * Lookups take the first name that matches ignoring ASCII case.
 */
#include "Net_TextMessage.h"

#include "Platform_CodePage.h"

#include <atomic>

namespace {
// Shared by every message on every thread; fetch_add plus one makes the first id 1.
std::atomic<qint32> gMessageId{0};

struct TCharConvertEntry {
    QChar Char;
    const char* Sequence;
};
const TCharConvertEntry kConvert[] = {
    {QChar('/'), "/s"}, {QChar('='), "/e"}, {QChar('|'), "/i"}, {QChar('\n'), "/c"}, {QChar('\r'), "/n"},
};

bool AsciiEqualNoCase(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Only a..z are folded, so every other character must match exactly.
        if (x >= 'a' && x <= 'z')
            x = char16_t(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// False for a numeric zero or "False" in any case; true for everything else.
bool ReadsTrue(const QString& value) {
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    // Any text that parses as a number, e.g. " 0.0 ", is false only when it equals zero.
    if (ok)
        return number != 0;
    return !AsciiEqualNoCase(value.trimmed(), QStringLiteral("False"));
}
} // namespace

TNet_TextMessage::TNet_TextMessage() {
    AddInt("@MessageId", gMessageId.fetch_add(1) + 1);
}

void TNet_TextMessage::Clear() {
    FNames.clear();
    FValues.clear();
}

void TNet_TextMessage::Add(const QString& name, const QString& value) {
    FNames.append(name);
    FValues.append(value);
}

void TNet_TextMessage::AddInt(const QString& name, qint32 value) {
    Add(name, QString::number(value));
}
void TNet_TextMessage::AddInt64(const QString& name, qint64 value) {
    Add(name, QString::number(value));
}
void TNet_TextMessage::AddBool(const QString& name, bool value) {
    Add(name, value ? "1" : "0");
}

QString TNet_TextMessage::GetValue(const QString& name, const QString& defaultValue) const {
    for (qsizetype i = 0; i < FNames.size(); ++i)
        if (AsciiEqualNoCase(FNames[i], name))
            return FValues[i];
    return defaultValue;
}

qint32 TNet_TextMessage::GetInt(const QString& name, qint32 defaultValue) const {
    bool ok = false;
    // The default is passed as text so that a missing name parses back to it; a present but
    // non-numeric value gives the default through ok.
    const qint32 value = GetValue(name, QString::number(defaultValue)).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

QString TNet_TextMessage::Escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const TCharConvertEntry* hit = nullptr;
        // The whole table is scanned and the last match kept; its characters are distinct, so at
        // most one entry matches.
        for (const TCharConvertEntry& e : kConvert)
            if (e.Char == c)
                hit = &e;
        if (hit)
            out += QLatin1String(hit->Sequence);
        else
            out += c;
    }
    return out;
}

QString TNet_TextMessage::Unescape(const QString& text) {
    if (!text.contains('/'))
        return text;
    // "/s" -> "/" rewritten until none is left; the "/" it leaves takes the next s as well, so a
    // single left-to-right pass reaches the same end in linear time.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // An s that follows an output '/' is dropped; e.g. "a/sss" gives "a/", as rewriting "/s"
        // to "/" three times would.
        if (c == 's' && out.endsWith('/'))
            continue;
        out += c;
    }
    // The other replacements cannot form new sequences, so replacing from the left is the same
    // as always taking the first occurrence again.
    for (size_t i = 1; i < std::size(kConvert); ++i)
        out.replace(QLatin1String(kConvert[i].Sequence), QString(kConvert[i].Char));
    return out;
}

QString TNet_TextMessage::ToText() const {
    QString out;
    for (qsizetype i = 0; i < FNames.size(); ++i) {
        out += FEncode ? Escape(FNames[i]) : FNames[i];
        out += '=';
        out += FEncode ? Escape(FValues[i]) : FValues[i];
        out += '|';
    }
    out += QLatin1String("\r\n");
    return out;
}

QByteArray TNet_TextMessage::ToBytes() const {
    return TCodePage::Encode(ToText());
}

void TNet_TextMessage::ReadPair(const QString& part) {
    const qsizetype eq = part.indexOf('=');
    if (eq < 0)
        return;
    QString name = part.left(eq);
    QString value = part.mid(eq + 1);
    if (FEncode) {
        name = Unescape(name);
        value = Unescape(value);
        // Checked after unescaping. Once escaping is off this branch is skipped, so no later pair
        // can turn it back on.
        if (name == QLatin1String("ENCODE"))
            FEncode = ReadsTrue(value);
    }
    Add(name, value);
}

void TNet_TextMessage::Parse(const QString& source) {
    // Clear also drops the constructor's @MessageId, so only the pairs read remain.
    Clear();
    if (source.size() <= 1)
        return;
    QString text = source;
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    qsizetype from = 0;
    for (qsizetype bar = text.indexOf('|'); bar >= 0; bar = text.indexOf('|', from)) {
        ReadPair(text.mid(from, bar - from));
        from = bar + 1;
    }
    const QString rest = text.mid(from);
    // A last piece of one character is dropped, as is any piece without '='.
    if (rest.size() > 1)
        ReadPair(rest);
}
