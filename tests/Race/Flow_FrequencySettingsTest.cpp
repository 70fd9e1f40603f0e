// The frequency dialog's value rules.
#include "Flow_FrequencySettings.h"

#include "KVX_Group.h"
#include "KVX_UserAdds.h"
#include "RaceFixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

// Frequencies are held in kHz and shown as megahertz with three decimals and at least two integer
// digits, e.g. 9999 kHz gives "09.999" and 123456 gives "123.456".
TEST(Flow_FrequencySettingsTest, TextsAreShownAndReadAsMegahertzWithDecimalFractions) {
    struct ShowCase {
        quint32 Khz;
        const char* Text;
    };
    const ShowCase shown[] = {{27145, "27.145"}, {40665, "40.665"},   {10000, "10.000"}, {9999, "09.999"},
                              {2400, "02.400"},  {123456, "123.456"}, {0, "00.000"}};
    for (const ShowCase& c : shown)
        EXPECT_EQ(TFlow_FrequencySettings::FrequencyText(c.Khz), c.Text) << c.Khz;

    struct TypedCase {
        const char* Typed;
        const char* Normalized;
        quint32 Khz;
    };
    // Normalizing pads the fraction to three digits ("27.05" to "27.050", then 27050 kHz) and cuts
    // it after three ("27.1456" to "27.145"); text without digits, or empty text, becomes
    // "00.000", i.e. 0.
    const TypedCase typed[] = {
        {"27.1", "27.100", 27100}, {"27.145", "27.145", 27145}, {"27.05", "27.050", 27050},
        {"27", "27.000", 27000},   {"27.", "27.000", 27000},    {".5", "00.500", 500},
        {"ab.cd", "00.000", 0},    {"", "00.000", 0},           {"27.1456", "27.145", 27145},
    };
    for (const TypedCase& c : typed) {
        const QString normalized = TFlow_FrequencySettings::NormalizeFrequencyText(c.Typed);
        EXPECT_EQ(normalized, c.Normalized) << c.Typed;
        // ParseFrequency is given the normalized text, not the typed text.
        EXPECT_EQ(TFlow_FrequencySettings::ParseFrequency(normalized), c.Khz) << c.Typed;
    }
}

TEST(Flow_FrequencySettingsTest, OkKeepsFieldsTheUserDidNotEdit) {
    TRaceFixture fx({"1001"});
    TKVX_UserAdds* entry = fx.Member("1001");
    // The values are in kHz; ActiveFrequency counts from 1, so 3 checks rbActive[2], and choosing
    // rbActive[1] stores 2.
    entry->Frequencies = {1234, 27145, 40665, 0};
    entry->ActiveFrequency = 3;
    TFlow_FrequencySettings dialog(nullptr);
    dialog.Prepare(TRace_EntryRef(fx.Group(), entry));
    TGUI_FrequencySettingsDlg* form = dialog.Form();
    EXPECT_EQ(form->edtFrequencies[0]->text(), "01.234");
    EXPECT_TRUE(form->rbActive[2]->isChecked());

    // The user types into the second field only.
    form->edtFrequencies[1]->clear();
    QTest::keyClicks(form->edtFrequencies[1], "27.1");
    // Validation rewrites the field with its normalized text, "27.1" becoming "27.100".
    dialog.ValidateFrequency(1);
    EXPECT_EQ(form->edtFrequencies[1]->text(), "27.100");
    form->rbActive[1]->setChecked(true);
    ASSERT_TRUE(dialog.OkClick());

    // The fields that were not edited keep their stored values, including the 0 in the fourth.
    EXPECT_EQ(entry->Frequencies[0], 1234u);
    EXPECT_EQ(entry->Frequencies[1], 27100u);
    EXPECT_EQ(entry->Frequencies[2], 40665u);
    EXPECT_EQ(entry->Frequencies[3], 0u);
    EXPECT_EQ(entry->ActiveFrequency, 2);
    EXPECT_TRUE(dialog.Accepted());
}

TEST(Flow_FrequencySettingsTest, AnEntryFreedMeanwhileIsNotWritten) {
    TRaceFixture fx({"1001"});
    fx.Prepare();
    fx.Start();
    fx.PassAt("5555", 1000); // a provisional driver
    TKVX_UserAdds* provisional = fx.Member("5555");
    ASSERT_NE(provisional, nullptr);
    TFlow_FrequencySettings dialog(nullptr);
    dialog.Prepare(TRace_EntryRef(fx.Group(), provisional));
    // The provisional entry is removed from the group after the dialog was prepared; OkClick then
    // writes nothing and returns false, yet the dialog still counts as done.
    ASSERT_TRUE(fx.Group()->RemoveAutoCreated(provisional));
    EXPECT_FALSE(dialog.OkClick());
    EXPECT_TRUE(dialog.Done());
}
