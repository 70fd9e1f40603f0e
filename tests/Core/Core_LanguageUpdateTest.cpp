/*
 * Checks TCore_LanguageUpdate, which reads numbered update files from Update/Language and applies
 * the ones above each language file's Version to the .lng files in Languages, then raises that
 * Version. The fixture empties both folders so that only files a test writes are there.
 * WriteUpdate builds an update file with an Update number, a Count and one TextItem section per
 * item holding its section, id, component and language texts. Results are read back as raw bytes,
 * through TCore_LanguageDocument for sections and values, or through TCore_LanguageManager for
 * texts by id.
 */
#include "Core_LanguageUpdate.h"

#include "Core_LanguageDocument.h"
#include "Core_LanguageManager.h"
#include "OldLevelFiles.h"
#include "Platform_CodePage.h"
#include "SplashTexts.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// One update item holds the section name without brackets, the id as written in the Key line, the
// component name and one line per language.
struct TItem {
    const char* Section;
    const char* Key;
    const char* Component;
    QStringList Texts; // "Language=text"
};

// Joins the lines with CRLF, adds a closing CRLF and encodes the text with the code page.
QByteArray Lines(const QStringList& lines) {
    return TCodePage::Encode(lines.join("\r\n") + "\r\n");
}

// A language folder holding only what a test puts there, and no shipped update file.
class TLanguageUpdateTest : public ::testing::Test {
protected:
    // The program folder may hold shipped language and update files, so both folders are removed
    // and Languages is made again, empty.
    TLanguageUpdateTest() {
        QDir(Folder.File("Languages")).removeRecursively();
        QDir(Folder.File("Update")).removeRecursively();
        QDir().mkpath(Folder.File("Languages"));
    }
    QString Language(const QString& name) const { return Folder.File("Languages/" + name); }
    void WriteUpdate(const QString& fileName, int number, const std::vector<TItem>& items) {
        // Count always matches the number of items, and the n-th item goes in [TextItem-n],
        // counting from 1.
        QStringList lines = {"[Metadata]", QString("Update=%1").arg(number), QString("Count=%1").arg(items.size()), ""};
        int n = 0;
        for (const TItem& item : items) {
            lines << QString("[TextItem-%1]").arg(++n) << QString("Section=") + item.Section
                  << QString("Key=") + item.Key << QString("Component=") + item.Component;
            lines << item.Texts << "";
        }
        WriteFile(Folder.File("Update/Language/" + fileName), Lines(lines));
    }

    TTempProgramFolder Folder{false};
};
} // namespace

TEST_F(TLanguageUpdateTest, UpdatesApplyInTheOrderOfTheirNumbersAndTheFileEndsAtTheNewest) {
    WriteFile(Language("Language_English.lng"),
              Lines({"[Metadata]", "Version=1", "Date=", "", "[Main]", "0x10|TXT_Caption=one", ""}));
    // File names and numbers run in opposite orders: a.ini is 3, b.ini is 2 and c.ini is 1.
    WriteUpdate("a.ini", 3, {{"Main", "0x10", "TXT_Caption", {"English=three"}}});
    WriteUpdate(
        "b.ini", 2,
        {{"Main", "0x10", "TXT_Caption", {"English=two"}}, {"Main", "0x11", "TXT_Other", {"English=two only"}}});
    WriteUpdate("c.ini", 1, {{"Main", "0x10", "TXT_Caption", {"English=already in the file"}}});
    TSplashTexts splash;
    TCore_LanguageUpdate update(&splash);
    // UpdateFiles is ordered by number, not by name.
    EXPECT_EQ(update.UpdateFiles(), QStringList({"c.ini", "b.ini", "a.ini"}));
    EXPECT_EQ(update.Newest(), 3);
    EXPECT_TRUE(update.Run());
    // The file is at Version=1, so c.ini is skipped and only 2 and 3 are processed, each shown
    // with its number in three digits.
    EXPECT_EQ(splash.Texts, QStringList({"Processing Language Update >> 002", "Processing Language Update >> 003"}));
    const QStringList lines = TCodePage::Decode(ReadAll(Language("Language_English.lng"))).split("\r\n");
    EXPECT_EQ(lines.mid(0, 2), QStringList({"[Metadata]", "Version=3"}));
    EXPECT_TRUE(lines.contains("0x10|TXT_Caption=three"));
    // 0x11, which the file lacked, gets @ after its component name, while 0x10, which it held,
    // does not.
    EXPECT_TRUE(lines.contains("0x11|TXT_Other@=two only"));
    // 0x10 is replaced, not added a second time.
    EXPECT_EQ(lines.filter("0x10|").size(), 1);
}

