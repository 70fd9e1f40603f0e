// Files replaced as a whole: a write cut short by a full disk leaves the previous file and
// says so, also through the ini files that write this way.
#include "Platform_SaveFile.h"

#include "FileSizeLimit.h"
#include "Platform_IniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A TFileSizeLimit caps the bytes that can be written while it is in scope. 16 and 4999 cut the
// 5000-byte save short, while 5000 lets it through. A failed save keeps "previous", fills the
// error text and leaves no other file in the folder.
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
        // Starting from the opposite of the expected result makes a save that never assigns the
        // flag fail the check.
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

// The update needs over 3000 bytes, so the 100-byte limit makes it fail and the file stays as it
// was. The change stays pending, and the next UpdateFile, without the limit, writes it.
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

// SaveNewFile refuses an existing file without an error text, leaves no file when it is cut short,
// and otherwise writes the new file whole.
TEST(Platform_SaveFileTest, ANewFileIsWrittenWholeOrNotAtAllAndNeverOverAnother) {
    QTemporaryDir dir;
    WriteFile(dir.filePath("taken.html"), "previous");
    const QByteArray bytes(5000, 'x');
    struct Case {
        const char* Name;
        quint64 Limit; // 0: no limit
        TNewFileResult Result;
        QByteArray Left; // what the file holds afterwards; empty: no file
    };
    const Case cases[] = {
        {"taken.html", 0, TNewFileResult::Exists, "previous"},
        {"cut.html", 4999, TNewFileResult::Failed, {}},
        {"whole.html", 0, TNewFileResult::Written, bytes},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(c.Name);
        TNewFileResult result = TNewFileResult::Failed;
        QString error;
        // A limit of 0 means none, so that save runs outside any TFileSizeLimit.
        if (c.Limit > 0) {
            TFileSizeLimit disk(c.Limit);
            result = SaveNewFile(file, bytes, &error);
        } else {
            result = SaveNewFile(file, bytes, &error);
        }
        EXPECT_EQ(result, c.Result) << c.Name;
        EXPECT_EQ(QFile::exists(file), !c.Left.isEmpty()) << c.Name;
        if (!c.Left.isEmpty()) {
            EXPECT_EQ(ReadAll(file), c.Left) << c.Name;
        }
        EXPECT_EQ(error.isEmpty(), c.Result != TNewFileResult::Failed) << c.Name;
    }
}
