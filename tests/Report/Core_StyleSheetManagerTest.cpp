/*
 * Tests style sheet classes and their CSS and ini files. TStyleSheet::RuleText writes one CSS rule
 * with CRLF line ends. TCore_StyleSheetManager loads the classes from StyleSheet.ini in a
 * temporary program folder, exports them as kvx.css and saves a class back into the ini.
 * TStyleSheetLoader reads the ini sections once and then loads and saves classes one by one
 * against the file on disk. The tests cover export order, keys another writer leaves, a failing
 * write, a missing folder and a missing ini.
 */
#include "Core_StyleSheetManager.h"
#include "FileSizeLimit.h"
#include "Platform_IniFile.h"
#include "StyleSheetLoader.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(StyleSheetTest, RuleTextLineByLine) {
    TStyleSheet s;
    s.ClassName = "tabledata";
    // Weight 1 writes bold, and the bottom border becomes 1pt while the other three stay 0pt.
    s.FontWeight = 1;
    s.BorderButtom = true;
    const QString expected = ".tabledata {\r\n"
                             "  color: black;\r\n"
                             "  font-weight: bold;\r\n"
                             "  font-size: 10pt;\r\n"
                             "  font-family: Arial, Helvetica, Geneva, Swiss, SunSans-Regular;\r\n"
                             "  border-top: 0pt solid black;\r\n"
                             "  border-bottom: 1pt solid black;\r\n"
                             "  border-left: 0pt solid black;\r\n"
                             "  border-right: 0pt solid black;\r\n"
                             "\tbackground-color: #FFFFFF;\r\n"
                             "  text-indent: 0pt;\r\n"
                             "  line-height: 10pt;\r\n"
                             "}\r\n";
    EXPECT_EQ(s.RuleText(), expected);
    s.FontWeight = 2; // no weight: the line stays, empty
    EXPECT_EQ(s.RuleText().split("\r\n").at(2), "");
    // There are still 13 line breaks, as in the full rule, so every later line keeps its position.
    EXPECT_EQ(s.RuleText().count("\r\n"), 13);
}

class Core_StyleSheetManagerTest : public ::testing::Test {
protected:
    // Each test gets its own program folder with the shipped ini and css, so a test's writes do
    // not reach the next test.
    TTempProgramFolder folder{false};
};

TEST_F(Core_StyleSheetManagerTest, ShippedCssIsTheExportOfTheShippedClasses) {
    TCore_StyleSheetManager m;
    ASSERT_GT(m.Count(), 0);
    QStringList names;
    for (int i = 0; i < m.Count(); ++i)
        names << m.Item(i)->ClassName;
    for (const char* needed : {"tabledata", "tabledata1", "tabledata2", "tabledata3", "tableheader", "tableborder",
                               "report_header", "footer"})
        EXPECT_TRUE(names.contains(needed)) << needed;
    const QByteArray shipped = ReadAll(folder.File("Template/Layout/CSS/kvx.css"));
    ASSERT_TRUE(m.ExportCss());
    // Exporting the shipped classes must reproduce the shipped css byte for byte.
    EXPECT_EQ(ReadAll(folder.File("Template/Layout/CSS/kvx.css")), shipped);
}

TEST_F(Core_StyleSheetManagerTest, ExportKeepsSectionOrderWithEmptyLineBetweenRules) {
    const QString ini = folder.File("Config/StyleSheets/StyleSheet.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Section Z comes before A in the file, and the export must keep that order rather than sort
    // by name.
    f.write("[Z]\r\nClassName=zeta\r\n[A]\r\nClassName=alpha\r\nColor=red\r\n");
    f.close();
    TCore_StyleSheetManager m;
    ASSERT_EQ(m.Count(), 2);
    ASSERT_TRUE(m.ExportCss());
    const QString css = QString::fromLatin1(ReadAll(folder.File("Template/Layout/CSS/kvx.css")));
    // Rules are separated by an empty line, and the file ends with a line break after the last
    // rule.
    EXPECT_EQ(css, m.Item(0)->RuleText() + "\r\n" + m.Item(1)->RuleText() + "\r\n");
    EXPECT_TRUE(css.startsWith(".zeta {"));
    EXPECT_TRUE(css.contains("}\r\n\r\n.alpha {\r\n  color: red;"));
    // An index beyond the count gives nullptr.
    EXPECT_EQ(m.Item(5), nullptr);
}

TEST_F(Core_StyleSheetManagerTest, SavedClassLoadsAgainAndOtherKeysStay) {
    const QString ini = folder.File("Config/StyleSheets/StyleSheet.ini");
    {
        TIniFile file(ini);
        // A key that is not a style property, written before the manager loads, has to survive the
        // save.
        file.WriteString("Header", "Note", "mine");
        ASSERT_TRUE(file.UpdateFile());
    }
    TCore_StyleSheetManager m;
    TStyleSheet* header = nullptr;
    for (int i = 0; i < m.Count(); ++i)
        if (m.Item(i)->SectionName == "Header")
            header = m.Item(i);
    ASSERT_NE(header, nullptr);
    header->LineHeight = 12;
    header->BorderLeft = true;
    ASSERT_TRUE(m.Save(*header));
    TCore_StyleSheetManager again;
    const TStyleSheet* reloaded = nullptr;
    for (int i = 0; i < again.Count(); ++i)
        if (again.Item(i)->SectionName == "Header")
            reloaded = again.Item(i);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->LineHeight, 12);
    EXPECT_TRUE(reloaded->BorderLeft);
    EXPECT_EQ(TIniFile(ini).ReadString("Header", "Note", ""), "mine");
    // Saving changes values but adds or drops no class.
    EXPECT_EQ(again.Count(), m.Count());
}