TEST_F(TLanguageUpdateTest, FileAtTheNewestLevelIsLeftUntouched) {
    const QByteArray text = Lines({"[Metadata]", "Version=2", "Date=01.01.2026", "", "[Main]", "0x10|TXT_A=old", ""});
    WriteFile(Language("Language_English.lng"), text);
    WriteUpdate("Update_002.ini", 2, {{"Main", "0x10", "TXT_A", {"English=new"}}});
    TCore_LanguageUpdate update;
    // Version already equals the newest update, so Run returns false and not a byte changes.
    EXPECT_FALSE(update.Run());
    EXPECT_EQ(ReadAll(Language("Language_English.lng")), text);
}

TEST_F(TLanguageUpdateTest, EachLanguageTakesItsOwnTextOrElseTheEnglishOne) {
    // These files have no metadata and hold an empty [Main] section.
    for (const char* name : {"Language_English.lng", "Language_German.lng", "Language_Spanish.lng"})
        WriteFile(Language(name), Lines({"[Main]", ""}));
    WriteUpdate("u.ini", 1,
                {{"Main", "0x20", "TXT_Start", {"English=Start", "German=Starten", "Spanish="}},
                 {"Main", "0x21", "TXT_Heats", {"English=Heats: ", "German=Läufe: "}},
                 {"Main", "0x22", "TXT_Two", {"English=first\\nsecond \\\\ path"}}});
    ASSERT_TRUE(TCore_LanguageUpdate().Run());
    struct Case {
        const char* File;
        const char* Start;
        const char* Heats;
    };
    // Spanish gives an empty text for 0x20 and has no line for 0x21, so it takes English for both,
    // while German takes its own.
    const Case cases[] = {{"Language_English.lng", "Start", "Heats: "},
                          {"Language_German.lng", "Starten", "Läufe: "},
                          {"Language_Spanish.lng", "Start", "Heats: "}};
    for (const Case& c : cases) {
        TCore_LanguageManager texts;
        ASSERT_TRUE(texts.LoadFromFile(Language(c.File)));
        EXPECT_EQ(texts.GetText(0x20), QString(c.Start)) << c.File;
        EXPECT_EQ(texts.GetText(0x21), QString(c.Heats)) << c.File;
        // In all three files the loader reads 0x22 as two lines with one backslash.
        EXPECT_EQ(texts.GetText(0x22), "first\r\nsecond \\ path") << c.File;
    }
}

