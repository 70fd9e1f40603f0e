/*
 * Checks TKVX_UserAdds entries and TKVX_UserAddsList. It covers transponder lookup and the active
 * transponder that lookup records, car numbers and pilot ids kept per race kind and final level,
 * and qualifying heats bound to a track. It also covers placeholders, adopted persons, picture
 * settings and the round trip through the user_adds table. TEntries builds a list that does not
 * own its entries and keeps them alive in its own vector. The database tests fill a list with
 * LoadFromDatabase and wrap each loaded entry in a unique_ptr, which frees it at the end of the
 * test.
 */
#include "KVX_UserAdds.h"

#include "Core_RaceResults.h"
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "KVX_Heat.h"
#include "KVX_ReportData.h"
#include "KVX_Track.h"
#include "KVX_User.h"
#include "KVX_UserAddsList.h"
#include "Platform_ProgramFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// One entry's four transponder slots and its temporary transponder, in that order.
struct Slots {
    const char* t1;
    const char* t2;
    const char* t3;
    const char* t4;
    const char* temp;
};

// Entries whose list owns nothing: the fixture frees them.
class TEntries {
public:
    explicit TEntries(std::initializer_list<Slots> rows) {
        for (const Slots& s : rows) {
            auto entry = std::make_unique<TKVX_UserAdds>();
            entry->Transponder1 = s.t1;
            entry->Transponder2 = s.t2;
            entry->Transponder3 = s.t3;
            entry->Transponder4 = s.t4;
            entry->TempTransponder = s.temp;
            // The list gets a raw pointer while FOwned keeps ownership, so entries live exactly as
            // long as the TEntries object.
            List.Add(entry.get());
            FOwned.push_back(std::move(entry));
        }
    }
    TKVX_UserAddsList List;

private:
    std::vector<std::unique_ptr<TKVX_UserAdds>> FOwned;
};

TEST(KVX_UserAddsListTest, FindByTransponderTakesFirstEntryWithAnySlot) {
    struct Case {
        const char* text;
        int index; // -1: none
    };
    const Case cases[] = {
        {"100", 0},   {"300", 1},                  // transponder 2 of entry 1 beats transponder 1 of entry 3
        {"400", 1},                                // temporary transponder
        {"330", 2},                                // transponder 3
        {"440", 2},                                // transponder 4
        {"abc", 4},   {"ABC", 4},    {"00ABC", 4}, // a tag's hexadecimal digits, either case, zeros aside
        {"xyz", 6},   {"XYZ", -1},                 // a text that is no number: exact, case-sensitive
        {"10", -1},   {"", -1},      {" ", -1},    // empty text matches nothing, although entries have empty slots
        {"0100", 0},  {" 100", 0},                 // numbers compare as numbers, leading zeros and blanks aside,
        {"500", 5},   {"000500", 5},               // on either side (entry 5 was typed "0500")
        {"1000", -1}, {"5000", -1},                // but a zero at the end is a digit
    };
    for (const Case& c : cases) {
        // A fresh list per case, because each successful find marks the found entry's active
        // transponder, and the loop below checks that no other entry has one.
        TEntries entries({{"100", "", "", "", ""},
                          {"200", "300", "", "", "400"},
                          {"", "", "330", "440", ""},
                          {"300", "", "", "", ""},
                          {"abc", "", "", "", ""},
                          {"0500", "", "", "", ""},
                          {"xyz", "", "", "", ""}});
        // The search goes entry by entry, checking every slot of an entry, so "300" hits entry 1's
        // second slot before entry 3's first. For the no-match cases, GetItem(-1) must give null
        // to equal the result.
        TKVX_UserAdds* found = entries.List.FindByTransponder(c.text);
        EXPECT_EQ(found, entries.List.GetItem(c.index)) << c.text;
        for (TKVX_UserAdds* entry : entries.List) {
            if (entry == found) {
                // The active transponder is the search text as given, not the stored slot text:
                // "0100" makes entry 0's active transponder "0100", not "100".
                EXPECT_EQ(entry->ActiveTransponder(), QString(c.text));
                EXPECT_TRUE(entry->HasActiveTransponder());
            } else {
                EXPECT_TRUE(entry->ActiveTransponder().isEmpty()) << c.text;
                EXPECT_FALSE(entry->HasActiveTransponder());
            }
        }
    }
}

