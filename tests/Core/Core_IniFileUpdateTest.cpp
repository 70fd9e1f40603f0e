/*
 * Tests for the ini file update, which brings the decoder file and the Template folder from an old
 * level up to level 7 in numbered steps. It records Version/Number plus one dated Update-NNN
 * section per step in Config/Update/FileUpdate.ini. The fixture resets a program folder to level
 * 0: a fixture Decoder.ini, loose report files in Template and no Template/Layout folder. Tests
 * optionally write a recorded level, call Run(), and compare the files, the record, LastError(),
 * Notes() and the splash texts and pauses. A failed Run() returns false and leaves the record at
 * the last level reached, so the next run continues from there.
 */
#include "Core_IniFileUpdate.h"

#include "FileSizeLimit.h"
#include "OldLevelFiles.h"
#include "Platform_IniFile.h"
#include "SplashTexts.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {
// A program folder with the decoder file and the loose report pictures of level 0.
class TIniFileUpdateTest : public ::testing::Test {
protected:
    // The old decoder is removed first because QFile::copy fails when the target exists, and
    // permissions are set afterwards so the update can write the copy whatever the fixture file
    // allowed.
    TIniFileUpdateTest() {
        QFile::remove(Decoder());
        QFile::copy(OldLevel::FixtureFile("Decoder.ini"), Decoder());
        QFile(Decoder()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        WriteFile(Folder.File("Template/logo.gif"), "GIF89a old logo");
        WriteFile(Folder.File("Template/Banner.JPG"), "jpeg");
        WriteFile(Folder.File("Template/kvx.css"), "body { color: black; }");
        WriteFile(Folder.File("Template/notes.txt"), "stays");
        // Without the Layout folder, step 6 has to create it and move the loose pictures and style
        // sheets in.
        QDir(Folder.File("Template/Layout")).removeRecursively();
    }

    QString Decoder() const { return Folder.File("Config/Decoder/Decoder.ini"); }
    QString UpdateFile() const { return Folder.File("Config/Update/FileUpdate.ini"); }
    // UpdateFile() writes the record to disk before the update under test opens it.
    void SetLevel(int number) {
        TIniFile ini(UpdateFile());
        ini.WriteInteger("Version", "Number", number);
        ini.UpdateFile();
    }
    // Reads -1 when there is no record file or no number in it, which is how the failure tests see
    // that nothing was recorded.
    int Level() const { return TIniFile(UpdateFile()).ReadInteger("Version", "Number", -1); }
    QString Key(const QString& section, const QString& key) const {
        return TIniFile(Decoder()).ReadString(section, key, "<missing>");
    }

    TTempProgramFolder Folder{false};
};

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}
} // namespace

// A second program folder with no record file runs all seven steps, which gives eight sections in
// the record (Version plus Update-001 to Update-007; arg pads 1 to "001"), yet leaves its decoder
// bytes and layout pictures as they were.
TEST_F(TIniFileUpdateTest, FreshInstallationRunsEveryStepAndChangesNoShippedFile) {
    TTempProgramFolder fresh(false);
    const QByteArray decoder = ReadAll(fresh.File("Config/Decoder/Decoder.ini"));
    const QStringList layout = QDir(fresh.File("Template/Layout/Images")).entryList(QDir::Files);
    TCore_IniFileUpdate update;
    ASSERT_TRUE(update.Run()) << update.LastError().toStdString();
    TIniFile log(fresh.File("Config/Update/FileUpdate.ini"));
    EXPECT_EQ(log.ReadInteger("Version", "Number", 0), 7);
    EXPECT_FALSE(log.ReadString("Version", "Date", "").isEmpty());
    for (int step = 1; step <= 7; ++step)
        EXPECT_FALSE(log.ReadString(QString("Update-%1").arg(step, 3, 10, QChar('0')), "Date", "").isEmpty()) << step;
    EXPECT_EQ(log.ReadSections().size(), 8);
    EXPECT_EQ(ReadAll(fresh.File("Config/Decoder/Decoder.ini")), decoder);
    EXPECT_EQ(QDir(fresh.File("Template/Layout/Images")).entryList(QDir::Files), layout);
}

