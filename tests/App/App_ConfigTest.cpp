/*
 * Tests for TApp_Config, the settings object that reads an INI file, clamps or refuses
 * out-of-range values and logs them, and writes everything back with Save or SaveToFile. Each test
 * builds files in a TTempProgramFolder and loads them with LoadFromFile, sometimes passing a
 * TCore_Logfile that receives the complaints. It then inspects public fields, getters or the
 * rewritten file through TIniFile. Window placement travels through two callbacks:
 * OnApplyPlacement receives what was loaded, and OnReadPlacement supplies what Save stores. Static
 * helpers for encodings and font style texts are checked directly against tables of cases.
 */
#include "App_Config.h"
#include "Core_Logfile.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(App_ConfigTest, MissingFileGivesTheDefaults) {
    TTempProgramFolder folder(false);
    TApp_Config config;
    TApp_Config::TPlacement applied;
    // The callback has to be set before LoadFromFile, because loading hands the placement to it;
    // with no file, the captured values are the built-in defaults checked below.
    config.OnApplyPlacement = [&](const TApp_Config::TPlacement& p) { applied = p; };
    config.LoadFromFile(folder.File("Config/missing.ini"));
    EXPECT_EQ(config.Program, 2);
    EXPECT_EQ(config.Report, 2);
    EXPECT_EQ(config.Voice, 2);
    EXPECT_EQ(config.DefaultCopies, 1);
    EXPECT_FALSE(config.IsLandscape());
    EXPECT_DOUBLE_EQ(config.GetMarginLeft(), 1.0);
    EXPECT_DOUBLE_EQ(config.GetMarginRight(), 0.5);
    EXPECT_DOUBLE_EQ(config.GetMarginTop(), 3.1);
    EXPECT_DOUBLE_EQ(config.GetMarginBottom(), 1.5);
    EXPECT_EQ(config.GetLogoFileName(), "logo.gif");
    EXPECT_EQ(applied.Left, 20);
    EXPECT_EQ(applied.Top, 20);
    EXPECT_EQ(applied.Width, 800);
    EXPECT_EQ(applied.Height, 600);
    EXPECT_EQ(applied.State, 1);
    EXPECT_EQ(config.Font.family(), "MS Sans Serif");
    EXPECT_EQ(config.Font.pointSize(), 8);
    EXPECT_EQ(config.GridFont.pointSize(), 8);
    EXPECT_EQ(config.FontQColor, QColor(0, 0, 0));
    EXPECT_EQ(config.GetTableColor1(), QColor(255, 255, 255));
    EXPECT_EQ(config.GetTableColor2(), QColor(0xD9, 0xE9, 0xFF));
    EXPECT_EQ(config.GetRaceTimeOverColor(), QColor(0x7D, 0xFF, 0xFF));
}

// Margins are kept as integer tenths, cut towards zero. For example, 2.47 is stored as 24 and read
// back as 2.4, 0.05 becomes 0, and 1e12 saturates at the largest int, which reads back as
// 214748364.7.
TEST(App_ConfigTest, MarginsAreStoredInTenthsCutTowardsZero) {
    struct Case {
        double Set;
        int Stored;
        double Read;
    };
    const Case cases[] = {
        {2.47, 24, 2.4}, {0.05, 0, 0.0}, {1.0, 10, 1.0}, {3.19, 31, 3.1}, {1e12, 2147483647, 214748364.7}};
    TApp_Config config;
    for (const Case& c : cases) {
        config.SetMarginTop(c.Set);
        EXPECT_EQ(config.MarginTop, c.Stored) << c.Set;
        EXPECT_DOUBLE_EQ(config.GetMarginTop(), c.Read) << c.Set;
    }
}

// One config is reused across all cases, so "Standard" coming after a bold case shows it clearing
// bold and italic. "Bold" is matched regardless of case.
TEST(App_ConfigTest, FontStyleTextsSetTheStyleAndOthersLeaveIt) {
    struct Case {
        const char* Style;
        bool Bold;
        bool Italic;
    };
    const Case cases[] = {{"Kursiv", false, true},
                          {"Italic", false, true},
                          {"Bold", true, false},
                          {"bold", true, false},
                          {"Standard", false, false}};
    TApp_Config config; // each case starts from the previous style
    for (const Case& c : cases) {
        config.SetFontStyle(c.Style);
        EXPECT_EQ(config.Font.bold(), c.Bold) << c.Style;
        EXPECT_EQ(config.Font.italic(), c.Italic) << c.Style;
    }
}

