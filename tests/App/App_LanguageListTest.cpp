/*
 * Tests for TApp_LanguageList, which holds the four built-in languages plus entries stored as
 * sections of Config/Language/Languages.ini. The fixture clears that folder and loads built-in
 * language 2 into a TCore_Language; the list takes the built-ins' names from it, and here they
 * come out in English. AddNew gives a new entry the number one above the largest in use and, when
 * asked, writes its section; Remove takes the section out again. NewFileName turns typed text into
 * a plain file name for the Languages folder.
 */
#include "App_LanguageList.h"

#include "Core_Language.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TLanguageListFixture : ::testing::Test {
    TTempProgramFolder folder{false};
    TCore_Language language;

    void SetUp() override {
        // Removing the folder makes each test start with no stored Languages.ini.
        QDir(folder.File("Config/Language")).removeRecursively();
        ASSERT_TRUE(language.LoadBuiltIn(2));
    }
    QString IniFile() const { return folder.File("Config/Language/Languages.ini"); }
};

} // namespace

// Without the file, the list holds the built-ins numbered 1 to 4 with empty section ids. An index
// past the end or an unknown number gives nullptr, and FullPath places the file name under the
// Languages folder.
TEST_F(TLanguageListFixture, WithoutIniFileHoldsTheFourBuiltInsNamedInTheLoadedLanguage) {
    TApp_LanguageList list(&language);
    list.LoadFromIniFile();
    struct Case {
        int number;
        const char* name;
        const char* file;
    };
    const Case cases[] = {{1, "German", "Language_German.lng"},
                          {2, "English", "Language_English.lng"},
                          {3, "Italian", "Language_Italian.lng"},
                          {4, "French", "Language_French.lng"}};
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.Items(i)->FileIndex, cases[i].number);
        EXPECT_EQ(list.Items(i)->Name, cases[i].name);
        EXPECT_EQ(list.Items(i)->FileName, cases[i].file);
        EXPECT_TRUE(list.Items(i)->SectionId.isEmpty());
        EXPECT_EQ(list.FindByFileIndex(cases[i].number), list.Items(i));
    }
    EXPECT_EQ(list.Items(4), nullptr);
    EXPECT_EQ(list.FindByFileIndex(5), nullptr);
    EXPECT_EQ(list.Items(0)->FullPath(), folder.File("Languages/Language_German.lng"));
}

// Stored entries follow the built-ins in section order. Both entries keep FileIndex 7 as stored,
// and FindByFileIndex returns the first of them, Items(4).
TEST_F(TLanguageListFixture, LoadsStoredLanguagesWithTheirNumbersAsStored) {
    {
        TIniFile ini(IniFile());
        ini.WriteString("100", "Name", "Dansk");
        ini.WriteInteger("100", "FileIndex", 7);
        ini.WriteString("100", "FileName", "Language_Dansk.lng");
        ini.WriteString("200", "Name", "Svenska");
        ini.WriteInteger("200", "FileIndex", 7);
        ini.WriteString("200", "FileName", "Language_Svenska.lng");
        ASSERT_TRUE(ini.UpdateFile());
    }
    TApp_LanguageList list(&language);
    list.LoadFromIniFile();
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Items(4)->SectionId, "100");
    EXPECT_EQ(list.Items(4)->Name, "Dansk");
    EXPECT_EQ(list.Items(5)->FileIndex, 7);
    EXPECT_EQ(list.FindByFileIndex(7), list.Items(4));
    EXPECT_TRUE(list.SectionExists("200"));
}

// An entry whose FileName leads out of the Languages folder with .. is dropped on load, leaving
// the four built-ins plus the valid entry, numbered 8.
TEST_F(TLanguageListFixture, StoredFileNameOutsideTheLanguageFolderIsRefused) {
    {
        TIniFile ini(IniFile());
        ini.WriteString("100", "Name", "Outside");
        ini.WriteInteger("100", "FileIndex", 7);
        ini.WriteString("100", "FileName", "../Config/config.ini");
        ini.WriteString("200", "Name", "Dansk");
        ini.WriteInteger("200", "FileIndex", 8);
        ini.WriteString("200", "FileName", "Language_Dansk.lng");
        ASSERT_TRUE(ini.UpdateFile());
    }
    TApp_LanguageList list(&language);
    list.LoadFromIniFile();
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.FindByFileIndex(7), nullptr);
    ASSERT_NE(list.FindByFileIndex(8), nullptr);
    EXPECT_EQ(list.FindByFileIndex(8)->FullPath(), folder.File("Languages/Language_Dansk.lng"));
}