TEST(KVX_UserAddsListTest, LaterFindReplacesActiveTransponder) {
    TEntries entries({{"1", "2", "", "", "9"}});
    TKVX_UserAdds* entry = entries.List.GetItem(0);
    EXPECT_EQ(entries.List.FindByTransponder("9"), entry);
    EXPECT_EQ(entry->ActiveTransponder(), "9");
    // Each successful find replaces the active transponder, while a failed find, here "7", leaves
    // the last one.
    EXPECT_EQ(entries.List.FindByTransponder("2"), entry);
    EXPECT_EQ(entry->ActiveTransponder(), "2");
    EXPECT_EQ(entries.List.FindByTransponder("7"), nullptr);
    EXPECT_EQ(entry->ActiveTransponder(), "2");
    // An empty text clears the active transponder, and SetActiveTransponder then returns false.
    EXPECT_FALSE(entry->SetActiveTransponder(""));
    EXPECT_FALSE(entry->HasActiveTransponder());
}

TEST(KVX_UserAddsTest, CarNumbersArePerRaceKind) {
    struct Case {
        quint32 value;
        int kind;
        quint32 training, qualy, final;
    };
    const Case cases[] = {
        {5, 3, 0, 5, 0},     {6, 0, 0, 6, 0},                  // kind 0 is the qualifying number
        {7, 2, 7, 0, 0},     {8, 4, 0, 0, 8}, {9, 5, 0, 0, 0}, // another kind changes nothing
        {256, 3, 0, 0, 0},                                     // does not fit 8 bits
        {255, 3, 0, 255, 0},
    };
    for (const Case& c : cases) {
        TKVX_UserAdds entry;
        // Kinds 0 and 3 write the qualifying number, 2 the training one and 4 the final one. A
        // value above 255 is refused, as 256 shows, while 255 is kept.
        entry.SetCarNumberInGroup(c.value, c.kind);
        EXPECT_EQ(entry.CarNumber(2), c.training) << c.value << "/" << c.kind;
        EXPECT_EQ(entry.CarNumber(3), c.qualy);
        EXPECT_EQ(entry.CarNumber(0), c.qualy);
        EXPECT_EQ(entry.CarNumber(4), c.final);
        // Kind 6 has no slot and reads 0.
        EXPECT_EQ(entry.CarNumber(6), 0u);
    }
}

TEST(KVX_UserAddsTest, PilotIdsArePerRaceKindAndFinalLevel) {
    TKVX_UserAdds entry;
    // Unlike car numbers, kind 0 keeps its own pilot id: 10 for kind 0 against 13 for kind 3. Kind
    // 4 keeps one id per final level.
    entry.SetPilotId(10, 0);
    entry.SetPilotId(12, 2);
    entry.SetPilotId(13, 3);
    entry.SetPilotIdAt(41, 1, 4);     // main final
    entry.SetPilotIdAt(44, 4, 4);     // 1/4 final
    entry.SetPilotIdAt(48, 8192, 4);  // 1/8192 final, the last slot
    entry.SetPilotIdAt(99, 16384, 4); // no slot: refused
    entry.SetPilotId(77, 5);          // another kind: nothing

    struct Case {
        quint16 level;
        int kind;
        quint32 forId, atId;
    };
    const Case cases[] = {
        {0, 0, 10, 0}, // PilotIdAt knows no kind 0
        {0, 2, 12, 12},
        {0, 3, 13, 13},
        {1, 4, 41, 41},
        {3, 4, 41, 41}, // a level that is no power of two shares the
                        // main final's slot
        {4, 4, 44, 44},
        {8192, 4, 48, 48},
        {2, 4, 0, 0},
        {16384, 4, 0, 0},
        {0, 5, 0, 0},
    };
    // PilotIdFor and PilotIdAt agree except for kind 0. Level 2 has its own slot, left empty, so
    // it reads 0 rather than the main final's 41.
    for (const Case& c : cases) {
        EXPECT_EQ(entry.PilotIdFor(c.level, c.kind), c.forId) << c.level << "/" << c.kind;
        EXPECT_EQ(entry.PilotIdAt(c.level, c.kind), c.atId) << c.level << "/" << c.kind;
    }
    EXPECT_EQ(entry.PilotId(3), 13u);
}