// Entry i of marks tells whether step i+1 changed the level-0 files; after a run from recorded
// level r, exactly the marks past r must hold.
TEST_F(TIniFileUpdateTest, OnlyTheStepsAfterTheRecordedOneRun) {
    // Each step leaves a mark of its own on the level-0 files.
    const std::function<bool()> marks[] = {
        [&] { return Key("14785189", "Active") == "1"; },
        [&] { return Key("14791376", "COM-Interface") == "1"; },
        [&] { return TIniFile(Decoder()).SectionExists("14801437"); },
        [&] { return Key("14785189", "USB-Interface") == "1"; },
        [&] { return TIniFile(Decoder()).SectionExists("14970153"); },
        [&] {
            return Exists(Folder.File("Template/Layout/Images/logo.gif")) && !Exists(Folder.File("Template/logo.gif"));
        },
        [&] { return Key("AMBrc", "USB-Interface") == "1"; },
    };
    // The decoder that step 4 gives its USB interface is of a type without one here, so step 7
    // leaves that key to step 4.
    QByteArray level0 = ReadAll(Decoder());
    // The search for DecoderType=2 starts at that section, so only its own type line is rewritten;
    // 13 is the length of "DecoderType=2".
    const qsizetype robiLap = level0.indexOf("[14785189]");
    ASSERT_GE(robiLap, 0);
    level0.replace(level0.indexOf("DecoderType=2", robiLap), 13, "DecoderType=0");
    // Every pass rebuilds the level-0 state and drops the whole record folder, so recorded 0 means
    // no record file at all rather than a written 0.
    for (int recorded = 0; recorded <= 7; ++recorded) {
        SCOPED_TRACE(recorded);
        // What step 1 of an earlier version left: the network decoder, not yet with its serial port.
        // And a named section as it was shipped, with no interface but the serial port.
        WriteFile(Decoder(), level0 + "\r\n[14791376]\r\nDecoderType=3\r\nCOM-Interface=0\r\n"
                                      "\r\n[AMBrc]\r\nDecoderType=1\r\nUSB-Interface=0\r\n");
        QDir(Folder.File("Template/Layout")).removeRecursively();
        WriteFile(Folder.File("Template/logo.gif"), "GIF89a old logo");
        QDir(Folder.File("Config/Update")).removeRecursively();
        if (recorded > 0)
            SetLevel(recorded);
        TSplashTexts splash;
        TCore_IniFileUpdate update(&splash);
        ASSERT_TRUE(update.Run()) << update.LastError().toStdString();
        EXPECT_EQ(Level(), 7);
        const QStringList sections = TIniFile(UpdateFile()).ReadSections();
        for (int step = 1; step <= 7; ++step) {
            EXPECT_EQ(marks[step - 1](), step > recorded) << "step " << step;
            EXPECT_EQ(sections.contains(QString("Update-%1").arg(step, 3, 10, QChar('0'))), step > recorded)
                << "step " << step;
        }
        // One text per step that runs plus one more while step 6 runs: recorded 3 runs steps 4 to
        // 7 for 4 + 1 = 5 texts, and recorded 7 shows none.
        EXPECT_EQ(splash.Texts.size(), 7 - recorded + (recorded < 6 ? 1 : 0)); // step 6 shows two texts
    }
}

// A full run from level 0 must match the Decoder-current.ini fixture byte for byte, so any added,
// reordered or dropped key shows up here.
TEST_F(TIniFileUpdateTest, LevelZeroFilesReachTheCurrentLevelKeepingEveryValueTheUserSet) {
    TSplashTexts splash;
    TCore_IniFileUpdate update(&splash);
    ASSERT_TRUE(update.Run()) << update.LastError().toStdString();
    EXPECT_EQ(ReadAll(Decoder()), ReadAll(OldLevel::FixtureFile("Decoder-current.ini")));
    EXPECT_EQ(ReadAll(Folder.File("Template/Layout/Images/logo.gif")), "GIF89a old logo");
    EXPECT_TRUE(Exists(Folder.File("Template/Layout/Images/Banner.JPG")));
    EXPECT_EQ(ReadAll(Folder.File("Template/Layout/CSS/kvx.css")), "body { color: black; }");
    // Pictures and style sheets moved into the layout folders; the shipped preview page stays.
    EXPECT_EQ(QDir(Folder.File("Template")).entryList(QDir::Files), QStringList({"BorderPreview.html", "notes.txt"}));
    EXPECT_EQ(splash.Texts, QStringList({"Processing IniFile Update >> 001", "Processing IniFile Update >> 002",
                                         "Processing IniFile Update >> 003", "Processing IniFile Update >> 004",
                                         "Processing IniFile Update >> 005", "Processing IniFile Update >> 006",
                                         "Processing IniFile Update >> 081", "Processing IniFile Update >> 007"}));
    // Seven pauses stand against eight texts: the first two steps pause 1000 and the rest 350.
    EXPECT_EQ(splash.Pauses, QList<int>({1000, 1000, 350, 350, 350, 350, 350}));
}

