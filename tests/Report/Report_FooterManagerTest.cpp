/*
 * Checks footer fields and the manager that keeps them in Config/Report/Footer.ini. ValueText
 * fills a field's name with its value and the clock time passed in, and CellHtml wraps that text,
 * trimmed and escaped, in a table cell sized and aligned by the field. The manager tests run in a
 * temporary program folder with a fake clock, go through Load, Add, Save and Reload, and check
 * keys, order, deletion and how out-of-range or nameless sections are read.
 */
#include "Report_FooterManager.h"
#include "Platform_FakeClock.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Every ValueText and CellHtml call gets this instant, so [TIME] expands to 14:25:30 and [DATE] to
// 07:03:2026 in the expected texts.
const QDateTime kNow(QDate(2026, 3, 7), QTime(14, 25, 30));

// The defaults give alignment mode 0, which writes no align attribute, and a width of 30.
TReport_Footer Field(const QString& name, const QString& value, quint8 align = 0, quint16 width = 30) {
    TReport_Footer f;
    f.FieldName = name;
    f.FieldValue = value;
    f.AlignMode = align;
    f.FieldWidth = width;
    return f;
}
} // namespace

TEST(Report_FooterTest, ValueTextForms) {
    struct Case {
        const char* name;
        const char* value;
        const char* text;
    };
    // A %d reads the value as a number, so the non-numeric x gives 0. A name without a format gets
    // the value after a space, so two empty strings give one space and a placeholder with an empty
    // value leaves a trailing one.
    const Case cases[] = {
        {"Heat %d", "7", "Heat 7"},
        {"Heat %d", "x", "Heat 0"},
        {"Organiser: %s", "RC Club", "Organiser: RC Club"},
        {"Organiser", "RC Club", "Organiser RC Club"},
        {"", "", " "},
        {"Printed at [TIME]", "", "Printed at 14:25:30 "},
        {"Date [DATE]", "x", "Date 07:03:2026 x"},
        {"At [DATETIME]", "", "At 14:25:30 07:03:2026 "},
        // user-typed formats never crash and never read a missing argument
        {"50% of %s", "all", "50% of all"},
        {"%s %s %d", "a", "a %s %d"},
        {"%d%%", "12", "12%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Field(c.name, c.value).ValueText(kNow), QString::fromUtf8(c.text)) << c.name;
}

TEST(Report_FooterTest, CellByAlignmentTrimmedAndEscaped) {
    struct Case {
        TReport_Footer field;
        const char* cell;
    };
    // Mode 1 adds center and mode 2 right alignment, while mode 3 yields no cell at all. The
    // trailing space of the [TIME] text is trimmed, an empty field becomes two non-breaking
    // spaces, and markup in the name is escaped.
    const Case cases[] = {
        {Field("Organiser", "RC Club", 0, 30), R"(<td class="footer" width="30%">Organiser RC Club</td>)"},
        {Field("Printed at [TIME]", "", 1, 40),
         R"(<td class="footer" width="40%" align="center">Printed at 14:25:30</td>)"},
        {Field("", "", 2, 20), R"(<td class="footer" width="20%" align="right">&nbsp;&nbsp;</td>)"},
        {Field("<b>Club</b> & Co", "", 0, 10),
         R"(<td class="footer" width="10%">&lt;b&gt;Club&lt;/b&gt; &amp; Co</td>)"},
        {Field("x", "", 3, 10), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.field.CellHtml(kNow), QString::fromUtf8(c.cell));
    // WidthText puts a space before the percent sign, unlike the width attribute.
    EXPECT_EQ(Field("x", "", 0, 30).WidthText(), "30 %");
}

class Report_FooterManagerTest : public ::testing::Test {
protected:
    TTempProgramFolder folder{false};
    TFakeClock clock;
    // Members are initialised in declaration order, so the clock exists before TClockScope takes
    // it.
    TClockScope scope{clock};
};

TEST_F(Report_FooterManagerTest, RoundTripKeepsFieldsOrderAndForeignKeys) {
    QFile::remove(folder.File("Config/Report/Footer.ini"));
    {
        TReport_FooterManager m;
        m.Load();
        EXPECT_EQ(m.Count(), 0);
        TReport_Footer* a = m.Add();
        *a = Field("Organiser", "RC Club", 0, 30);
        a->FieldPos = 1;
        TReport_Footer* b = m.Add();
        *b = Field("Printed [DATE]", "", 2, 70);
        b->FieldPos = 2;
        // Keys are given on Save, and two fields saved within one millisecond must still differ.
        ASSERT_TRUE(m.Save()); // both saved within one millisecond
        EXPECT_FALSE(a->Key.isEmpty());
        EXPECT_NE(a->Key, b->Key);
    }
    {
        TIniFile ini(folder.File("Config/Report/Footer.ini"));
        // Writes a key the manager does not read into the first section before the second Load.
        ini.WriteString(ini.ReadSections().first(), "Extra", "stays");
        ASSERT_TRUE(ini.UpdateFile());
    }
    TReport_FooterManager m;
    m.Load();
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.Item(0)->FieldName, "Organiser");
    EXPECT_EQ(m.Item(0)->FieldValue, "RC Club");
    EXPECT_EQ(m.Item(0)->FieldWidth, 30);
    EXPECT_EQ(m.Item(1)->FieldName, "Printed [DATE]");
    EXPECT_EQ(m.Item(1)->AlignMode, 2);
    EXPECT_EQ(m.Item(1)->FieldPos, 2);
    m.Item(0)->FieldValue = "Other Club";
    ASSERT_TRUE(m.Save());
    const TIniFile ini(folder.File("Config/Report/Footer.ini"));
    EXPECT_EQ(ini.ReadString(m.Item(0)->Key, "FieldValue", ""), "Other Club");
    // Saving again rewrites the section under the same key and adds none, leaving two sections
    // with item 0's first.
    EXPECT_EQ(ini.ReadSections().size(), 2);
    EXPECT_EQ(ini.ReadSections().first(), m.Item(0)->Key);
}

TEST_F(Report_FooterManagerTest, DeletedFieldsLeaveFileAndListOnSave) {
    TReport_FooterManager m;
    m.Load();
    const int shipped = m.Count();
    ASSERT_GE(shipped, 1);
    const QString key = m.Item(0)->Key;
    m.Item(0)->Deleted = true;
    TReport_Footer* fresh = m.Add();
    fresh->Deleted = true; // never saved
    // Deleted items still count in Count but not in VisibleCount, so visible item 0 is item 1.
    EXPECT_EQ(m.VisibleCount(), shipped - 1);
    EXPECT_EQ(m.VisibleItem(0), m.Item(1));
    ASSERT_TRUE(m.Save());
    // Save drops deleted items from the list and their sections from the file, and Reload reads
    // the same count back.
    EXPECT_EQ(m.Count(), shipped - 1);
    EXPECT_FALSE(TIniFile(m.FileName()).SectionExists(key));
    m.Reload();
    EXPECT_EQ(m.Count(), shipped - 1);
}

TEST_F(Report_FooterManagerTest, OutOfRangeValuesAreSkippedAndTheRestLoads) {
    QFile f(folder.File("Config/Report/Footer.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Width 70000 does not fit the quint16 field and falls back to 1, and AlignMode -1 falls back
    // to 0. A section with only a name still loads.
    f.write("[1]\r\nFieldName=A\r\nFieldWidth=70000\r\nAlignMode=2\r\n"
            "[2]\r\nFieldName=B\r\nFieldWidth=20\r\nAlignMode=-1\r\n"
            "[3]\r\nFieldName=C\r\n");
    f.close();
    TReport_FooterManager m;
    m.Load();
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.Item(0)->FieldWidth, 1);
    EXPECT_EQ(m.Item(0)->AlignMode, 2);
    EXPECT_EQ(m.Item(1)->FieldWidth, 20);
    EXPECT_EQ(m.Item(1)->AlignMode, 0);
    EXPECT_EQ(m.Item(2)->FieldWidth, 1); // missing width defaults to 1
}

TEST_F(Report_FooterManagerTest, SectionWithoutNameIsNoFieldAndSavingAddsNone) {
    const QString path = folder.File("Config/Report/Footer.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A section with an empty name yields no field, and Save must not write one back.
    f.write("[]\r\nFieldName=Nameless\r\n[7]\r\nFieldName=Kept\r\n");
    f.close();
    TReport_FooterManager m;
    m.Load();
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(m.Item(0)->FieldName, "Kept");
    ASSERT_TRUE(m.Save());
    TReport_FooterManager again;
    again.Load();
    EXPECT_EQ(again.Count(), 1);
}
