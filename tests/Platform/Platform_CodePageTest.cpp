/*
 * Checks TCodePage, which maps single bytes to UTF-16 characters and back: a table of byte and
 * character pairs must decode, encode and be encodable, all 256 bytes must survive a round trip,
 * each character the code page lacks becomes one question mark, and Unencodable lists each such
 * character once.
 */
#include "Platform_CodePage.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    unsigned char byte;
    char16_t unicode;
};

const Case cases[] = {
    {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
    {0x90, 0x0090}, {0x93, 0x201C}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
    {0xC4, u'Ä'},   {0xDF, u'ß'},   {0xE4, u'ä'},   {0xFC, u'ü'},   {0xFF, 0x00FF}, {0x00, 0x0000},
};
} // namespace

TEST(CodePage, MapsBytesBothWays) {
    for (const Case& c : cases) {
        const QByteArray byte(1, char(c.byte));
        EXPECT_EQ(TCodePage::Decode(byte), QString(QChar(c.unicode))) << int(c.byte);
        EXPECT_EQ(TCodePage::Encode(QString(QChar(c.unicode))), byte) << int(c.byte);
        // CanEncode must agree with Encode for every pair in the table.
        EXPECT_TRUE(TCodePage::CanEncode(QChar(c.unicode))) << int(c.byte);
    }
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = TCodePage::Decode(all);
    // 256 bytes decode to 256 characters and encode back unchanged, so no two bytes share a
    // character.
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(TCodePage::Encode(text), all);
}

TEST(CodePage, CharactersOutsideBecomeOneQuestionMarkEach) {
    struct Out {
        QString text;
        QByteArray bytes;
    };
    const Out outs[] = {
        {QString::fromUtf8("a\xe2\x82\xac"
                           "b"),
         QByteArray("a\x80"
                    "b")},
        {QString(QChar(0x0100)), QByteArray("?")},                  // Latin Extended-A, not in the code page
        {QString(QChar(0x0085)), QByteArray("?")},                  // a C1 control the code page replaces
        {QString::fromUtf8("\xf0\x9f\x98\x80!"), QByteArray("?!")}, // one character beyond 16 bits
        {QString::fromUtf8("\xe4\xb8\xad"), QByteArray("?")},
    };
    // Each unencodable character gives exactly one "?", while the characters around it keep their
    // bytes.
    for (const Out& o : outs)
        EXPECT_EQ(TCodePage::Encode(o.text), o.bytes) << o.text.toStdString();
    EXPECT_FALSE(TCodePage::CanEncode(QChar(0x0100)));
    EXPECT_FALSE(TCodePage::CanEncode(QChar(0x0085)));
}

TEST(CodePage, UnencodableNamesEachCharacterTheCodePageCannotHoldOnce) {
    struct Case {
        QString Text;
        QString Missing;
    };
    const Case cases[] = {
        {QStringLiteral("Müller € – “Œ”"), QString()},     {QString(), QString()},
        {QStringLiteral("Łódź ✓"), QStringLiteral("Łź✓")}, {QStringLiteral("ŁŁ łŁ"), QStringLiteral("Łł")},
        {QStringLiteral("a🏁b🏁"), QStringLiteral("🏁")},
    };
    // Repeats are named once in order of first appearance: "ŁŁ łŁ" gives "Łł", and the empty
    // string gives an empty result.
    for (const Case& c : cases)
        EXPECT_EQ(TCodePage::Unencodable(c.Text), c.Missing) << c.Text.toStdString();
}