TEST_F(TLanguageUpdateTest, ExistingIdIsReplacedInPlaceAndItsRepeatsGo) {
    QFile::copy(OldLevel::FixtureFile("Language_English.lng"), Language("Language_English.lng"));
    QFile::copy(OldLevel::FixtureFile("Languages.txt"), Language("Languages.txt"));
    WriteUpdate("u.ini", 1,
                {{"MainMenu", "0x1", "TXT_MenuClassification", {"English=Classification"}},
                 {"MainMenu", "0x2", "TXT_MenuRace", {"English=Race"}},
                 {"MainMenu", "0x4", "TXT_MenuConfiguration", {"English=Configuration"}},
                 {"Help", "0x3B", "TXT_MenuHelpTopics", {"English=Help"}}});
    TCore_LanguageUpdate update;
    EXPECT_EQ(update.LanguageFiles(), QStringList{"Language_English.lng"});
    ASSERT_TRUE(update.Run());
    const QStringList lines = TCodePage::Decode(ReadAll(Language("Language_English.lng"))).split("\r\n");
    // The test fixes only the Date prefix, not its value.
    const QString date = lines.value(2);
    EXPECT_TRUE(date.startsWith("Date=")) << date.toStdString();
    // The replaced id keeps its spelling 0x0001 and its place, [Retired] stays as it was, and the
    // new [Help] section is added at the end.
    EXPECT_EQ(lines, QStringList({"[Metadata]", "Version=1", date, "", "[MainMenu]",
                                  "0x0001|TXT_MenuClassification=Classification", "0x2|TXT_MenuRace=Race",
                                  "0x3|TXT_MenuMasterData=Master data", "0x4|TXT_MenuConfiguration@=Configuration", "",
                                  "[Retired]", "0xFFF0|TXT_Retired=A text of an earlier version", "", "[Help]",
                                  "0x3B|TXT_MenuHelpTopics@=Help", ""}));
    // Only language files are touched.
    EXPECT_EQ(ReadAll(Language("Languages.txt")), ReadAll(OldLevel::FixtureFile("Languages.txt")));
    // The loader meets every id once.
    QStringList duplicates;
    // Each text the first notice callback gets during loading is collected; none arrive, so no id
    // appears twice.
    TCore_LanguageManager texts(TLanguageNotices{[&](const QString& text) { duplicates << text; }, {}});
    ASSERT_TRUE(texts.LoadFromFile(Language("Language_English.lng")));
    EXPECT_TRUE(duplicates.isEmpty());
    EXPECT_EQ(texts.GetText(1), "Classification");
}

TEST_F(TLanguageUpdateTest, SecondRunChangesNothing) {
    QFile::copy(OldLevel::FixtureFile("Language_German.lng"), Language("Language_German.lng"));
    WriteUpdate("u.ini", 1,
                {{"MainMenu", "0x1", "TXT_MenuClassification", {"English=Classification", "German=Wertung"}}});
    ASSERT_TRUE(TCore_LanguageUpdate().Run());
    // Kept after the first run to compare with the bytes after the second.
    const QByteArray once = ReadAll(Language("Language_German.lng"));
    // The file is now at the newest level, so the second Run finds nothing to do.
    EXPECT_FALSE(TCore_LanguageUpdate().Run());
    EXPECT_EQ(ReadAll(Language("Language_German.lng")), once);
}

// A language file that is a link out of the language folder is neither read nor written.
TEST_F(TLanguageUpdateTest, FileThatCannotBeUpdatedIsReportedAndTheOthersAreUpdated) {
    WriteFile(Language("Language_English.lng"), Lines({"[Main]", ""}));
    // The link points to a system file outside the language folder.
    ASSERT_TRUE(QFile::link("/proc/version", Language("Language_Broken.lng")));
    WriteUpdate("u.ini", 1, {{"Main", "0x20", "TXT_Start", {"English=Start"}}});
    TCore_LanguageUpdate update;
    // Run still returns true, and the link gives exactly one error.
    EXPECT_TRUE(update.Run());
    ASSERT_EQ(update.Errors().size(), 1);
    EXPECT_TRUE(update.Errors()[0].contains("Language_Broken.lng cannot be read")) << update.Errors()[0].toStdString();
    TCore_LanguageManager texts;
    ASSERT_TRUE(texts.LoadFromFile(Language("Language_English.lng")));
    EXPECT_EQ(texts.GetText(0x20), "Start");
}

