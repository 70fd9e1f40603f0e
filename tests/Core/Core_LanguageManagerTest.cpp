/*
 * Tests for language text handling: the escape, unescape and edit helpers, splitting on line ends,
 * text id parsing, the lookup fallback for missing ids, and loading language files. The fixture
 * writes content through TCodePage::Encode to one path in a temporary folder. It builds a
 * TCore_LanguageManager whose two notice callbacks collect user messages and log lines separately.
 * Loading replaces the whole table. Bad id lines only reach the log, while duplicate ids and
 * missing files reach the messages.
 */
#include "Core_LanguageManager.h"

#include "Platform_CodePage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TLanguageFileFixture : ::testing::Test {
    QTemporaryDir dir;
    QStringList messages;
    QStringList logLines;
    // The first callback receives messages meant for the user and the second log lines, which lets
    // each test count them apart.
    TCore_LanguageManager table{
        TLanguageNotices{[this](const QString& m) { messages << m; }, [this](const QString& l) { logLines << l; }}};

    QString Write(const QString& content) {
        const QString path = dir.filePath("Language_Test.lng");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is encoded with TCodePage so characters such as ü and € reach the file in the
        // encoding the loader decodes; every call rewrites the same Language_Test.lng, since
        // WriteOnly truncates.
        file.write(TCodePage::Encode(content));
        return path;
    }
};

} // namespace