TEST(KVX_UserAddsTest, HeatsAreNumberedCarryResultsAndSelectByRound) {
    TKVX_Track track;
    TKVX_UserAdds entry;
    entry.SetTrack(&track);
    entry.EnsureQualyHeats(2);
    entry.EnsureQualyHeats(1); // never removes heats
    ASSERT_EQ(entry.QualyHeatCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TKVX_Heat* heat = entry.QualyHeat(i);
        // Heats are numbered from 1, so index i holds number i + 1.
        EXPECT_EQ(heat->Number, i + 1);
        ASSERT_NE(heat->Results(), nullptr);
        EXPECT_EQ(heat->Results()->Track(), &track);
        // New heats have results bound to the entry's track but no heat data yet.
        EXPECT_EQ(heat->HeatData(), nullptr);
    }
    EXPECT_EQ(entry.QualyHeat(2), nullptr);
    EXPECT_EQ(entry.TrainingHeatCount(), 0);

    // SelectQualyHeat takes the 1-based number: 2 selects index 1. Then 3, past the two heats,
    // selects nothing and clears the current results.
    entry.SelectQualyHeat(2);
    EXPECT_EQ(entry.CurrentHeat(), entry.QualyHeat(1));
    EXPECT_EQ(entry.CurrentResults(), entry.QualyHeat(1)->Results());
    entry.SelectQualyHeat(3);
    EXPECT_EQ(entry.CurrentHeat(), nullptr);
    EXPECT_EQ(entry.CurrentResults(), nullptr);

    TKVX_Track other;
    // Changing the track rebinds every existing heat and its results.
    entry.SetTrack(&other);
    EXPECT_EQ(entry.QualyHeat(0)->Track(), &other);
    EXPECT_EQ(entry.QualyHeat(1)->Results()->Track(), &other);
}

TEST(KVX_UserAddsTest, PlaceholderHasNoHeats) {
    // A placeholder ignores requests for heats and heat selection, but still has report data.
    TKVX_UserAdds placeholder(true);
    EXPECT_TRUE(placeholder.IsPlaceholder());
    placeholder.EnsureQualyHeats(3);
    placeholder.EnsureFinalHeats(2);
    placeholder.SelectQualyHeat(1);
    EXPECT_EQ(placeholder.QualyHeatCount(), 0);
    EXPECT_EQ(placeholder.FinalHeatCount(), 0);
    EXPECT_EQ(placeholder.CurrentResults(), nullptr);
    EXPECT_NE(placeholder.ReportData(), nullptr);
}

TEST(KVX_UserAddsTest, AdoptedPersonGoesWithTheEntry) {
    auto entry = std::make_unique<TKVX_UserAdds>();
    auto person = std::make_unique<TKVX_User>();
    person->LastName = "4711";
    TKVX_User* raw = person.get();
    // The entry owns the adopted person and frees it with itself; the test keeps only a raw
    // pointer for comparison.
    entry->AdoptUser(std::move(person));
    EXPECT_EQ(entry->User(), raw);
    entry->EnsureQualyHeats(1);
    entry.reset(); // the leak checker sees the person freed
}

TEST(KVX_UserAddsTest, PictureTypeAndFile) {
    // PicturePath is built on this temporary program folder, under its Images subfolder.
    TTempProgramFolder folder(false);
    struct Case {
        const char* text;
        quint8 type;
        const char* written;
    };
    // Type text is matched ignoring case: JPG gives 1, GIF 2, and BMP or any unknown text gives 0,
    // written back as BMP.
    const Case cases[] = {{"jpg", 1, "JPG"}, {"GIF", 2, "GIF"}, {"Bmp", 0, "BMP"}, {"XYZ", 0, "BMP"}};
    TKVX_UserAdds entry;
    entry.SetPictureType("GIF");
    for (const Case& c : cases) {
        entry.SetPictureType(c.text);
        EXPECT_EQ(entry.PictureType(), c.type) << c.text;
        EXPECT_EQ(entry.PictureTypeText(), QString(c.written));
    }
    // Only the file name is kept from a full path, and PicturePath joins it to the program
    // folder's Images subfolder.
    entry.SetPictureFile("C:\\Pictures\\driver.jpg");
    EXPECT_EQ(entry.PictureFile(), "driver.jpg");
    EXPECT_EQ(entry.PicturePath(), folder.Path() + "Images/driver.jpg");
    entry.SetPictureType("GIF");
    entry.Clear();
    EXPECT_EQ(entry.PictureType(), 2); // Clear keeps type and path
    EXPECT_EQ(entry.PicturePath(), folder.Path() + "Images/driver.jpg");
    EXPECT_TRUE(entry.PictureFile().isEmpty());
}

