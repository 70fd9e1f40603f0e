// Switching the club transponders: the setting, its file and the menu entry's check mark.
#include "Flow_ClubTxEnabled.h"

#include "AdminFixture.h"
#include "Core.h"
#include "Core_RaceConfig.h"
#include "Platform_IniFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Reads the key straight from the file on disk rather than from memory. The default "missing"
// tells a key that was never written apart from one holding "0" or "1".
QString Stored(const QString& file) {
    TIniFile ini(file);
    return ini.ReadString("General", "ClubTxEnabled", "missing");
}
} // namespace

// Each run builds a new flow object on the same menu entry, so the state that is toggled lives
// only in the race configuration and its file, not in the flow.
TEST(Flow_ClubTxEnabledTest, EachRunTogglesSavesAtOnceAndMovesTheCheckMark) {
    TAdminFixture fx;
    TCore_RaceConfig& config = *fx.Db().CoreObject().RaceConfig();
    const QString file = fx.Db().Folder().File("Config/Race/RaceConfig.ini");
    config.LoadFromFile(file);
    const bool first = config.ClubTxEnabled;
    QAction entry(nullptr);
    for (int run = 1; run <= 3; ++run) {
        EXPECT_TRUE(TFlow_ClubTxEnabled(&entry).Execute());
        // Odd runs expect the opposite of the loaded value and even runs expect it back. With
        // first false, run 1 expects true, run 2 false and run 3 true.
        const bool expected = run % 2 == 1 ? !first : first;
        EXPECT_EQ(config.ClubTxEnabled, expected) << run;
        EXPECT_EQ(Stored(file), expected ? "1" : "0") << run;
        EXPECT_TRUE(entry.isCheckable());
        EXPECT_EQ(entry.isChecked(), expected) << run;
    }
}

TEST(Flow_ClubTxEnabledTest, AFailedSaveKeepsTheSettingAndTheCheckMark) {
    TAdminFixture fx;
    TCore_RaceConfig& config = *fx.Db().CoreObject().RaceConfig();
    const QString file = fx.Db().Folder().File("Config/Race/RaceConfig.ini");
    config.LoadFromFile(file);
    config.ClubTxEnabled = false;
    // Putting a directory where the file was leaves nothing that can be written, so the save has
    // to fail.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    QAction entry(nullptr);
    EXPECT_FALSE(TFlow_ClubTxEnabled(&entry).Execute());
    // Starting from false, the failed run must leave both the setting and the check mark at false
    // instead of the toggled value.
    EXPECT_FALSE(config.ClubTxEnabled);
    EXPECT_FALSE(entry.isChecked());
}