// An empty Encoding entry stays empty after loading. GetEncoding derives a non-empty value on
// demand, and Save writes that derived value back, so the next load finds it in the file.
TEST(App_ConfigTest, EmptyEncodingIsDerivedOnceAndSaved) {
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/config.ini");
    WriteFile(path, "[Report]\r\nEncoding=\r\n");
    TApp_Config config;
    config.LoadFromFile(path);
    EXPECT_TRUE(config.Encoding.isEmpty());
    const QString derived = config.GetEncoding();
    EXPECT_FALSE(derived.isEmpty());
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(TIniFile(path).ReadString("Report", "Encoding", ""), derived);

    struct Case {
        int CodePage;
        const char* Encoding;
    };
    // EncodingForCodePage maps a number to an encoding name; 850, 65001 and 0 fall back to
    // ISO-8859-1. The names are compared as exact text, so the differing capitalisation of
    // "Windows-874" and "windows-125x" matters.
    const Case cases[] = {{850, "ISO-8859-1"},    {874, "Windows-874"},  {1250, "windows-1250"}, {1252, "windows-1252"},
                          {1258, "windows-1258"}, {65001, "ISO-8859-1"}, {0, "ISO-8859-1"}};
    for (const Case& c : cases)
        EXPECT_EQ(TApp_Config::EncodingForCodePage(c.CodePage), c.Encoding) << c.CodePage;
}

// Loading keeps sections it has no use for, such as [Other], and Save writes colours as #RRGGBB.
// For example, QColor(1, 0xAB, 255) is written as "#01ABFF". A second load then reads every
// changed value back.
TEST(App_ConfigTest, RoundTripWritesColoursAsHexAndKeepsUnknownKeys) {
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/config.ini");
    WriteFile(path, "[Font]\r\nName=Arial\r\nSize=11\r\n[Other]\r\nKeep=yes\r\n[Report]\r\nMarginLeft=-4\r\n");
    TCore_Logfile log(folder.File("log.txt"));
    {
        TApp_Config config;
        config.LoadFromFile(path, &log);
        EXPECT_EQ(config.MarginLeft, 0); // a negative margin is clamped and logged
        EXPECT_EQ(config.Font.family(), "Arial");
        config.SetTableColor2(QColor(1, 0xAB, 255));
        config.SetLandscape(true);
        config.SetFontColor("#102030");
        config.DefaultCopies = 3;
        ASSERT_TRUE(config.Save());
    }
    EXPECT_TRUE(ReadAll(folder.File("log.txt")).contains("MarginLeft=-4"));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("TableColors", "Line2", ""), "#01ABFF");
    EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "yes");
    EXPECT_EQ(ini.ReadString("Font", "Color", ""), "#102030");
    // Save writes the placement keys in this fixed order, State first, under the section name
    // exactly as the code spells it.
    EXPECT_EQ(ini.ReadSection("Windos"), QStringList({"State", "xPos", "yPos", "Height", "Width"}));
    TApp_Config again;
    again.LoadFromFile(path);
    EXPECT_TRUE(again.IsLandscape());
    EXPECT_EQ(again.DefaultCopies, 3);
    EXPECT_EQ(again.GetTableColor2(), QColor(1, 0xAB, 255));
    EXPECT_EQ(again.FontQColor, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(again.Font.pointSize(), 11);
}

// Save asks OnReadPlacement for the current bounds. A state of 2 is not stored, so the State=1
// already on disk stays; 0 and 1 are stored as given. Position and size are written in every case.
TEST(App_ConfigTest, MinimisedWindowKeepsStoredStateAndStoresNormalBounds) {
    struct Case {
        int State;
        int StoredState;
    };
    const Case cases[] = {{2, 1}, {0, 0}, {1, 1}};
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/config.ini");
    for (const Case& c : cases) {
        // The file is rewritten on each pass, so every case starts with State=1 on disk.
        WriteFile(path, "[Windos]\r\nState=1\r\n");
        TApp_Config config;
        config.LoadFromFile(path);
        config.OnReadPlacement = [&] { return TApp_Config::TPlacement{40, 50, 1024, 700, c.State}; };
        ASSERT_TRUE(config.Save());
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Windos", "State", -1), c.StoredState) << c.State;
        EXPECT_EQ(ini.ReadInteger("Windos", "xPos", -1), 40);
        EXPECT_EQ(ini.ReadInteger("Windos", "Width", -1), 1024);
    }
}

// SaveToFile creates the missing Config/Fresh folder itself and writes the defaults, including the
// logo name.
TEST(App_ConfigTest, SaveCreatesAMissingFolder) {
    TTempProgramFolder folder(false);
    TApp_Config config;
    const QString path = folder.File("Config/Fresh/config.ini");
    EXPECT_TRUE(config.SaveToFile(path));
    EXPECT_EQ(TIniFile(path).ReadString("Report", "Logo", ""), "logo.gif");
}