// Distinct values for every stored field, including a negative Skill and four different
// frequencies, so the round trip can tell the columns apart.
void Fill(TKVX_UserAdds& e) {
    e.UserKey = 3;
    e.MechanicKey = 4;
    e.SectionKey = 1;
    e.Licensed = true;
    e.LicenceCode = "L-1";
    e.LicenceAddOn = "add";
    e.LicenceCountryCode = "DE";
    e.Licenser = "DMC";
    e.ParticipantNumber = 17;
    e.Frequencies = {27045, 27055, 40665, 2400};
    e.ActiveFrequency = 3;
    e.Transponder1 = "1234567";
    e.Transponder2 = "2";
    e.Transponder3 = "3";
    e.Transponder4 = "4";
    e.TempTransponder = "5";
    e.Model = "Model";
    e.Engine = "Engine";
    e.Body = "Body";
    e.Tyres = "Tyres";
    e.Radio = "Radio";
    e.Battery = "Battery";
    e.Sponsor = "Sponsor";
    e.PersonalGoal1 = "Goal 1";
    e.PersonalGoal2 = "Goal 2";
    e.Skill = -2;
    e.SetPictureFile("car.gif");
    e.SetPictureType("gif");
    e.Locked = true;
}

TEST(KVX_UserAddsTest, InsertUpdateAndLoadRoundTrip) {
    TDatabaseFixture db;
    ASSERT_TRUE(db.Connected());
    TKVX_UserAdds stored;
    Fill(stored);
    const quint32 key = stored.Insert();
    ASSERT_GT(key, 0u);
    stored.Key = 0; // Update finds the row by its stamp
    stored.Model = "Other model";
    EXPECT_TRUE(stored.Update());
    // The key of the row found by stamp is written back into Key.
    EXPECT_EQ(stored.Key, key);

    TKVX_UserAddsList list;
    std::vector<TKVX_UserAdds*> bound;
    // The callback runs once per loaded entry, and the collected pointers are compared with the
    // single loaded entry below.
    ASSERT_TRUE(list.LoadFromDatabase([&](TKVX_UserAdds* e) { bound.push_back(e); }));
    ASSERT_EQ(list.Count(), 1);
    std::unique_ptr<TKVX_UserAdds> loaded(list.GetItem(0));
    EXPECT_EQ(bound, std::vector<TKVX_UserAdds*>{loaded.get()});
    EXPECT_FALSE(loaded->IsPlaceholder());
    EXPECT_EQ(loaded->Key, key);
    EXPECT_EQ(loaded->UserKey, 3u);
    EXPECT_EQ(loaded->MechanicKey, 4u);
    EXPECT_EQ(loaded->SectionKey, 1u);
    EXPECT_TRUE(loaded->Licensed);
    EXPECT_EQ(loaded->LicenceCode, "L-1");
    EXPECT_EQ(loaded->LicenceAddOn, "add");
    EXPECT_EQ(loaded->LicenceCountryCode, "DE");
    EXPECT_EQ(loaded->Licenser, "DMC");
    EXPECT_EQ(loaded->ParticipantNumber, 17u);
    EXPECT_EQ(loaded->Frequencies, (std::array<quint32, 4>{27045, 27055, 40665, 2400}));
    EXPECT_EQ(loaded->ActiveFrequency, 3);
    EXPECT_EQ(loaded->Transponder1, "1234567");
    EXPECT_EQ(loaded->Transponder2, "2");
    EXPECT_EQ(loaded->Transponder3, "3");
    EXPECT_EQ(loaded->Transponder4, "4");
    EXPECT_EQ(loaded->TempTransponder, "5");
    EXPECT_EQ(loaded->Model, "Other model");
    EXPECT_EQ(loaded->Engine, "Engine");
    EXPECT_EQ(loaded->Body, "Body");
    EXPECT_EQ(loaded->Tyres, "Tyres");
    EXPECT_EQ(loaded->Radio, "Radio");
    EXPECT_EQ(loaded->Battery, "Battery");
    EXPECT_EQ(loaded->Sponsor, "Sponsor");
    EXPECT_EQ(loaded->PersonalGoal1, "Goal 1");
    EXPECT_EQ(loaded->PersonalGoal2, "Goal 2");
    EXPECT_EQ(loaded->Skill, -2);
    EXPECT_EQ(loaded->PictureFile(), "car.gif");
    EXPECT_EQ(loaded->PictureType(), 2);
    EXPECT_TRUE(loaded->Locked);
    // Loading creates no qualifying heats and no car number for the entry.
    EXPECT_EQ(loaded->QualyHeatCount(), 0);
    EXPECT_EQ(loaded->CarNumber(3), 0u);

    EXPECT_TRUE(loaded->Delete());
    EXPECT_EQ(db.RowCount("user_adds"), 0);
}