// With the record at 7 nothing runs, so the decoder, the record and the splash stay untouched;
// deleting the record then shows that every step is a no-op on files already at the current level.
TEST_F(TIniFileUpdateTest, SecondRunChangesNothing) {
    ASSERT_TRUE(TCore_IniFileUpdate().Run());
    const QByteArray decoder = ReadAll(Decoder());
    const QByteArray record = ReadAll(UpdateFile());
    TSplashTexts splash;
    ASSERT_TRUE(TCore_IniFileUpdate(&splash).Run());
    EXPECT_EQ(ReadAll(Decoder()), decoder);
    EXPECT_EQ(ReadAll(UpdateFile()), record);
    EXPECT_TRUE(splash.Texts.isEmpty());
    // Running every step again on files at the current level adds nothing either.
    QFile::remove(UpdateFile());
    ASSERT_TRUE(TCore_IniFileUpdate().Run());
    EXPECT_EQ(ReadAll(Decoder()), decoder);
}

// Files already in the layout folders win: the update moves neither old file, leaves both in
// Template and adds one note for each.
TEST_F(TIniFileUpdateTest, NewerFilesInTheLayoutFoldersAreNeverReplaced) {
    WriteFile(Folder.File("Template/Layout/CSS/kvx.css"), "body { color: navy; } /* edited */");
    WriteFile(Folder.File("Template/Layout/Images/logo.gif"), "GIF89a new logo");
    TCore_IniFileUpdate update;
    ASSERT_TRUE(update.Run());
    EXPECT_EQ(ReadAll(Folder.File("Template/Layout/CSS/kvx.css")), "body { color: navy; } /* edited */");
    EXPECT_EQ(ReadAll(Folder.File("Template/Layout/Images/logo.gif")), "GIF89a new logo");
    // The old files stay where they were, and the log says why.
    EXPECT_EQ(ReadAll(Folder.File("Template/kvx.css")), "body { color: black; }");
    EXPECT_EQ(ReadAll(Folder.File("Template/logo.gif")), "GIF89a old logo");
    EXPECT_EQ(update.Notes().size(), 2);
}

// A missing decoder file is not created and does not stop the run; the level still reaches 7.
TEST_F(TIniFileUpdateTest, MissingDecoderFileIsLeftToTheDecoderList) {
    QFile::remove(Decoder());
    ASSERT_TRUE(TCore_IniFileUpdate().Run());
    EXPECT_FALSE(Exists(Decoder()));
    EXPECT_EQ(Level(), 7);
}