TEST_F(TLanguageUpdateTest, UnreadableUpdateKeepsTheLevelAndIsAppliedOnceItCanBeRead) {
    const QString english = Language("Language_English.lng");
    WriteFile(english, Lines({"[Metadata]", "Version=1", "", "[Main]", "0x10|TXT_A=one", ""}));
    const QString broken = Folder.File("Update/Language/b.ini");
    WriteUpdate("a.ini", 2, {{"Main", "0x10", "TXT_A", {"English=two"}}});
    WriteUpdate("c.ini", 4, {{"Main", "0x12", "TXT_C", {"English=four"}}});
    QDir().mkpath(Folder.File("Update/Language"));
    // b.ini is a link to a file that does not exist, so it cannot be opened.
    ASSERT_TRUE(QFile::link(Folder.File("Update/Language/gone.ini"), broken)); // cannot be opened
    // Two runs show the level is held: Version stays 1 both times, and b.ini is listed as
    // unreadable each time.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TCore_LanguageUpdate update;
        update.Run();
        EXPECT_TRUE(update.Errors().isEmpty()); // no language file is to blame
        EXPECT_EQ(update.UnreadableUpdates(), QStringList({broken}));
        TCore_LanguageDocument file;
        ASSERT_TRUE(file.Load(english));
        EXPECT_EQ(file.Value("Metadata", "Version"), "1");
    }
    QFile::remove(broken);
    // Once b.ini is a readable update numbered 3, one run applies 2, 3 and 4, and Version becomes
    // 4.
    WriteUpdate("b.ini", 3, {{"Main", "0x11", "TXT_B", {"English=three"}}});
    TCore_LanguageUpdate update;
    EXPECT_TRUE(update.Run());
    EXPECT_TRUE(update.UnreadableUpdates().isEmpty());
    TCore_LanguageManager texts;
    ASSERT_TRUE(texts.LoadFromFile(english));
    EXPECT_EQ(texts.GetText(0x10), "two");
    EXPECT_EQ(texts.GetText(0x11), "three");
    EXPECT_EQ(texts.GetText(0x12), "four");
    TCore_LanguageDocument file;
    ASSERT_TRUE(file.Load(english));
    EXPECT_EQ(file.Value("Metadata", "Version"), "4");
}

TEST_F(TLanguageUpdateTest, ItemsFollowTheSectionsTheFileHoldsWhateverItsCountSays) {
    struct Case {
        const char* Count; // nullptr: no Count line
        QStringList Applied;
        bool Noted;
    };
    // A Count above the three numbered items, below zero or not a number is noted, and all three
    // items are applied. A Count of 2 stops after item 2, while 0 or a missing Count applies none.
    const Case cases[] = {
        {"2000000000", {"0x21", "0x22", "0x23"}, true},
        {"1000000", {"0x21", "0x22", "0x23"}, true},
        {"-5", {"0x21", "0x22", "0x23"}, true},
        {"many", {"0x21", "0x22", "0x23"}, true},
        {"2", {"0x21", "0x22"}, false},
        {"3", {"0x21", "0x22", "0x23"}, false},
        {"0", {}, false},
        {nullptr, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Count ? c.Count : "none");
        WriteFile(Language("Language_English.lng"), Lines({"[Main]", ""}));
        QStringList lines = {"[Metadata]", "Update=1"};
        if (c.Count)
            lines << QString("Count=%1").arg(c.Count);
        // Items 1 to 3 out of order, and sections that only look like items.
        lines << "" << "[TextItem-3]" << "Section=Main" << "Key=0x23" << "Component=TXT_C" << "English=c";
        lines << "[TextItem-1]" << "Section=Main" << "Key=0x21" << "Component=TXT_A" << "English=a";
        // The lower-case name still counts as item 2, since 0x22 is applied whenever items up to 2
        // are.
        lines << "[textitem-2]" << "Section=Main" << "Key=0x22" << "Component=TXT_B" << "English=b";
        // A zero-padded or non-numeric suffix never makes an item, so 0x24 and 0x25 are never
        // applied.
        lines << "[TextItem-04]" << "Section=Main" << "Key=0x24" << "Component=TXT_D" << "English=d";
        lines << "[TextItem-x]" << "Section=Main" << "Key=0x25" << "Component=TXT_E" << "English=e";
        WriteFile(Folder.File("Update/Language/u.ini"), Lines(lines));
        QElapsedTimer watch;
        watch.start();
        TCore_LanguageUpdate update;
        EXPECT_TRUE(update.Run()); // the level moves on whatever was applied
        // The run stays under two seconds even for Count=2000000000, so the sections in the file
        // bound the work, not the Count.
        EXPECT_LT(watch.elapsed(), 2000);
        EXPECT_EQ(update.Notes().size(), c.Noted ? 1 : 0);
        TCore_LanguageDocument file;
        ASSERT_TRUE(file.Load(Language("Language_English.lng")));
        QStringList applied;
        // Checks ids 0x21 to 0x25 and writes each one found in lower-case hex, such as 0x21, to
        // match Applied.
        for (int id = 0x21; id <= 0x25; ++id)
            if (!file.FindEntries(id).empty())
                applied << QString("0x%1").arg(id, 0, 16);
        EXPECT_EQ(applied, c.Applied);
        // Version becomes 1 even where nothing was applied.
        EXPECT_EQ(file.Value("Metadata", "Version"), "1");
    }
}