// The file is read once for all classes; each save goes into the file as it is on the disk (a key
// another writer added in between stays), and classes loaded after a save show it.
TEST_F(Core_StyleSheetManagerTest, ClassesSavedOneAfterAnotherKeepEveryChange) {
    const QString ini = folder.File("Config/StyleSheets/StyleSheet.ini");
    WriteFile(ini, "[A]\r\nClassName=alpha\r\n\r\n[B]\r\nClassName=beta\r\n");
    TStyleSheetLoader loader(ini);
    ASSERT_EQ(loader.ReadSections(), 2);
    auto a = loader.LoadClass("A");
    a->Color = "red";
    ASSERT_TRUE(loader.SaveClass(*a));
    {
        TIniFile other(ini);
        other.WriteString("B", "Note", "theirs");
        ASSERT_TRUE(other.UpdateFile());
    }
    auto b = loader.LoadClass("B");
    EXPECT_EQ(b->ClassName, "beta");
    b->FontSize = 12;
    ASSERT_TRUE(loader.SaveClass(*b));
    EXPECT_EQ(loader.LoadClass("A")->Color, "red");
    EXPECT_EQ(loader.LoadClass("B")->FontSize, 12);
    // The key another writer added between the two saves is still in the file.
    EXPECT_EQ(TIniFile(ini).ReadString("B", "Note", ""), "theirs");
    TStyleSheetLoader fresh(ini);
    ASSERT_EQ(fresh.ReadSections(), 2);
    EXPECT_EQ(fresh.LoadClass("A")->Color, "red");
    EXPECT_EQ(fresh.LoadClass("B")->FontSize, 12);
    EXPECT_EQ(fresh.LoadClass("B")->ClassName, "beta");
}

TEST_F(Core_StyleSheetManagerTest, FailedExportLeavesThePreviousStyleSheet) {
    const QString cssFolder = folder.File("Template/Layout/CSS");
    const QString css = cssFolder + "/kvx.css";
    const QByteArray before = ReadAll(css);
    ASSERT_FALSE(before.isEmpty());
    // A disk that fills up during the write (also for root).
    TCore_StyleSheetManager m;
    bool ok = true;
    {
        TFileSizeLimit disk(16);
        ok = m.ExportCss();
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadAll(css), before);
    // No temporary or partial file is left beside kvx.css.
    EXPECT_EQ(QDir(cssFolder).entryList(QDir::Files), QStringList{"kvx.css"});
}

TEST_F(Core_StyleSheetManagerTest, ExportIntoAMissingFolderFailsWithoutThrowing) {
    TCore_StyleSheetManager m;
    EXPECT_FALSE(m.ExportCss(folder.File("NoSuchFolder/kvx.css")));
    // The export does not create the missing folder.
    EXPECT_FALSE(QFile::exists(folder.File("NoSuchFolder")));
}

TEST_F(Core_StyleSheetManagerTest, MissingIniGivesNoClassesAndAnEmptyStyleSheet) {
    QFile::remove(folder.File("Config/StyleSheets/StyleSheet.ini"));
    TCore_StyleSheetManager m;
    EXPECT_EQ(m.Count(), 0);
    ASSERT_TRUE(m.ExportCss());
    // Without an ini the css file is still written, with nothing in it.
    EXPECT_TRUE(ReadAll(folder.File("Template/Layout/CSS/kvx.css")).isEmpty());
}
