/*
 * Checks that TProgramFolder turns backslash paths into slash paths under the current folder and
 * keeps their case, and that a TTempProgramFolder sets its own folder and restores the previous
 * one when it goes.
 */
#include "Platform_ProgramFolder.h"
#include "TempProgramFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ProgramFolder, MapsBackslashesAndKeepsCase) {
    TTempProgramFolder folder(false);
    EXPECT_EQ(TProgramFolder::File("Config\\Race\\RaceConfig.ini"), folder.Path() + "Config/Race/RaceConfig.ini");
    EXPECT_TRUE(TProgramFolder::Path().endsWith('/'));
}

TEST(ProgramFolder, FixtureRestoresThePreviousFolder) {
    const QString before = TProgramFolder::Path();
    {
        TTempProgramFolder folder(false);
        EXPECT_NE(TProgramFolder::Path(), before);
        EXPECT_TRUE(QFileInfo(folder.Path()).isDir());
    }
    EXPECT_EQ(TProgramFolder::Path(), before);
}
