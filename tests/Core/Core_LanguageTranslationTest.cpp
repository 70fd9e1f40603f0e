// A language file as the translation editor reads and rewrites it.
#include "Core_LanguageTranslation.h"

#include "Core_LanguageManager.h"
#include "FileSizeLimit.h"
#include "Platform_CodePage.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sections out of name order, a comment, an entry before the first section, an entry without
// an id, an id in lower case and in decimal, escapes known and unknown.
const char* const kFile = "; comment before everything\r\n"
                          "0x5|TXT_Early=before any section\r\n"
                          "[Metadata]\r\n"
                          "Version=3\r\n"
                          "Author=someone\r\n"
                          "Date=01.02.2026\r\n"
                          "\r\n"
                          "[Zeta]\r\n"
                          "0x2a|TXT_Caption=A=B\r\n"
                          "a comment inside\r\n"
                          "42|TXT_Again=decimal\r\n"
                          "\r\n"
                          "[Alpha]\n"
                          "0x10|TXT_Escapes=Tab\\there\\nnext \\\\ end\n"
                          "Orphan=no id here\n"
                          "0x10000|TXT_TooBig=out of range\r"
                          "[alpha]\r\n"
                          "0x11|TXT_Lower=lower ä\r\n";

// This is what Save writes for kFile. Only the Version and Date lines of the metadata are kept,
// and every id is in upper-case hex, so decimal 42 becomes 0x2A. Every line ends in CRLF and a
// blank line follows each section. The comment lines and the entry before the first section are
// gone, while ids that do not parse stay as read.
const char* const kSaved = "[Metadata]\r\n"
                           "Version=3\r\n"
                           "Date=01.02.2026\r\n"
                           "\r\n"
                           "[Zeta]\r\n"
                           "0x2A|TXT_Caption=A=B\r\n"
                           "0x2A|TXT_Again=decimal\r\n"
                           "\r\n"
                           "[Alpha]\r\n"
                           "0x10|TXT_Escapes=Tab\\there\\nnext \\\\ end\r\n"
                           "Orphan=no id here\r\n"
                           "0x10000|TXT_TooBig=out of range\r\n"
                           "\r\n"
                           "[alpha]\r\n"
                           "0x11|TXT_Lower=lower ä\r\n"
                           "\r\n";

// Returns the path. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that
// returns a value.
QString Write(const QTemporaryDir& dir, const QString& name, const QString& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TCodePage::Encode(content));
    return path;
}

} // namespace

TEST(Core_LanguageTranslationTest, ParsesSectionsEntriesAndMetadata) {
    TCore_LanguageTranslation file;
    file.Parse(QString::fromUtf8(kFile), true);
    EXPECT_EQ(file.VersionLine(), "Version=3");
    EXPECT_EQ(file.DateLine(), "Date=01.02.2026");
    // The count is 1 before any section, 2 in [Zeta], 3 in [Alpha] and 1 in [alpha].
    EXPECT_EQ(file.EntryCount(), 7); // the one before the first section counts, metadata lines do not
    ASSERT_EQ(file.SectionCount(), 3);
    EXPECT_EQ(file.Section(0)->Name(), "[Zeta]");
    // Sorting puts upper case before lower, giving [Alpha], [Zeta], [alpha], and an index past the
    // end gives nullptr.
    EXPECT_EQ(file.SortedSection(0)->Name(), "[Alpha]");
    EXPECT_EQ(file.SortedSection(1)->Name(), "[Zeta]");
    EXPECT_EQ(file.SortedSection(2)->Name(), "[alpha]");
    EXPECT_EQ(file.SortedSection(3), nullptr);

    struct Case {
        int section;
        int index;
        int id;
        const char* key;
        const char* text;
    };
    // 0x2a and 42 both read as id 42, and the escapes stay unexpanded in Text. 0x10000 is refused
    // and gets -1, like a line with no id.
    const Case cases[] = {
        {0, 0, 42, "Caption", "A=B"},
        {0, 1, 42, "Again", "decimal"},
        {1, 0, 0x10, "Escapes", R"(Tab\there\nnext \\ end)"},
        {1, 1, -1, "an", "no id here"}, // the key of a name without an id is of no use
        {1, 2, -1, "TooBig", "out of range"},
        {2, 0, 0x11, "Lower", "lower ä"},
    };
    for (const Case& c : cases) {
        const TCore_LanguageItem* item = file.Section(c.section)->Item(c.index);
        ASSERT_NE(item, nullptr) << c.text;
        EXPECT_EQ(item->Id, c.id) << c.text;
        EXPECT_EQ(item->KeyName, QString::fromUtf8(c.key)) << c.text;
        EXPECT_EQ(item->Text, QString::fromUtf8(c.text));
        // Each item carries its section's name, brackets included.
        EXPECT_EQ(item->SectionName, file.Section(c.section)->Name());
    }
    // The comment line inside [Zeta] makes no item, so [Zeta] holds two.
    EXPECT_EQ(file.Section(0)->Item(2), nullptr);
}

