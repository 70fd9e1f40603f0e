/*
 * Checks how TCore_Language loads, selects, reloads and formats texts from language files in a
 * temporary program folder. The fixture writes four built-in files, each with a marker text at id
 * 1 and a format text at id 2, so a lookup of id 1 shows which file is loaded. Notices go into
 * messages, the selection callback raises selections and an attached observer raises
 * notifications; the tests count these after each call. The language list reaches the language
 * through a source callback. The last test reads texts on three threads while the main thread
 * switches languages.
 */
#include "Core_Language.h"

#include "App_LanguageList.h"
#include "Core_TextIds.h"
#include "Platform_CodePage.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A program folder whose built-in language files hold one marker text each.
struct TLanguageFixture : ::testing::Test {
    TTempProgramFolder folder{false};
    QStringList messages;
    // Counts observer updates: LoadBuiltIn and Reload raise it and leave selections alone, while a
    // Select that loads raises both.
    int notifications = 0;
    int selections = 0;
    TObserver observer;
    std::unique_ptr<TCore_Language> language;
    // Declared after language so it is destroyed before it, since it is built with language.get().
    std::unique_ptr<TApp_LanguageList> list;

    void SetUp() override {
        // QFile does not create folders, so Languages must exist before any file is written into
        // it.
        QDir().mkpath(folder.File("Languages"));
        WriteLanguage("Language_German.lng", "Deutsch");
        WriteLanguage("Language_English.lng", "English");
        WriteLanguage("Language_Italian.lng", "Italiano");
        WriteLanguage("Language_French.lng", "Francais");
        language = std::make_unique<TCore_Language>();
        // Only the first notice callback is set, and each text it gets is kept for the tests to
        // check.
        language->SetNotices({[this](const QString& m) { messages << m; }, {}});
        language->SetOnLanguageSelected([this] { ++selections; });
        observer.OnUpdate = [this](TObservable*) { ++notifications; };
        language->Attach(&observer);
        list = std::make_unique<TApp_LanguageList>(language.get());
        language->SetLanguageListSource([this] { return list.get(); });
    }
    void TearDown() override { language->Detach(&observer); }

    void WriteLanguage(const QString& fileName, const QString& marker) {
        QFile file(folder.File("Languages/" + fileName));
        // ASSERT_TRUE in this void helper ends only the helper. Truncate lets a test overwrite a
        // file with a new marker.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(TCodePage::Encode("[Metadata]\r\nVersion=1\r\n\r\n[Test]\r\n0x1|TXT_Marker=" + marker +
                                     "\r\n0x2|TXT_Format=%s has %d laps\r\n"));
    }
};

} // namespace

// With nothing loaded the id is -1, and a text shows as 0x plus its id in upper-case hex without
// padding, so 65535 gives 0xFFFF.
TEST_F(TLanguageFixture, EveryTextReadsAsHexBeforeAnyLoad) {
    EXPECT_EQ(language->GetLanguageId(), -1);
    EXPECT_EQ(language->GetText(1), "0x1");
    EXPECT_EQ(language->GetText(65535), "0xFFFF");
}

TEST_F(TLanguageFixture, LoadBuiltInLoadsOnceAndNotifies) {
    struct Case {
        int number;
        const char* marker;
        int notifications;
    };
    // Loading 2 a second time keeps the count at 1, and 1, 3 and 4 each notify once. 9 has no
    // built-in file, yet it loads the English texts, reports id 9 and notifies a fifth time.
    const Case cases[] = {{2, "English", 1},  {2, "English", 1},  {1, "Deutsch", 2},
                          {3, "Italiano", 3}, {4, "Francais", 4}, {9, "English", 5}};
    for (const Case& c : cases) {
        EXPECT_TRUE(language->LoadBuiltIn(c.number));
        EXPECT_EQ(language->GetText(1), c.marker) << c.number;
        EXPECT_EQ(language->GetLanguageId(), c.number);
        EXPECT_EQ(notifications, c.notifications) << c.number;
    }
    // LoadBuiltIn never calls the selection callback.
    EXPECT_EQ(selections, 0);
}

TEST_F(TLanguageFixture, SelectWithoutForceKeepsTheCurrentLanguage) {
    ASSERT_TRUE(language->Select(1, false));
    EXPECT_EQ(language->GetText(1), "Deutsch");
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(selections, 1);

    // The German file changes on disk, but selecting the same number without force keeps the
    // loaded texts and sends nothing.
    WriteLanguage("Language_German.lng", "Neu");
    EXPECT_TRUE(language->Select(1, false));
    EXPECT_EQ(language->GetText(1), "Deutsch");
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(selections, 1);
    ASSERT_NE(language->Descriptor(), nullptr);
    EXPECT_EQ(language->Descriptor()->FileIndex, 1);

    // Force rereads the file, so the new marker shows and both counters rise.
    EXPECT_TRUE(language->Select(1, true));
    EXPECT_EQ(language->GetText(1), "Neu");
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(selections, 2);
}

