/*
 * Converts between Windows-1252 bytes and QString by table. Bytes below 0x80 and from 0xA0 map to
 * the same code point, and 0x80..0x9F go through kHigh. Encoding searches that table from
 * character to byte, so each unmappable UTF-16 unit, or each surrogate pair taken whole, yields
 * one '?'. Unencodable applies the same test to collect the missing characters.
 */
#include "Platform_CodePage.h"

#include <array>

namespace {
// 0x80..0x9F; the five bytes the code page leaves undefined map to the C1 control of the same number.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte for a character, or -1 when the code page has none.
int ByteOf(char16_t c) {
    // The range outside 0x80..0x9F maps to itself; e.g. U+00E9 gives byte 0xE9.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // A linear scan of 32 entries, where the index plus 0x80 is the byte.
    for (int i = 0; i < int(kHigh.size()); ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}
} // namespace

QString TCodePage::Decode(const QByteArray& bytes) {
    // Each byte makes exactly one character, so the string is sized up front and filled without
    // growing.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = QChar(u >= 0x80 && u < 0xA0 ? kHigh[u - 0x80] : char16_t(u));
    }
    return text;
}

QByteArray TCodePage::Encode(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone surrogate falls through to ByteOf, which finds no byte for it, so it becomes '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character outside the code page, one '?'
            bytes.append('?');
            continue;
        }
        const int b = ByteOf(c.unicode());
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

bool TCodePage::CanEncode(QChar c) {
    return ByteOf(c.unicode()) >= 0;
}

QString TCodePage::Unencodable(const QString& text) {
    QString missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is always reported, since no character beyond 16 bits fits the code
        // page; a single unit is kept only when ByteOf finds no byte.
        QString character(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            character += text.at(++i);
        else if (ByteOf(text.at(i).unicode()) >= 0)
            continue;
        // Keeps each entry once; e.g. "😀a😀" yields "😀".
        if (!missing.contains(character))
            missing += character;
    }
    return missing;
}
