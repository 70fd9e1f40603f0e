/*
 * Tests of report column templates: how one column item renders header and data cells and its
 * editor texts. They also cover how the config manager loads template .ini files from the
 * Config/Template folders, corrects out-of-range values, saves in place and logs corrections.
 * Captions stand in for program texts as C followed by the id, so expected strings show which text
 * id each cell used. File tests run in a temporary program folder, and the logging tests install a
 * log manager on a core so warnings land in Logfile/LogFile.txt.
 */
#include "Report_ConfigManager.h"
#include "Core.h"
#include "Core_LogManager.h"
#include "Platform_IniFile.h"
#include "Report_FooterManager.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Turns an id into C<id>, so text key 7 gives the caption C7.
QString Captions(int id) {
    return QStringLiteral("C%1").arg(id);
}

// Every item built here uses text key 7.
TReport_ConfigItem Item(quint8 mode, quint16 width, quint8 align) {
    TReport_ConfigItem item;
    item.TextKey = 7;
    item.Mode = mode;
    item.Width = width;
    item.Align = align;
    return item;
}
} // namespace

TEST(Report_ConfigItemTest, CellFormsFollowWidthModeAndAlignment) {
    struct Case {
        quint8 mode;
        quint16 width;
        quint8 align;
        const char* header;
        const char* data; // value "7", row class tabledata2
    };
    // Mode 0 gives no width, 1 a pixel width and 2 a percent width. Align 1 centres, and align 2
    // right-aligns and appends &nbsp;. Mode 3 or align 3 gives no cell at all.
    const Case cases[] = {
        {0, 0, 0, R"(<td class="tableheader">C7</td>)", R"(<td class="tabledata2">7</td>)"},
        {0, 0, 1, R"(<td class="tableheader" align="center">C7</td>)",
         R"(<td class="tabledata2" align="center">7</td>)"},
        {0, 0, 2, R"(<td class="tableheader" align="right">C7&nbsp;</td>)",
         R"(<td class="tabledata2" align="right">7&nbsp;</td>)"},
        {1, 56, 1, R"(<td class="tableheader" width="56" align="center">C7</td>)",
         R"(<td class="tabledata2" width="56" align="center">7</td>)"},
        {2, 25, 2, R"(<td class="tableheader" width="25%" align="right">C7&nbsp;</td>)",
         R"(<td class="tabledata2" width="25%" align="right">7&nbsp;</td>)"},
        {2, 30, 0, R"(<td class="tableheader" width="30%">C7</td>)", R"(<td class="tabledata2" width="30%">7</td>)"},
        {3, 10, 0, "", ""},
        {1, 10, 3, "", ""},
    };
    for (const Case& c : cases) {
        const TReport_ConfigItem item = Item(c.mode, c.width, c.align);
        EXPECT_EQ(item.HeaderCell(Captions), QString::fromUtf8(c.header)) << int(c.mode) << " " << int(c.align);
        // IntCell prints the value 7 under the same width and alignment rules.
        EXPECT_EQ(item.IntCell(QStringLiteral("tabledata2"), 7), QString::fromUtf8(c.data));
    }
}

TEST(Report_ConfigItemTest, DataCellTrimsAndFillsEmptyValues) {
    const TReport_ConfigItem item = Item(0, 0, 0);
    // An empty value is filled with &nbsp;, but a value of blanks only is trimmed to nothing and
    // left empty.
    EXPECT_EQ(item.DataCell("r", ""), R"(<td class="r">&nbsp;</td>)");
    EXPECT_EQ(item.DataCell("r", "   "), R"(<td class="r"></td>)"); // blanks only stay empty
    EXPECT_EQ(item.DataCell("r", "  Meier Hans "), R"(<td class="r">Meier Hans</td>)");
}

TEST(Report_ConfigItemTest, HeaderCellNFormatsTheCaptionSafelyAndEscapesIt) {
    TReport_ConfigItem item = Item(0, 0, 0);
    const auto texts = [](int) { return QStringLiteral("Best %d <n> %s"); };
    // %d takes the number, %s stays as text, and the caption's markup is escaped.
    EXPECT_EQ(item.HeaderCellN(texts, 3), R"(<td class="tableheader">Best 3 &lt;n&gt; %s</td>)");
}

TEST(Report_ConfigItemTest, EditorTextsByValue) {
    // Align 9 lies beyond the known alignments, so AlignText gives an empty string.
    TReport_ConfigItem item = Item(2, 50, 9);
    // Width text depends on the mode: a percent sign for 2, caption 4809 as the unit for 1, and -
    // for 0.
    EXPECT_EQ(item.WidthText(Captions), "50 %");
    EXPECT_EQ(item.ModeText(Captions), "C4810");
    EXPECT_EQ(item.AlignText(Captions), "");
    item.Mode = 1;
    EXPECT_EQ(item.WidthText(Captions), "50 C4809");
    item.Mode = 0;
    EXPECT_EQ(item.WidthText(Captions), "-");
    item.Enabled = false;
    // A hidden column shows caption 105.
    EXPECT_EQ(item.EnabledText(Captions), "C105");
}

