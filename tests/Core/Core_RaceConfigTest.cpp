/*
 * Tests TCore_RaceConfig: its defaults for a missing file, the unit rule for the off time,
 * clamping of out-of-range values with error logging, the key order on save, and saving when the
 * off time is set. Loading reads a file written here into a temporary program folder, and saving
 * writes it back so TIniFile can check the stored form. An optional log receives an error line for
 * each clamped value, while loading carries on with later keys.
 */
#include "Core_RaceConfig.h"
#include "Core_LogManager.h"
#include "Core_Logfile.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(Core_RaceConfigTest, MissingFileGivesTheDefaults) {
    TTempProgramFolder folder(false);
    TCore_RaceConfig c;
    c.LoadFromFile(folder.File("Config/Race/missing.ini"));
    // The off time defaults to 3000 ms.
    EXPECT_EQ(c.GetOffTime(), 3000);
    EXPECT_EQ(c.RaceTime, 3000u);
    EXPECT_EQ(c.MaxIdleTime, 300);
    EXPECT_EQ(c.TrendOffset, 150u);
    EXPECT_EQ(c.MediumTime, 3000u);
    EXPECT_TRUE(c.ResetAtMidnight);
    EXPECT_TRUE(c.AutoStart);
    EXPECT_FALSE(c.HidePrintDialog);
    EXPECT_FALSE(c.FieldTransponder || c.FieldClub || c.FieldCountry || c.FieldPNumber);
    EXPECT_EQ(c.EventName, "QUENDRA");
    EXPECT_EQ(c.HostName, "KVX Host");
    EXPECT_EQ(c.TrackName, "KVX Track");
    // Each call advances the counter, so successive calls on a fresh config give 2 and then 3.
    EXPECT_EQ(c.NextParticipantNumber(), 2);
    EXPECT_EQ(c.NextParticipantNumber(), 3);
}

TEST(Core_RaceConfigTest, OffTimeBelow500CountsAsSecondsAndIsSavedInMilliseconds) {
    struct Case {
        const char* Stored;
        int Ms;
    };
    // Values below 500 are taken as seconds and multiplied by 1000, so 5 becomes 5000 and 65
    // becomes 65000. Values of 500 and above are already milliseconds, and zero stays zero.
    const Case cases[] = {{"5", 5000}, {"0", 0}, {"65", 65000}, {"500", 500}, {"3000", 3000}, {"65535", 65535}};
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/Race/RaceConfig.ini");
    for (const Case& c : cases) {
        WriteFile(path, QByteArray("[General]\r\nOffTime=") + c.Stored + "\r\n");
        TCore_RaceConfig config;
        config.LoadFromFile(path);
        EXPECT_EQ(config.GetOffTime(), c.Ms) << c.Stored;
        // Saving writes the millisecond value, so a reload does not apply the seconds rule again.
        ASSERT_TRUE(config.Save());
        EXPECT_EQ(TIniFile(path).ReadInteger("General", "OffTime", -1), c.Ms) << c.Stored;
    }
}

TEST(Core_RaceConfigTest, OutOfRangeValuesAreClampedLoggedAndTheRestLoads) {
    struct Case {
        const char* Line;
        int OffTime;
        quint32 RaceTime;
        quint32 TrendOffset;
        bool Logged;
    };
    // 100 read as seconds is 100000 ms, past the 16-bit limit of 65535, so it clamps there.
    // Negatives clamp to 0, and an unparsable value silently keeps the default without logging.
    const Case cases[] = {
        {"OffTime=100", 65535, 3000, 150, true},   // seconds beyond 16-bit milliseconds
        {"OffTime=70000", 65535, 3000, 150, true}, // beyond 16 bits
        {"OffTime=-3", 0, 3000, 150, true},        {"RaceTime=-5", 3000, 0, 150, true},
        {"OffTime=abc", 3000, 3000, 150, false}, // not a number: the default
        {"RaceTime=600", 3000, 600, 150, false},
    };
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/Race/RaceConfig.ini");
    for (const Case& c : cases) {
        WriteFile(path, QByteArray("[General]\r\n") + c.Line + "\r\n[Race]\r\nTrendOffset=150\r\nAutoStart=0\r\n");
        // The log is removed each round so the [E] check sees only this load's messages.
        const QString logPath = folder.File("log.txt");
        QFile::remove(logPath);
        TCore_Logfile log(logPath);
        TCore_RaceConfig config;
        config.LoadFromFile(path, &log);
        EXPECT_EQ(config.GetOffTime(), c.OffTime) << c.Line;
        EXPECT_EQ(config.RaceTime, c.RaceTime) << c.Line;
        EXPECT_EQ(config.TrendOffset, c.TrendOffset) << c.Line;
        EXPECT_FALSE(config.AutoStart) << c.Line; // later keys still load
        EXPECT_EQ(ReadAll(logPath).contains("[E]"), c.Logged) << c.Line;
    }
}

TEST(Core_RaceConfigTest, RoundTripInKeyOrderIntoAMissingFolder) {
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/Gone/Race/RaceConfig.ini");
    TCore_RaceConfig c;
    c.LoadFromFile(path);
    c.ClubTxEnabled = true;
    // -1 is accepted for the idle time and comes back unchanged.
    c.MaxIdleTime = -1;
    c.HostName = "RC Club";
    c.FieldClub = true;
    c.PublishFlag = true;
    ASSERT_TRUE(c.SaveToFile(path));
    TIniFile ini(path);
    // Sections and keys are written in a fixed order, not alphabetically.
    EXPECT_EQ(ini.ReadSections(), QStringList({"General", "Defaults", "Race", "RaceOverview", "ReportData"}));
    EXPECT_EQ(ini.ReadSection("General"),
              QStringList({"ClubTxEnabled", "RaceStart", "RatingScheme", "OffTime", "RaceTime"}));
    TCore_RaceConfig again;
    again.LoadFromFile(path);
    EXPECT_TRUE(again.ClubTxEnabled);
    EXPECT_EQ(again.MaxIdleTime, -1);
    EXPECT_EQ(again.HostName, "RC Club");
    EXPECT_TRUE(again.FieldClub);
    // PublishFlag was set before saving, yet it reads back false after the reload.
    EXPECT_FALSE(again.PublishFlag);
}

TEST(Core_RaceConfigTest, SetOffTimeTellsTheRaceLogicAndSaves) {
    TTempProgramFolder folder(false);
    TCore_RaceConfig c;
    int told = -1;
    // The callback receives the new value in milliseconds.
    c.OnOffTimeSet = [&](int ms) { told = ms; };
    c.SetOffTime(4500);
    EXPECT_EQ(told, 4500);
    // SetOffTime also saves to the default path inside the program folder, without an explicit
    // Save call.
    EXPECT_EQ(TIniFile(folder.File("Config/Race/RaceConfig.ini")).ReadInteger("General", "OffTime", -1), 4500);
}