// Each case breaks one thing, expects Run() to fail with a reason and a given recorded level, then
// mends it and expects the next Run() to finish at 7 with the current decoder file.
TEST_F(TIniFileUpdateTest, FailedStepStopsTheRunAndRunsAgainAtTheNextStart) {
    struct Case {
        const char* Name;
        std::function<void()> Break;
        std::function<void()> Mend;
        int Recorded;     // the level recorded after the failed run
        const char* Says; // part of the reason
    };
    const Case cases[] = {
        {"no folder for the record", [&] { WriteFile(Folder.File("Config/Update"), "a file in the way"); },
         [&] { QFile::remove(Folder.File("Config/Update")); }, -1, "cannot be created"},
        {"decoder file cannot be written",
         [&] {
             QFile::remove(Decoder());
             // The decoder path becomes a link to /proc/version, a Linux kernel file that cannot
             // be written, so writing the decoder fails and no level is recorded.
             QFile::link("/proc/version", Decoder());
         },
         [&] {
             QFile::remove(Decoder());
             QFile::copy(OldLevel::FixtureFile("Decoder.ini"), Decoder());
         },
         -1, "cannot be written"},
        {"no layout folder",
         [&] {
             QDir(Folder.File("Template/Layout")).removeRecursively();
             // A plain file named Layout blocks creating the folder, so steps 1 to 5 complete and
             // are recorded as 5, and step 6 fails.
             WriteFile(Folder.File("Template/Layout"), "a file in the way");
         },
         [&] { QFile::remove(Folder.File("Template/Layout")); }, 5, "cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Folder.File("Config/Update")).removeRecursively();
        c.Break();
        TCore_IniFileUpdate failing;
        EXPECT_FALSE(failing.Run());
        EXPECT_TRUE(failing.LastError().contains(c.Says)) << failing.LastError().toStdString();
        EXPECT_EQ(Level(), c.Recorded);
        // The failed run must not have moved the old logo out of Template.
        EXPECT_TRUE(Exists(Folder.File("Template/logo.gif")));
        c.Mend();
        TCore_IniFileUpdate next;
        ASSERT_TRUE(next.Run()) << next.LastError().toStdString();
        EXPECT_EQ(Level(), 7);
        EXPECT_EQ(ReadAll(Decoder()), ReadAll(OldLevel::FixtureFile("Decoder-current.ini")));
        // Back to level 0 for the next case.
        QFile::remove(Decoder());
        QFile::copy(OldLevel::FixtureFile("Decoder.ini"), Decoder());
        QFile(Decoder()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile::rename(Folder.File("Template/Layout/Images/logo.gif"), Folder.File("Template/logo.gif"));
    }
}

TEST_F(TIniFileUpdateTest, DecoderFileThatCannotBeWrittenFailsTheStep) {
    // A full disk: no write of the new decoder file gets through, for root too.
    {
        // The limit lasts only for this block, so the checks after it read the files normally.
        TFileSizeLimit full(64);
        TCore_IniFileUpdate update;
        EXPECT_FALSE(update.Run());
        EXPECT_TRUE(update.LastError().contains("Decoder.ini")) << update.LastError().toStdString();
    }
    EXPECT_EQ(ReadAll(Decoder()), ReadAll(OldLevel::FixtureFile("Decoder.ini")));
    EXPECT_EQ(Level(), -1);
}

// Level 6 is recorded, so only step 7 runs on these shipped-style sections.
TEST_F(TIniFileUpdateTest, ShippedSectionsWithoutTheirTransportsGetThemAndKeepTheRest) {
    // The decoder file as it used to ship: every interface but the serial port off.
    QByteArray old;
    // A null type means the section gets no DecoderType line.
    const char* const sections[][2] = {{"AMB20", "0"},   {"AMBrc", "1"},       {"AMBrc3", "3"}, {"AMBrc4", "4"},
                                       {"RobiLap", "2"}, {"KyoshoICTag", "5"}, {"GiroZ", "6"},  {"NoType", nullptr}};
    for (const auto& section : sections) {
        old += QByteArray("[") + section[0] +
               "]\r\nActive=0\r\nCOM-Interface=1\r\nUSB-Interface=0\r\n"
               "TCP/IP-Interface=0\r\nInterfaceType=0\r\n";
        if (section[1])
            old += QByteArray("DecoderType=") + section[1] + "\r\n";
        old += "\r\n";
    }
    WriteFile(Decoder(), old);
    SetLevel(6);
    TSplashTexts splash;
    TCore_IniFileUpdate update(&splash);
    ASSERT_TRUE(update.Run()) << update.LastError().toStdString();
    EXPECT_EQ(splash.Texts, QStringList({"Processing IniFile Update >> 007"}));
    EXPECT_EQ(Level(), 7);
    struct Case {
        const char* Section;
        const char* Usb;
        const char* TcpIp;
    };
    // USB is set for types 1 and 2 and for a section without a type, TCP/IP for types 3 and 4,
    // nothing for 0, 5 and 6; the serial port and InterfaceType stay as they were.
    const Case cases[] = {
        {"AMB20", "0", "0"},  {"AMBrc", "1", "0"},   {"AMBrc3", "0", "1"},
        {"AMBrc4", "0", "1"}, {"RobiLap", "1", "0"}, {"KyoshoICTag", "0", "0"},
        {"GiroZ", "0", "0"},  {"NoType", "1", "0"}, // a section without a type is an AMBrc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Section);
        EXPECT_EQ(Key(c.Section, "USB-Interface"), c.Usb);
        EXPECT_EQ(Key(c.Section, "TCP/IP-Interface"), c.TcpIp);
        EXPECT_EQ(Key(c.Section, "COM-Interface"), "1");
        EXPECT_EQ(Key(c.Section, "InterfaceType"), "0");
    }
}