class Report_ConfigManagerTest : public ::testing::Test {
protected:
    TTempProgramFolder folder{false};
};

TEST_F(Report_ConfigManagerTest, ShippedHeatTemplateHoldsEveryColumnTheHeatReportNeeds) {
    TReport_ConfigManager manager;
    manager.LoadAll();
    // Template key 1 of the Reports kind is the heat template, and FindItem must find every listed
    // column name in it.
    const TReport_Configuration* heat = manager.Find(TReport_ConfigManager::kReports, 1);
    ASSERT_NE(heat, nullptr);
    for (const char* name : {"Pos", "Nr", "Name", "Liz", "LizAddOn", "LizCountryCode", "LizLicenser", "Rnd",
                             "Absolutzeit", "Bestzeit", "Bestzeit [N]", "Mediumzeit", "Korrektur"})
        EXPECT_NE(heat->FindItem(name), nullptr) << name;
    for (int key : {2, 3, 4})
        EXPECT_NE(manager.Find(TReport_ConfigManager::kReports, key), nullptr) << key;
}

TEST_F(Report_ConfigManagerTest, FolderLoadsOnlyIniFilesInNameOrderAndFirstKeyWins) {
    const QString dir = folder.File("Config/Template/Rules");
    // The files are written b before a, plus two names without the .ini ending, so the load order
    // can only come from sorting names and filtering by extension.
    WriteFile(dir + "/b.ini", "[Template]\r\nName=B\r\nTemplateKey=5\r\n");
    WriteFile(dir + "/a.ini", "[Template]\r\nName=A\r\nTemplateKey=5\r\n");
    WriteFile(dir + "/c.ini.bak", "[Template]\r\nName=Backup\r\nTemplateKey=5\r\n");
    WriteFile(dir + "/readme.txt", "[Template]\r\nName=Text\r\n");
    TReport_ConfigManager manager;
    manager.LoadAll();
    QList<TReport_Configuration*> rules;
    manager.ListByKind(TReport_ConfigManager::kRules, rules);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0]->Name, "A");
    EXPECT_EQ(rules[1]->Name, "B");
    // Both files use key 5, and Find returns the first one loaded, A.
    EXPECT_EQ(manager.Find(TReport_ConfigManager::kRules, 5)->Name, "A");
    // Keys are looked up per kind, and Groups has no key 5.
    EXPECT_EQ(manager.Find(TReport_ConfigManager::kGroups, 5), nullptr);
}

TEST_F(Report_ConfigManagerTest, OutOfRangeValueIsSkippedAndTheRestLoads) {
    const QString dir = folder.File("Config/Template/Groups");
    WriteFile(dir + "/1.ini", "[Template]\r\nName=Bad\r\nFieldCount=2\r\n"
                              "[Field1]\r\nName=X\r\nMode=300\r\nWidth=-4\r\nAlign=2\r\nEnabled=1\r\n"
                              "[Field2]\r\nName=Y\r\nWidth=70000\r\nPos=3\r\n");
    WriteFile(dir + "/2.ini", "[Template]\r\nName=Next\r\nTemplateKey=9\r\n");
    TReport_ConfigManager manager;
    manager.LoadAll();
    // The file has no TemplateKey, so it loads under key 0.
    const TReport_Configuration* bad = manager.Find(TReport_ConfigManager::kGroups, 0);
    ASSERT_NE(bad, nullptr);
    ASSERT_EQ(bad->Count(), 2);
    // Mode 300, Width -4 and Width 70000 fall outside their fields' ranges and are reset to 0,
    // while the other keys of the same section still load.
    EXPECT_EQ(bad->GetItem(0)->Mode, 0);
    EXPECT_EQ(bad->GetItem(0)->Width, 0);
    EXPECT_EQ(bad->GetItem(0)->Align, 2);
    EXPECT_TRUE(bad->GetItem(0)->Enabled);
    EXPECT_EQ(bad->GetItem(1)->Width, 0);
    EXPECT_EQ(bad->GetItem(1)->Pos, 3);
    EXPECT_FALSE(bad->GetItem(1)->Enabled); // a section without Enabled hides the column
    // A bad value doesn't stop the next file from loading.
    EXPECT_NE(manager.Find(TReport_ConfigManager::kGroups, 9), nullptr);
}