TEST(KVX_UserAddsTest, LoadSkipsValuesOutOfRangeAndKeepsTheRest) {
    TDatabaseFixture db;
    // The first row carries a negative user id, a frequency index of 300 and an unknown picture
    // type. The second row is valid, showing that bad values neither drop their own row nor affect
    // the next one.
    db.Client().ExecSql("INSERT INTO user_adds (user_id, section_id, active_frequency, picture_type, "
                        "transponder_id1) VALUES (?, ?, ?, ?, ?)",
                        {-5, 1, 300, "XYZ", "A"});
    db.Client().ExecSql("INSERT INTO user_adds (user_id, section_id, transponder_id1) VALUES (?, ?, ?)", {8, 1, "B"});
    TKVX_UserAddsList list;
    ASSERT_TRUE(list.LoadFromDatabase());
    ASSERT_EQ(list.Count(), 2);
    std::unique_ptr<TKVX_UserAdds> first(list.GetItem(0));
    std::unique_ptr<TKVX_UserAdds> second(list.GetItem(1));
    EXPECT_EQ(first->UserKey, 0u);              // negative: skipped
    EXPECT_EQ(first->ActiveFrequency, 1);       // above 255: skipped
    EXPECT_EQ(first->PictureTypeText(), "BMP"); // unknown type keeps the default
    EXPECT_EQ(first->SectionKey, 1u);
    EXPECT_EQ(first->Transponder1, "A");
    EXPECT_EQ(second->UserKey, 8u);
    EXPECT_EQ(second->Transponder1, "B");
}

// A row whose key does not fit could never be updated: it is skipped and logged like a person's.
TEST(KVX_UserAddsTest, LoadSkipsARowWhoseKeyIsOutOfRange) {
    TDatabaseFixture db;
    // 5000000000 exceeds the quint32 range and -3 is negative, so neither key fits in Key.
    for (const qint64 key : {qint64(5000000000), qint64(-3)})
        ASSERT_TRUE(
            db.Client().ExecSql("INSERT INTO user_adds (key, user_id, transponder_id1) VALUES (?, 1, 'X')", {key}));
    ASSERT_TRUE(db.Client().ExecSql("INSERT INTO user_adds (key, user_id, transponder_id1) VALUES (7, 2, 'B')"));
    TKVX_UserAddsList list;
    ASSERT_TRUE(list.LoadFromDatabase());
    // Only the row with key 7 is kept: an out-of-range key drops the whole row, whereas
    // out-of-range values in other columns are only skipped.
    ASSERT_EQ(list.Count(), 1);
    std::unique_ptr<TKVX_UserAdds> kept(list.GetItem(0));
    EXPECT_EQ(kept->Key, 7u);
    EXPECT_EQ(kept->Transponder1, "B");
}

} // namespace