TEST(Core_LanguageTranslationTest, SaveWritesMetadataSectionsAndEntriesAndDropsTheRest) {
    // Upper-case hex ids, metadata as read, unknown escapes kept, entries without an id written
    // as read (never as 0xFFFFFFFF), comments and the entry before the first section gone.
    QTemporaryDir dir;
    const QString path = Write(dir, "Language_Test.lng", QString::fromUtf8(kFile));
    TCore_LanguageTranslation file;
    ASSERT_TRUE(file.Load(path, true));
    ASSERT_TRUE(file.Save(path));
    // Lines that end in LF or in CR alone in kFile come out with CRLF.
    EXPECT_EQ(ReadAll(path), TCodePage::Encode(QString::fromUtf8(kSaved)));
    EXPECT_FALSE(ReadAll(path).contains("FFFFFFFF"));

    TCore_LanguageTranslation again;
    ASSERT_TRUE(again.Load(path, true));
    // Loading the saved file and writing it again gives the same text, so a second save changes
    // nothing.
    EXPECT_EQ(again.Text(), file.Text());

    // The program reads the saved file with the editor's texts.
    TCore_LanguageManager table;
    ASSERT_TRUE(table.LoadFromFile(path));
    EXPECT_EQ(table.GetText(42), "decimal");
    EXPECT_EQ(table.GetText(0x10), "Tabhere\r\nnext \\ end");
    EXPECT_EQ(table.GetText(0x11), "lower ä");
}

TEST(Core_LanguageTranslationTest, AFileWithoutMetadataIsSavedWithTheDefaultLines) {
    TCore_LanguageTranslation file;
    file.Parse("[Texts]\r\n0x1|TXT_One=one\r\n", true);
    // Without a Metadata section, the text starts with Version=1 and an empty Date line.
    EXPECT_EQ(file.Text(), "[Metadata]\r\nVersion=1\r\nDate=\r\n\r\n[Texts]\r\n0x1|TXT_One=one\r\n\r\n");
    // A comparison language takes no metadata.
    TCore_LanguageTranslation comparison;
    // With false, the metadata of kFile is ignored and the same defaults are left.
    comparison.Parse(QString::fromUtf8(kFile), false);
    EXPECT_EQ(comparison.VersionLine(), "Version=1");
    EXPECT_EQ(comparison.DateLine(), "Date=");
}

TEST(Core_LanguageTranslationTest, AFailedSaveIsReportedAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    TCore_LanguageTranslation file;
    file.Parse(QString::fromUtf8(kFile), true);
    // A folder in the place of the file: the rename over it fails.
    const QString path = dir.filePath("Language_Test.lng");
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(file.Save(path));
    // The folder stays in place and no temporary file remains, hidden ones included.
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // A path whose folder does not exist also fails.
    EXPECT_FALSE(file.Save(dir.filePath("missing/Language_Test.lng")));
}