TEST_F(TLanguageFixture, SelectFallsBackToEnglishKeepingTheSelectedNumber) {
    QFile::remove(folder.File("Languages/Language_Italian.lng"));
    // With the Italian file removed, English is loaded while the id stays 3, and one message names
    // the missing file.
    ASSERT_TRUE(language->Select(3, false));
    EXPECT_EQ(language->GetText(1), "English");
    EXPECT_EQ(language->GetLanguageId(), 3);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Language_Italian.lng"));
    EXPECT_EQ(notifications, 1);

    // A number that is not in the list loads English too, without a message.
    ASSERT_TRUE(language->Select(42, false));
    EXPECT_EQ(language->GetText(1), "English");
    EXPECT_EQ(language->GetLanguageId(), 42);
    // 42 has no entry in the list, so there is no descriptor.
    EXPECT_EQ(language->Descriptor(), nullptr);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(TLanguageFixture, LanguageFileWithoutTextsIsTreatedAsMissing) {
    struct Case {
        const char* what;
        QByteArray content;
    };
    const Case cases[] = {
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0binary\xff\xfe", 18)},
        {"empty", QByteArray()},
        {"metadata only", "[Metadata]\r\nVersion=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        QFile file(folder.File("Languages/Language_Italian.lng"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        // Force is needed because the number stays 3 from case to case, and a plain Select of the
        // current number loads nothing.
        ASSERT_TRUE(language->Select(3, true));
        EXPECT_EQ(language->GetText(1), "English");
        EXPECT_EQ(language->GetLanguageId(), 3);
        // Garbage bytes, an empty file and metadata alone each give exactly this one message and
        // the English texts.
        EXPECT_EQ(messages,
                  QStringList{"Language file " + folder.File("Languages/Language_Italian.lng") + " holds no texts."});
    }
}

TEST_F(TLanguageFixture, ReplacedTablesAreFreedKeepingTheCurrentAndThePrevious) {
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(language->Select(1 + i % 4, true));
        // At most the current table and the previous one are kept. The last pass selects 1 + 19 %
        // 4 = 4, so French is current.
        EXPECT_LE(language->TableCount(), 2) << i;
    }
    EXPECT_EQ(language->GetText(1), "Francais");
}

// Threads that look up texts write to no memory they share: each lookup hands out a string of
// its own, not one more reference to the table's.
TEST_F(TLanguageFixture, EachLookupHandsOutAStringOfItsOwn) {
    ASSERT_TRUE(language->Select(2, false));
    const QString first = language->GetText(1);
    const QString second = language->GetText(1);
    EXPECT_EQ(first, "English");
    EXPECT_EQ(second, first);
    EXPECT_NE(second.constData(), first.constData());
}

TEST_F(TLanguageFixture, SelectLoadsAnAddedLanguageByItsNumber) {
    WriteLanguage("Language_Dansk.lng", "Dansk");
    TApp_Language* added = list->AddNew("Dansk", "Language_Dansk.lng", true);
    ASSERT_EQ(added->FileIndex, 5);
    ASSERT_TRUE(language->Select(5, false));
    EXPECT_EQ(language->GetText(1), "Dansk");
    EXPECT_EQ(language->GetLanguageFileName(), folder.File("Languages/Language_Dansk.lng"));

    WriteLanguage("Language_Dansk.lng", "Dansk 2");
    language->Reload();
    EXPECT_EQ(language->GetText(1), "Dansk 2");
    // One notification comes from Select and one from Reload, which rereads the added file.
    EXPECT_EQ(notifications, 2);
}

TEST_F(TLanguageFixture, ReloadWithoutDescriptorUsesTheBuiltInFile) {
    language->Reload(); // nothing loaded yet: only the notice
    EXPECT_EQ(language->GetText(1), "0x1");
    EXPECT_EQ(notifications, 1);

    // LoadBuiltIn notifies a second time, and the Reload after the rewrite a third.
    ASSERT_TRUE(language->LoadBuiltIn(4));
    WriteLanguage("Language_French.lng", "Francais 2");
    language->Reload();
    EXPECT_EQ(language->GetText(1), "Francais 2");
    EXPECT_EQ(notifications, 3);

    QFile::remove(folder.File("Languages/Language_French.lng"));
    language->Reload();
    // Once the built-in file is gone, Reload leaves no texts loaded and ids read as hex again,
    // unlike Select, which fell back to English for a missing file.
    EXPECT_EQ(language->GetText(1), "0x1");
}

TEST_F(TLanguageFixture, FormatGoesThroughTheSafeFormatter) {
    ASSERT_TRUE(language->LoadBuiltIn(2));
    EXPECT_EQ(language->Format(2, {"Anna", 7}), "Anna has 7 laps");
    // Fewer or wrong arguments than the edited text asks for must not crash.
    // A directive without its argument, or with one of the wrong kind, stands as it is written.
    EXPECT_EQ(language->Format(2, {"Anna"}), "Anna has %d laps");
    // With 7 first, %s meets a number and %d a string, so both directives stay as written.
    EXPECT_EQ(language->Format(2, {7, "Anna"}), "%s has %d laps");
    EXPECT_EQ(language->Format(1, {}), "English");
}

TEST_F(TLanguageFixture, ReadersOnOtherThreadsSeeWholeTablesWhileTheLanguageChanges) {
    ASSERT_TRUE(language->LoadBuiltIn(2));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<long> reads{0};
    // No marker is a hex text, so a reader that got 0x1 or any other text counts as bad.
    const QStringList markers{"Deutsch", "English", "Italiano", "Francais"};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (!markers.contains(language->GetText(1)))
                    ++bad;
                ++reads;
            }
        });
    // Each pass forces a reload, so the table is replaced 200 times while the readers run.
    for (int i = 0; i < 200; ++i)
        language->Select(1 + i % 4, true);
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
}
