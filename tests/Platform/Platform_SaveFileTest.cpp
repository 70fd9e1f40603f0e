// Files replaced as a whole: a write cut short by a full disk leaves the previous file and
// says so, also through the ini files that write this way.
#include "Platform_SaveFile.h"

#include "FileSizeLimit.h"
#include "Platform_IniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Platform_SaveFileTest, AWriteCutShortLeavesThePreviousFileAndNoTemporaryOne) {
    QTemporaryDir dir;
    const QString file = dir.filePath("kvx.css");
    WriteFile(file, "previous");
    const QByteArray bytes(5000, 'x');
    struct Case {
        quint64 Limit;
        bool Saved;
    };
    const Case cases[] = {{16, false}, {4999, false}, {5000, true}};
    for (const Case& c : cases) {
        bool saved = !c.Saved;
        QString error;
        {
            TFileSizeLimit disk(c.Limit);
            saved = SaveFileWhole(file, bytes, &error);
        }
        EXPECT_EQ(saved, c.Saved) << c.Limit;
        EXPECT_EQ(ReadAll(file), c.Saved ? bytes : QByteArray("previous")) << c.Limit;
        EXPECT_EQ(error.isEmpty(), c.Saved) << c.Limit;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kvx.css"}) << c.Limit;
    }
}

TEST(Platform_SaveFileTest, AnIniFileThatCannotBeWrittenWholeIsKeptAndTheUpdateFails) {
    QTemporaryDir dir;
    const QString file = dir.filePath("StyleSheet.ini");
    WriteFile(file, "[Data]\r\nColor=black\r\n");
    TIniFile ini(file);
    ini.WriteString("Data", "FontFamiliy", QString(3000, 'A'));
    bool updated = true;
    {
        TFileSizeLimit disk(100);
        updated = ini.UpdateFile();
    }
    EXPECT_FALSE(updated);
    EXPECT_EQ(ReadAll(file), "[Data]\r\nColor=black\r\n");
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(TIniFile(file).ReadString("Data", "FontFamiliy", ""), QString(3000, 'A'));
}