TEST(Core_LanguageTranslationTest, ASaveCutShortByAFullDiskKeepsThePreviousFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Language_Test.lng");
    WriteFile(path, "previous");
    TCore_LanguageTranslation file;
    file.Parse(QString::fromUtf8(kFile), true);
    bool saved = true;
    {
        TFileSizeLimit disk(16);
        // The size limit lives only in this block, so the save runs under it and the later reads
        // do not.
        saved = file.Save(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path), "previous");
    // The old content survives and no partial or temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Language_Test.lng"});
}

TEST(Core_LanguageTranslationTest, AFileThatCannotBeReadLeavesTheParsedOneAsItWas) {
    TCore_LanguageTranslation file;
    file.Parse(QString::fromUtf8(kFile), true);
    QTemporaryDir dir;
    EXPECT_FALSE(file.Load(dir.filePath("missing.lng"), true));
    // The failed Load keeps the three sections parsed before it.
    EXPECT_EQ(file.SectionCount(), 3);
}

TEST(Core_LanguageTranslationTest, SearchMatchesWithoutCaseForLettersAndUmlauts) {
    TCore_LanguageTranslation file;
    file.Parse(QString::fromUtf8(kFile), true);
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> hits;
    };
    // Matching ignores case, also for Ä. For e, the hits run in section order and then item order.
    // A=B has no e, and the entry before the first section is not searched even though its text
    // has one. An empty search finds nothing.
    const Case cases[] = {
        {"LOWER Ä", {{2, 0}}}, {"a=b", {{0, 0}}}, {"e", {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}}}, {"", {}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> found;
        for (const TLanguageSearchHit& hit : file.Search(QString::fromUtf8(c.text)))
            found.emplace_back(hit.Section, hit.Index);
        EXPECT_EQ(found, c.hits) << c.text;
    }
}

TEST(Core_LanguageTranslationTest, ComparisonTextsShowTheMissingOnesById) {
    TCore_LanguageTranslation current;
    current.Parse("[S]\r\n0x1|TXT_A=one\r\n0x2|TXT_B=two\r\n0x3|TXT_C=three\r\n[T]\r\n0x9|TXT_D=nine\r\n", true);
    TCore_LanguageTranslation other;
    other.Parse("[S]\r\n0x1|TXT_A=eins\r\n0x7|TXT_B=sieben\r\n", true);
    const TCore_LanguageSection* s = current.Section(0);
    const TCore_LanguageSection* o = other.Section(0);
    // DefaultText looks up the item's id in the comparison section. 0x1 gives eins, while 0x2 and
    // 0x3 are not there and show as Missing Text with the id in five hex digits. Without a
    // comparison the text is empty.
    EXPECT_EQ(TCore_LanguageTranslation::DefaultText(*s->Item(0), 0, o), "eins");
    EXPECT_EQ(TCore_LanguageTranslation::DefaultText(*s->Item(1), 1, o), "Missing Text: 0x00002");
    EXPECT_EQ(TCore_LanguageTranslation::DefaultText(*s->Item(2), 2, o), "Missing Text: 0x00003");
    EXPECT_EQ(TCore_LanguageTranslation::DefaultText(*s->Item(0), 0, nullptr), "");
    EXPECT_EQ(TCore_LanguageTranslation::IdText(*s->Item(2)), "0x00003");

    const auto hits = current.Search("e");
    // two has no e, so the hits are one, three and nine in that order.
    ASSERT_EQ(hits.size(), 3u); // one, three, nine
    EXPECT_EQ(TCore_LanguageTranslation::SearchDefaultText(hits[0], &other), "eins");
    EXPECT_EQ(TCore_LanguageTranslation::SearchDefaultText(hits[1], &other), "Missing Text: 0x00003");
    // other holds only one section, [S].
    EXPECT_EQ(TCore_LanguageTranslation::SearchDefaultText(hits[2], &other), ""); // no section there
    EXPECT_EQ(TCore_LanguageTranslation::SearchDefaultText(hits[0], nullptr), "");
}
