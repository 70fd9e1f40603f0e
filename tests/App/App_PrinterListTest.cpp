/*
 * Tests for TApp_PrinterList, whose entries are sections of Config/Printer/Printers.ini with the
 * keys Enabled, PrinterName, Copies and UseDefault. SetInstalledPrinters swaps in a function that
 * lists the installed printers. Loading drops stored printers that the function does not list and
 * rewrites the file; with no function set, nothing is pruned. TearDown clears the function so one
 * test's list does not leak into the next. AddPrinter and RemoveByName write and erase sections at
 * once.
 */
#include "App_PrinterList.h"

#include "Platform_IniFile.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TPrinterListFixture : ::testing::Test {
    TTempProgramFolder folder{false};

    void SetUp() override { QDir(folder.File("Config/Printer")).removeRecursively(); }
    void TearDown() override { TApp_PrinterList::SetInstalledPrinters(nullptr); }

    QString IniFile() const { return folder.File("Config/Printer/Printers.ini"); }
    // Writes one printer section with the four keys a printer entry is read from, then saves the
    // file right away.
    void Store(const QString& section, const QString& name, int copies = 1) {
        TIniFile ini(IniFile());
        ini.WriteBool(section, "Enabled", true);
        ini.WriteString(section, "PrinterName", name);
        ini.WriteInteger(section, "Copies", copies);
        ini.WriteBool(section, "UseDefault", false);
        ASSERT_TRUE(ini.UpdateFile());
    }
};

} // namespace

TEST_F(TPrinterListFixture, PrintersNoLongerInstalledDisappearFromListAndFile) {
    Store("1", "HP LaserJet", 2);
    Store("2", "Old Printer");
    Store("3", "pdf");
    // Installed names are matched against stored ones ignoring case: stored "pdf" survives against
    // "PDF" and keeps its stored spelling. "Old Printer" is removed from both the list and the
    // file, along with its section "2".
    TApp_PrinterList::SetInstalledPrinters([] { return QStringList{"HP LaserJet", "PDF"}; });

    TApp_PrinterList list;
    list.LoadFromIniFile();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->PrinterName, "HP LaserJet");
    EXPECT_EQ(list.Items(0)->Copies, 2);
    EXPECT_FALSE(list.Items(0)->UseDefault);
    EXPECT_EQ(list.Items(1)->PrinterName, "pdf");
    EXPECT_EQ(TIniFile(IniFile()).ReadSections(), QStringList({"1", "3"}));
}

TEST_F(TPrinterListFixture, WithoutAPrintSystemNothingIsPruned) {
    Store("1", "Old Printer");
    TApp_PrinterList list;
    list.LoadFromIniFile();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(TIniFile(IniFile()).SectionExists("1"));
}

// FindByName finds a listed name contained anywhere in the given text, with case respected. A
// server path prefix or a port suffix still matches, while the lower-case spelling, an unlisted
// name and empty text find nothing.
TEST_F(TPrinterListFixture, FindByNameFindsANameInsideALongerText) {
    TApp_PrinterList list;
    list.AddPrinter("HP LaserJet");
    list.AddPrinter("Canon");
    struct Case {
        const char* text;
        const char* found; // nullptr: none
    };
    const Case cases[] = {
        {"HP LaserJet", "HP LaserJet"},
        {"\\\\server\\HP LaserJet", "HP LaserJet"},
        {"HP LaserJet on USB001:", "HP LaserJet"},
        {"Canon iP100", "Canon"},
        {"hp laserjet", nullptr},
        {"Epson", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const TApp_Printer* p = list.FindByName(c.text);
        if (c.found) {
            ASSERT_NE(p, nullptr) << c.text;
            EXPECT_EQ(p->PrinterName, c.found) << c.text;
        } else {
            EXPECT_EQ(p, nullptr) << c.text;
        }
    }
}

// Each added printer gets its own section, enabled and set to one copy, with its keys in a fixed
// order. SavePrinter rewrites that one entry, and a reload shows the change.
TEST_F(TPrinterListFixture, AddedPrintersGetTheirOwnSectionsWrittenInOrder) {
    TApp_PrinterList list;
    TApp_Printer* a = list.AddPrinter("HP LaserJet");
    TApp_Printer* b = list.AddPrinter("Canon");
    ASSERT_NE(a->SectionId, b->SectionId);
    EXPECT_TRUE(a->Enabled);
    EXPECT_EQ(a->Copies, 1);
    const TIniFile ini(IniFile());
    EXPECT_EQ(ini.ReadSection(a->SectionId), QStringList({"Enabled", "PrinterName", "Copies", "UseDefault"}));

    a->Copies = 3;
    a->Enabled = false;
    ASSERT_TRUE(list.SavePrinter(*a));
    TApp_PrinterList reloaded;
    reloaded.LoadFromIniFile();
    ASSERT_EQ(reloaded.Count(), 2);
    EXPECT_EQ(reloaded.Items(0)->Copies, 3);
    EXPECT_FALSE(reloaded.Items(0)->Enabled);
}

// RemoveByName and Exists compare the whole name with case respected, so neither the lower-case
// spelling nor the prefix "HP" matches.
TEST_F(TPrinterListFixture, RemoveByNameIsExactAndErasesTheSection) {
    TApp_PrinterList list;
    list.AddPrinter("HP LaserJet");
    TApp_Printer* canon = list.AddPrinter("Canon");
    list.RemoveByName("hp laserjet");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Exists("HP LaserJet"));
    EXPECT_FALSE(list.Exists("HP"));
    list.RemoveByName("HP LaserJet");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(TIniFile(IniFile()).ReadSections(), QStringList({canon->SectionId}));
}