TEST_F(Report_ConfigManagerTest, SaveWritesInPlaceAndKeepsOtherSectionsAndKeys) {
    const QString file = folder.File("Config/Template/Participants/p.ini");
    WriteFile(file, "[Template]\r\nName=P\r\nFieldCount=2\r\nTemplateKey=4\r\nComment=keep\r\n"
                    "[Field1]\r\nName=A\r\nWidth=10\r\nEnabled=1\r\n"
                    "[Field2]\r\nName=B\r\nEnabled=1\r\n"
                    "[Field3]\r\nName=C\r\nEnabled=1\r\n");
    // Field3 lies beyond FieldCount 2 and is not loaded, yet the save must keep it in the file.
    TReport_Configuration t;
    t.LoadFromFile(file);
    ASSERT_EQ(t.Count(), 2);
    t.GetItem(0)->Width = 25;
    t.GetItem(0)->Mode = 2;
    t.GetItem(1)->Enabled = false;
    t.TemplateKey = 99; // not written: the file keeps its key
    // Saving rewrites only the keys the template owns, so Comment, TemplateKey and Field3 survive.
    ASSERT_TRUE(t.SaveToFile());

    const TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Template", "Comment", ""), "keep");
    EXPECT_EQ(ini.ReadInteger("Template", "TemplateKey", 0), 4);
    EXPECT_EQ(ini.ReadString("Field3", "Name", ""), "C");
    TReport_Configuration again;
    again.LoadFromFile(file);
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.GetItem(0)->Width, 25);
    EXPECT_EQ(again.GetItem(0)->Mode, 2);
    EXPECT_FALSE(again.GetItem(1)->Enabled);

    t.GetItem(0)->Width = 1;
    // Reload reads the file again, dropping the unsaved width of 1.
    t.Reload();
    EXPECT_EQ(t.GetItem(0)->Width, 25);
    EXPECT_EQ(t.FindItem("b"), nullptr); // names match with case
    EXPECT_EQ(t.FindItem("B"), t.GetItem(1));
}

TEST_F(Report_ConfigManagerTest, OnlyExistingFieldSectionsCountAndEveryCorrectionIsInTheMainLog) {
    struct Case {
        const char* FieldCount;
        const char* Sections; // the [FieldN] sections the file holds
        QStringList Names;    // the columns that load, in order
        bool Logged;
    };
    // A FieldCount larger than the sections present is cut to those sections, and a negative count
    // loads nothing. Section names match regardless of case, [Field9] beyond a count of 4 is
    // skipped, and only a count that matches the sections goes unlogged.
    const Case cases[] = {
        {"2000000000", "[Field1]\r\nName=A\r\n[Field2]\r\nName=B\r\n", {"A", "B"}, true},
        {"2147483647", "", {}, true},
        {"4", "[Field2]\r\nName=B\r\n[field1]\r\nName=A\r\n[Field9]\r\nName=X\r\n", {"A", "B"}, true},
        {"-5", "[Field1]\r\nName=A\r\n", {}, true},
        {"2", "[Field1]\r\nName=A\r\n[Field2]\r\nName=B\r\n", {"A", "B"}, false},
    };
    TCore core;
    core.SetLogManager(std::make_unique<TCore_LogManager>());
    const QString mainLog = folder.File("Logfile/LogFile.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FieldCount);
        const QString file = folder.File(QString("Config/Template/Groups/f%1.ini").arg(c.FieldCount));
        WriteFile(file, QByteArray("[Template]\r\nName=F\r\nFieldCount=") + c.FieldCount + "\r\n" + c.Sections);
        // The log grows across cases, so only bytes written after this point are checked.
        const qsizetype logBefore = ReadAll(mainLog).size();
        QElapsedTimer watch;
        watch.start();
        TReport_Configuration t;
        t.LoadFromFile(file);
        // A count near the integer maximum must not make loading walk every number, so the load
        // has to finish within a second.
        EXPECT_LT(watch.elapsed(), 1000);
        QStringList names;
        for (int i = 0; i < t.Count(); ++i)
            names << t.GetItem(i)->Name;
        EXPECT_EQ(names, c.Names);
        // FieldCount is set to the number of columns actually loaded.
        EXPECT_EQ(t.FieldCount, c.Names.size());
        const QByteArray logged = ReadAll(mainLog).mid(logBefore);
        EXPECT_EQ(logged.contains(QByteArray("FieldCount=") + c.FieldCount), c.Logged) << logged.toStdString();
    }
}

TEST_F(Report_ConfigManagerTest, RangeWarningsOfTemplatesAndFootersReachTheMainLog) {
    TCore core;
    core.SetLogManager(std::make_unique<TCore_LogManager>());
    WriteFile(folder.File("Config/Template/Groups/w.ini"),
              "[Template]\r\nName=W\r\nFieldCount=1\r\n[Field1]\r\nName=X\r\nMode=300\r\n");
    WriteFile(folder.File("Config/Report/Footer.ini"), "[1]\r\nFieldName=A\r\nFieldWidth=70000\r\n");
    TReport_Configuration t;
    t.LoadFromFile(folder.File("Config/Template/Groups/w.ini"));
    TReport_FooterManager footers;
    footers.Load();
    const QByteArray log = ReadAll(folder.File("Logfile/LogFile.txt"));
    // Both the template loader and the footer loader report range corrections with the [E] Report:
    // prefix, naming the section, key, value and allowed range.
    EXPECT_TRUE(log.contains("[E] Report: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("[Field1] Mode=300 is out of range 0 to 255")) << log.toStdString();
    EXPECT_TRUE(log.contains("[1] FieldWidth=70000 is out of range 0 to 65535")) << log.toStdString();
}
