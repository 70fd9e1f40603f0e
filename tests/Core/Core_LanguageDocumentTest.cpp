#include "Core_LanguageDocument.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The translation editor reads and writes a language file named in the settings. Through a link
// that stays in the language folder it edits the file linked to; through one that leads out it
// neither reads nor writes anything.
TEST(Core_LanguageDocumentTest, LanguageFileLinkedOutOfItsFolderIsNeitherReadNorWritten) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Languages/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray text = "[General]\r\n5|TXT_Name=Old\r\n";
    WriteFile(dir.filePath("outside.lng"), text);
    WriteFile(folder + "Language_Real.lng", text);
    ASSERT_TRUE(QFile::link(dir.filePath("outside.lng"), folder + "Language_Out.lng"));
    ASSERT_TRUE(QFile::link("Language_Real.lng", folder + "Language_Alias.lng"));

    TCore_LanguageDocument out;
    EXPECT_FALSE(out.Load(folder + "Language_Out.lng"));
    out.SetValue("General", "TXT_Name", "Changed");
    EXPECT_FALSE(out.Save());
    EXPECT_EQ(ReadAll(dir.filePath("outside.lng")), text);

    TCore_LanguageDocument alias;
    ASSERT_TRUE(alias.Load(folder + "Language_Alias.lng"));
    alias.SetValue("General", "TXT_Name", "Changed");
    ASSERT_TRUE(alias.Save());
    EXPECT_TRUE(ReadAll(folder + "Language_Real.lng").contains("TXT_Name=Changed"));
    EXPECT_EQ(ReadAll(dir.filePath("outside.lng")), text);
}

} // namespace