TEST_F(TLanguageUpdateTest, NoUpdateFilesMeansNothingToDo) {
    WriteFile(Language("Language_English.lng"), Lines({"[Main]", "0x1|TXT_A=a", ""}));
    TCore_LanguageUpdate update;
    // Without update files, Newest is -1 and Run leaves the file alone.
    EXPECT_EQ(update.Newest(), -1);
    EXPECT_FALSE(update.Run());
    EXPECT_EQ(ReadAll(Language("Language_English.lng")), Lines({"[Main]", "0x1|TXT_A=a", ""}));
}

TEST(Core_LanguageUpdateShippedTest, ShippedFilesAreAtTheNewestLevelAndAnOldFileReachesTheirTexts) {
    TTempProgramFolder folder(false);
    // This folder keeps the shipped files, which are already at the newest level.
    const QByteArray shipped = ReadAll(folder.File("Languages/Language_English.lng"));
    EXPECT_FALSE(TCore_LanguageUpdate().Run());
    EXPECT_EQ(ReadAll(folder.File("Languages/Language_English.lng")), shipped);

    for (const char* name : {"Language_English.lng", "Language_German.lng"}) {
        QFile::remove(folder.File("Languages/") + name);
        // Older English and German files replace the shipped ones before the run.
        QFile::copy(OldLevel::FixtureFile(name), folder.File("Languages/") + name);
    }
    TCore_LanguageUpdate update;
    ASSERT_TRUE(update.Run());
    EXPECT_TRUE(update.Errors().isEmpty());
    for (const char* name : {"Language_English.lng", "Language_German.lng"}) {
        SCOPED_TRACE(name);
        TCore_LanguageManager current;
        TCore_LanguageManager updated;
        WriteFile(folder.File("shipped.lng"), ReadAll(QString(QUENDRA_DIST_DIR) + "/Languages/" + name));
        ASSERT_TRUE(current.LoadFromFile(folder.File("shipped.lng")));
        ASSERT_TRUE(updated.LoadFromFile(folder.File("Languages/") + name));
        int compared = 0;
        // Every id the shipped file holds must read the same in the updated file, and more than
        // 400 ids are compared.
        for (int id = 0; id < 65535; ++id) {
            if (!current.HasText(id))
                continue;
            EXPECT_EQ(updated.GetText(id), current.GetText(id)) << id;
            ++compared;
        }
        EXPECT_GT(compared, 400);
        // The retired 0xFFF0 text of the old English file stays, and the updated German file has
        // none.
        EXPECT_EQ(updated.HasText(0xFFF0), QString(name) == "Language_English.lng"); // kept from the old file
    }
}