TEST(LanguageTextUnescape, ResolvesEscapes) {
    struct Case {
        const char* raw;
        const char* text;
    };
    const Case cases[] = {
        {R"(Hello\nWorld)", "Hello\r\nWorld"},
        {R"(a\\b)", R"(a\b)"},
        {R"(a\tb)", "ab"},
        {R"(end\)", R"(end\)"},
        {R"(\\n)", R"(\n)"},
        {R"(\\\n)", "\\\r\n"},
        {"", ""},
        {"100 %", "100 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnescapeLanguageText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.text)) << c.raw;
}

// CRLF, LF and CR all become \n and backslashes are doubled, so the file form has no line breaks;
// unescaping with "\n" as the line break gives the typed text with its breaks turned into LF.
TEST(LanguageTextEscape, EveryLineBreakAndBackslashGetsItsEscape) {
    struct Case {
        const char* typed;
        const char* file;
    };
    const Case cases[] = {
        {"one\r\ntwo", R"(one\ntwo)"},
        {"one\ntwo", R"(one\ntwo)"},
        {"one\rtwo", R"(one\ntwo)"},
        {"a\r\n\r\nb", R"(a\n\nb)"},
        {"\n", R"(\n)"},
        {R"(C:\Temp)", R"(C:\\Temp)"},
        {R"(\n)", R"(\\n)"},
        {"end\\", R"(end\\)"},
        {"", ""},
        {"100 % = 1", "100 % = 1"},
    };
    for (const Case& c : cases) {
        const QString file = EscapeLanguageText(QString::fromUtf8(c.typed));
        EXPECT_EQ(file, QString::fromUtf8(c.file)) << c.typed;
        EXPECT_FALSE(file.contains('\r') || file.contains('\n')) << c.typed;
        QString shown = QString::fromUtf8(c.typed);
        shown.replace("\r\n", "\n").replace('\r', '\n');
        EXPECT_EQ(UnescapeLanguageText(file, u"\n"), shown) << c.typed;
    }
}

// EditLanguageText takes the file form and the edited text and keeps unknown escapes the edit left
// standing: "Tab\there" shows as "Tabhere", and typing a space after Tab saves "Tab\t here".
TEST(LanguageTextEscape, AnEditKeepsTheFileFormOfWhatItLeftAlone) {
    struct Case {
        const char* file;  // as it stands in the language file
        const char* typed; // what the memo holds after the edit
        const char* saved; // the file form after the edit
    };
    const Case cases[] = {
        // Unchanged: exactly as read, escapes the loader drops included.
        {R"(Tab\there)", "Tabhere", R"(Tab\there)"},
        {R"(a\qb\\c\nd)", "ab\\c\nd", R"(a\qb\\c\nd)"},
        {R"(end\)", R"(end\)", R"(end\)"},
        // Typing beside an unknown escape keeps it.
        {R"(Tab\there)", "Tab here", R"(Tab\t here)"},
        {R"(Tab\there)", "Tabhere!", R"(Tab\there!)"},
        {R"(\xStart)", "New Start", R"(\xNew Start)"},
        // Replacing a word after it keeps it too.
        {R"(Tab\t here)", "Tab there", R"(Tab\t there)"},
        // Deleting the text around it removes it with the text.
        {R"(a\tb)", "", ""},
        // New text is escaped: line breaks of any kind and backslashes.
        {"Line", "Line\r\nTwo", R"(Line\nTwo)"},
        {"Line", "Line\nTwo\rThree", R"(Line\nTwo\nThree)"},
        {R"(Path C:\\x)", "Path C:\\x\\y", R"(Path C:\\x\\y)"},
        // A backslash alone at the end is escaped once text follows it.
        {R"(end\)", "end\\x", R"(end\\x)"},
        {"", "new", "new"},
    };
    for (const Case& c : cases) {
        const QString saved = EditLanguageText(QString::fromUtf8(c.file), QString::fromUtf8(c.typed));
        EXPECT_EQ(saved, QString::fromUtf8(c.saved)) << c.file << " -> " << c.typed;
        QString shown = QString::fromUtf8(c.typed);
        shown.replace("\r\n", "\n").replace('\r', '\n');
        EXPECT_EQ(UnescapeLanguageText(saved, u"\n"), shown) << c.file << " -> " << c.typed;
    }
}

// Each of CRLF, LF and CR ends one line, so the two CRLF in a row give an empty line rather than
// being merged.
TEST(LanguageFileLines, EveryKindOfLineEndCutsALine) {
    QStringList lines;
    ForEachLanguageLine(u"a\r\nb\nc\rd\r\n\r\ne", [&](QStringView line) { lines << line.toString(); });
    EXPECT_EQ(lines, QStringList({"a", "b", "c", "d", "", "e"}));
}

// An id is hexadecimal after 0x, 0X or $, otherwise decimal, and valid from 0 to 65534; 65535,
// negatives, words, a bare "0x" and "$-2" all give -1.
TEST(LanguageTextIds, ParsesDecimalAndHexadecimalIdsInRange) {
    struct Case {
        const char* field;
        int id;
    };
    const Case cases[] = {
        {"0x3039", 12345}, {"0X3039", 12345}, {"$3039", 12345}, {"12345", 12345},  {"0", 0},
        {"0xFFFE", 65534}, {"65534", 65534},  {"0xFFFF", -1},   {"65535", -1},     {"-1", -1},
        {"abc", -1},       {"", -1},          {"0x", -1},       {"Version=1", -1}, {"$-2", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCore_LanguageManager::ParseTextId(QString::fromUtf8(c.field)), c.id) << c.field;
}

// A missing id reads as 0x plus its unpadded upper-case hex, even past the id range: 70000 gives
// 0x11170.
TEST(LanguageTextTable, MissingIdsReadAsUpperCaseHex) {
    TCore_LanguageManager table;
    table.AddText(0x2A, "Present");
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {{0x2A, "Present"}, {0x2B, "0x2B"}, {65535, "0xFFFF"}, {0xABCD, "0xABCD"}, {70000, "0x11170"}};
    for (const Case& c : cases)
        EXPECT_EQ(table.GetText(c.id), QString::fromUtf8(c.text)) << c.id;
}

// Section headers, Metadata keys and blank lines are skipped; an entry is id|name=text, split at
// the first '=' so later '=' and '|' stay in the text, and $10 gives id 16.
TEST_F(TLanguageFileFixture, LoadsEntryLinesAndSkipsEverythingElse) {
    const QString path = Write("[Metadata]\r\n"
                               "Version=1\r\n"
                               "Date=01.02.2026\r\n"
                               "\r\n"
                               "[General]\r\n"
                               "0x3039|TXT_Hello=Hello\\nWorld\r\n"
                               "$10|TXT_Dollar=Dollar id\r\n"
                               "17|TXT_Decimal=Decimal id=with equals | and bar\r\n"
                               "0x20|TXT_Umlaut=Grüße €\r\n"
                               "\r\n");
    ASSERT_TRUE(table.LoadFromFile(path));
    EXPECT_EQ(table.Count(), 4);
    EXPECT_EQ(table.GetText(12345), "Hello\r\nWorld");
    EXPECT_EQ(table.GetText(16), "Dollar id");
    EXPECT_EQ(table.GetText(17), "Decimal id=with equals | and bar");
    EXPECT_EQ(table.GetText(32), QString::fromUtf8("Grüße €"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(logLines.isEmpty());
}

// The message names the id as written in the file and the text that replaced the first one.
TEST_F(TLanguageFileFixture, DuplicateIdIsReportedOnceAndTheLastTextWins) {
    const QString path = Write("0x10|TXT_A=First\r\n0x10|TXT_B=Second\r\n");
    ASSERT_TRUE(table.LoadFromFile(path));
    EXPECT_EQ(table.GetText(16), "Second");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Duplicate text id: 0x10 / Second");
}

// Four lines are logged (0x10000 is past 65534, -1 is negative, "Name=Value" and "abc" are no
// number), the load still succeeds, and the good lines around them load.
TEST_F(TLanguageFileFixture, BadIdLinesAreSkippedAndLoggedWhileTheRestLoads) {
    const QString path = Write("0x1|TXT_A=Before\n"
                               "0x10000|TXT_Big=Too large\n"
                               "-1|TXT_Neg=Negative\n"
                               "Name=Value|Other\n"
                               "abc|TXT_Word=Not a number\n"
                               "0x2|TXT_B=After\n");
    ASSERT_TRUE(table.LoadFromFile(path));
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.GetText(1), "Before");
    EXPECT_EQ(table.GetText(2), "After");
    EXPECT_EQ(logLines.size(), 4);
    EXPECT_TRUE(logLines[0].contains("0x10000|TXT_Big=Too large"));
    EXPECT_TRUE(messages.isEmpty());
}

// A failed load empties the table, so text added before it reads back as its hex fallback.
TEST_F(TLanguageFileFixture, MissingFileLogsShowsMessageAndLeavesTheTableEmpty) {
    table.AddText(5, "Old");
    const QString path = dir.filePath("Language_None.lng");
    EXPECT_FALSE(table.LoadFromFile(path));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.GetText(5), "0x5");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString("Language file %1 not found.").arg(path));
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_EQ(logLines[0], QString("TCore_LanguageManager.LoadFromFile() - Language file \"%1\" not found").arg(path));
}

namespace {

// A language file named through a symbolic link is read only when the link, resolved, stays in
// the folder it is named in; one that leads out is missing.
TEST_F(TLanguageFileFixture, LanguageFileLinkOutOfItsFolderIsNotRead) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Languages")));
    // Write puts the file outside Languages, and the copy inside gives Language_Real.lng the same
    // "Outside" text.
    const QString outside = Write("[General]\r\n5|TXT_Name=Outside\r\n");
    const QString inside = dir.filePath("Languages/Language_Real.lng");
    ASSERT_TRUE(QFile::copy(outside, inside));
    const QString out = dir.filePath("Languages/Language_Out.lng");
    const QString alias = dir.filePath("Languages/Language_Alias.lng");
    ASSERT_TRUE(QFile::link(outside, out));
    ASSERT_TRUE(QFile::link("Language_Real.lng", alias));

    // The relative alias resolves to Language_Real.lng in the same folder, so it loads; the text
    // reads "Outside" only because the copy holds that content.
    EXPECT_TRUE(table.LoadFromFile(alias));
    EXPECT_EQ(table.GetText(5), "Outside");
    EXPECT_TRUE(messages.isEmpty());

    // The failed load also clears what the alias load had filled, and it is reported as a missing
    // file.
    EXPECT_FALSE(table.LoadFromFile(out));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.GetText(5), "0x5");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString("Language file %1 not found.").arg(out));
}

} // namespace