// The new number is one above the largest FileIndex in the list, built-ins included. With nothing
// stored the largest is 4, so the new entry gets 5. Stored 9 and 6 give 10. A stored 2 is below
// the built-ins, so the result is still 5.
TEST_F(TLanguageListFixture, NewLanguageGetsTheLargestNumberPlusOne) {
    struct Case {
        std::vector<int> stored;
        int expected;
    };
    const Case cases[] = {{{}, 5}, {{7}, 8}, {{9, 6}, 10}, {{2}, 5}, {{7, 7}, 8}};
    for (const Case& c : cases) {
        TApp_LanguageList list(&language);
        for (int number : c.stored) {
            auto entry = std::make_unique<TApp_Language>();
            entry->AssignIndexed("Stored", "Language_Stored.lng", number);
            list.Add(std::move(entry), false);
        }
        TApp_Language* added = list.AddNew("New", "Language_New.lng", false);
        EXPECT_EQ(added->FileIndex, c.expected);
        // Every number in the list is distinct from the new one.
        for (int i = 0; i + 1 < list.Count(); ++i)
            EXPECT_NE(list.Items(i)->FileIndex, added->FileIndex);
    }
}

// AddNew with true writes one section per language, with the keys Name, FileIndex and FileName,
// and recreates the Language folder that SetUp removed. The two entries get 5 and then 6, so after
// reloading NextFileIndex is 7.
TEST_F(TLanguageListFixture, SavedLanguagesGetDistinctSectionsInAFolderCreatedWhenMissing) {
    TApp_LanguageList list(&language);
    TApp_Language* a = list.AddNew("Dansk", "Language_Dansk.lng", true);
    TApp_Language* b = list.AddNew("Svenska", "Language_Svenska.lng", true);
    ASSERT_TRUE(QFile::exists(IniFile()));
    EXPECT_FALSE(a->SectionId.isEmpty());
    EXPECT_NE(a->SectionId, b->SectionId);

    const TIniFile ini(IniFile());
    EXPECT_EQ(ini.ReadSections(), QStringList({a->SectionId, b->SectionId}));
    EXPECT_EQ(ini.ReadSection(a->SectionId), QStringList({"Name", "FileIndex", "FileName"}));
    EXPECT_EQ(ini.ReadInteger(b->SectionId, "FileIndex", 0), 6);

    TApp_LanguageList reloaded(&language);
    reloaded.LoadFromIniFile();
    ASSERT_EQ(reloaded.Count(), 6);
    EXPECT_EQ(reloaded.Items(5)->Name, "Svenska");
    EXPECT_EQ(reloaded.NextFileIndex(), 7);
}

// Remove erases the removed entry's section and keeps the other. Delete(99) is past the end and
// changes nothing, leaving 4 built-ins plus one.
TEST_F(TLanguageListFixture, RemovingALanguageErasesItsSection) {
    TApp_LanguageList list(&language);
    TApp_Language* a = list.AddNew("Dansk", "Language_Dansk.lng", true);
    TApp_Language* b = list.AddNew("Svenska", "Language_Svenska.lng", true);
    const QString keep = b->SectionId;
    list.Remove(a);
    list.Delete(99);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(TIniFile(IniFile()).ReadSections(), QStringList({keep}));
}

TEST(App_LanguageListTest, NewFileNameStaysAPlainFileOfTheLanguagesFolder) {
    struct Case {
        const char* Typed;
        const char* FileName; // "" = refused
    };
    const Case cases[] = {
        {"Language_Dansk.lng", "Language_Dansk.lng"},
        {"Language_Dansk", "Language_Dansk.lng"},
        {"  Language_Dansk.LNG  ", "Language_Dansk.lng"},
        {"../../Config/config.ini", "__-__-Config-config_ini.lng"},
        {"/etc/passwd", "-etc-passwd.lng"},
        {"..\\..\\x", "__-__-x.lng"},
        {"Language_.lng", "Language_.lng"},
        {"", ""},
        {"   ", ""},
        {".lng", ""},
        {"..", ""},
        {"\t\n", ""},
    };
    for (const Case& c : cases) {
        const QString name = TApp_LanguageList::NewFileName(QString::fromUtf8(c.Typed));
        EXPECT_EQ(name, QString::fromUtf8(c.FileName)) << c.Typed;
        if (!name.isEmpty()) {
            EXPECT_FALSE(name.contains('/'));
            EXPECT_FALSE(name.contains('\\'));
            EXPECT_EQ(name.count('.'), 1) << c.Typed;
        }
    }
}

// FileNameInUse checks both the built-ins and the added entries, ignoring case in both.
TEST_F(TLanguageListFixture, FileNameInUseComparesWithoutRegardToCase) {
    TApp_LanguageList list(&language);
    EXPECT_TRUE(list.FileNameInUse("language_english.lng"));
    EXPECT_FALSE(list.FileNameInUse("Language_Dansk.lng"));
    list.AddNew("Dansk", "Language_Dansk.lng", false);
    EXPECT_TRUE(list.FileNameInUse("LANGUAGE_DANSK.LNG"));
}