// DefaultCopies is clamped to the range 1 to 20: 0 and -3 become 1, and 1000 becomes 20. Only
// clamped values put their raw key=value text into the log; 1, 7 and 20 pass without a log line.
TEST(App_ConfigTest, DefaultCopiesOutsideOneToTwentyAreClampedAndLogged) {
    struct Case {
        const char* Stored;
        int Copies;
        bool Logged;
    };
    const Case cases[] = {
        {"0", 1, true}, {"-3", 1, true}, {"1000", 20, true}, {"20", 20, false}, {"1", 1, false}, {"7", 7, false},
    };
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/config.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        WriteFile(path, QByteArray("[Printer]\r\nDefaultCopies=") + c.Stored + "\r\n");
        // Each case gets its own log file, so a line left by an earlier case can't satisfy this
        // case's check.
        const QString logName = folder.File(QString("copies%1.txt").arg(c.Stored));
        TCore_Logfile log(logName);
        TApp_Config config;
        config.LoadFromFile(path, &log);
        EXPECT_EQ(config.DefaultCopies, c.Copies);
        EXPECT_EQ(ReadAll(logName).contains(QByteArray("DefaultCopies=") + c.Stored), c.Logged);
    }
}

// StyleText joins words in the fixed order Bold, Kursiv, Unterstrichen, Durchgestrichen, and gives
// "Standard" when no flag is set. StyleFromText sets exactly those flags on a fresh QFont, so each
// text round-trips.
TEST(App_ConfigTest, CombinedFontStylesAreWrittenAsWordsAndSetExactlyThoseStyles) {
    struct Case {
        bool Bold, Italic, Underline, StrikeOut;
        const char* Text;
    };
    const Case cases[] = {
        {false, false, false, false, "Standard"},
        {true, false, false, false, "Bold"},
        {false, true, false, false, "Kursiv"},
        {false, false, true, false, "Unterstrichen"},
        {false, false, false, true, "Durchgestrichen"},
        {true, true, false, false, "Bold Kursiv"},
        {true, false, true, true, "Bold Unterstrichen Durchgestrichen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TApp_Config::StyleText(c.Bold, c.Italic, c.Underline, c.StrikeOut), c.Text);
        QFont dialogFont;
        TApp_Config::StyleFromText(c.Text, dialogFont);
        EXPECT_EQ(dialogFont.bold(), c.Bold) << c.Text;
        EXPECT_EQ(dialogFont.italic(), c.Italic) << c.Text;
        EXPECT_EQ(dialogFont.underline(), c.Underline) << c.Text;
        EXPECT_EQ(dialogFont.strikeOut(), c.StrikeOut) << c.Text;
    }
    TApp_Config config;
    config.SetGridFontStyle("Bold Kursiv");
    EXPECT_TRUE(config.GridFont.bold());
    EXPECT_TRUE(config.GridFont.italic());
    config.SetGridFontStyle("Bold Italic"); // a word it does not know: the font stays as it was
    EXPECT_TRUE(config.GridFont.bold());
    EXPECT_TRUE(config.GridFont.italic());
    config.SetGridFontStyle("Standard");
    EXPECT_FALSE(config.GridFont.bold());
    EXPECT_FALSE(config.GridFont.italic());
}

// Logo names must stay inside the logo folder. A stored name that climbs out with .. is replaced
// by the default and logged with its raw entry. At run time SetLogoFileName returns false and
// keeps the old name for an absolute path, and returns true for a plain name.
TEST(App_ConfigTest, LogoNameThatLeavesTheLogoFolderIsRefusedAndLogged) {
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/config.ini");
    WriteFile(path, "[Report]\r\nLogo=../../../../x.txt\r\n");
    const QString logName = folder.File("logo-log.txt");
    TCore_Logfile log(logName);
    TApp_Config config;
    config.LoadFromFile(path, &log);
    EXPECT_EQ(config.GetLogoFileName(), "logo.gif");
    EXPECT_TRUE(ReadAll(logName).contains("Logo=../../../../x.txt")) << ReadAll(logName).toStdString();
    // Set at run time the same holds; a name inside the folder is taken.
    EXPECT_FALSE(config.SetLogoFileName("/etc/passwd"));
    EXPECT_EQ(config.GetLogoFileName(), "logo.gif");
    EXPECT_TRUE(config.SetLogoFileName("club.gif"));
    EXPECT_EQ(config.GetLogoFileName(), "club.gif");
}
