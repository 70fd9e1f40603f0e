/*
 * Tests the race utility functions. They sum best laps from the results a race fixture records,
 * order laps, and format and parse lap time and frequency texts. Other tests name finals and their
 * letters, search a Qt item model and move its selection, and fill a tree model with a section's
 * participants. The best-lap fixture drives one transponder through fixed passing times and reads
 * its TCore_RaceResults. The other tests work on plain results, models or their own fixture.
 */
#include "Race_Utils.h"

#include "Core_RaceResults.h"
#include "KVX_H_Scheme.h"
#include "KVX_Lap.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "RaceFixture.h"
#include "Race_ParticipantManager.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// Counted laps 20.1, 19.8, 21.0 and 19.9 s, with an uncounted passing of 1.1 s after the third.
class Race_UtilsBestLaps : public ::testing::Test {
protected:
    void SetUp() override {
        FRace.HScheme().RankingModeValue = 0; // the grid then leaves the sort list alone
        // Prepare comes before Start, and passings are only fed after the start.
        FRace.Prepare(600);
        FRace.Start();
        // The passing at 1000 ends an uncounted 1.0 s lap and 63000 an uncounted 1.1 s one. The
        // passing after that is measured from 61900, the last counted passing: 81800 - 61900 gives
        // the 19.9 s lap.
        for (qint64 at : {1000, 21100, 40900, 61900, 63000, 81800})
            FRace.PassAt("1001", at);
        FResults = FRace.Results("1001");
        ASSERT_EQ(FResults->Laps, 4u);
        ASSERT_EQ(FResults->PassingCount(), 6);
    }

    TRaceFixture FRace{QStringList{"1001"}};
    TCore_RaceResults* FResults = nullptr;
};

// Variant 0 takes the n quickest laps anywhere, and variant 1 the quickest run of n consecutive
// laps. For n = 3 those are 20.1 + 19.8 + 21.0 and 19.8 + 21.0 + 19.9, the smaller giving 60.7.
TEST_F(Race_UtilsBestLaps, SumsOnlyCountedLapsThatExist) {
    struct Case {
        int n;
        int variant;
        quint32 sum;
    };
    const Case cases[] = {
        {3, 0, 59800},  // 19.8 + 19.9 + 20.1
        {2, 1, 39900},  // windows 39.9, 40.8, 40.9
        {3, 1, 60700},  // windows 60.9, 60.7
        {0, 0, 19800},  // n below 1 counts as 1
        {0, 1, 19800},  //
        {-4, 1, 19800}, //
        {10, 0, 80800}, // no more than the counted laps
        {4, 1, 80800},  // all counted laps when there are no more than n
        {9, 1, 80800},  //
        {2, 2, 0},      // unknown variant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " variant=" << c.variant);
        EXPECT_EQ(SumBestLaps(FResults, c.n, c.variant), c.sum);
    }
}

// A corrected lap count beyond the counted passings must not widen the windows.
TEST_F(Race_UtilsBestLaps, CorrectedLapCountDoesNotWidenTheWindows) {
    // Ten laps against four counted passings: both sums stay those of the four counted laps.
    FResults->Laps = 10;
    EXPECT_EQ(SumBestLaps(FResults, 2, 1), 39900u);
    EXPECT_EQ(SumBestLaps(FResults, 8, 0), 80800u);
}

// The sums are kept between calls: a lap stored later must show in the next sum.
TEST_F(Race_UtilsBestLaps, SumsFollowTheLapsStoredSince) {
    EXPECT_EQ(SumBestLaps(FResults, 3, 0), 59800u);
    FRace.PassAt("1001", 100800);                   // a lap of 19.0 s
    EXPECT_EQ(SumBestLaps(FResults, 3, 0), 58700u); // 19.0 + 19.8 + 19.9
    EXPECT_EQ(SumBestLaps(FResults, 2, 1), 38900u); // 19.9 + 19.0
    FRace.PassAt("1001", 118000);                   // a lap of 17.2 s
    EXPECT_EQ(SumBestLaps(FResults, 2, 1), 36200u); // 19.0 + 17.2
}

// Counted laps come first in passing order, with the uncounted 1.0 and 1.1 s laps behind them.
// Sorting by time then reorders only the counted part and leaves the uncounted tail as it was.
TEST_F(Race_UtilsBestLaps, SortsKeepTheOrderOfEqualLaps) {
    std::vector<TKVX_Lap*>& laps = FResults->SortList();
    ASSERT_TRUE(SortLapsCountedFirst(laps));
    ASSERT_EQ(laps.size(), 6u);
    std::vector<quint32> times;
    for (const TKVX_Lap* lap : laps)
        times.push_back(lap->LTime);
    EXPECT_EQ(times, (std::vector<quint32>{20100, 19800, 21000, 19900, 1000, 1100}));
    ASSERT_TRUE(SortLapsByTime(laps));
    times.clear();
    for (const TKVX_Lap* lap : laps)
        times.push_back(lap->LTime);
    EXPECT_EQ(times, (std::vector<quint32>{19800, 19900, 20100, 21000, 1000, 1100}));
}

// Both an empty results object and a null pointer sum to zero.
TEST(Race_UtilsTest, NoCountedLapGivesZero) {
    TCore_RaceResults results;
    EXPECT_EQ(SumBestLaps(&results, 3, 0), 0u);
    EXPECT_EQ(SumBestLaps(nullptr, 3, 1), 0u);
}

TEST(Race_UtilsTest, LapTimeTexts) {
    struct NumberCase {
        qint64 number;
        const char* text;
    };
    // Only five-digit millisecond values are shown as seconds and thousandths; 1234 and 123456
    // fall back to "00.000".
    const NumberCase numbers[] = {{12345, "12.345"}, {1234, "00.000"}, {123456, "00.000"}, {98007, "98.007"}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(FormatLapTimeNumber(c.number), c.text) << c.number;

    struct TextCase {
        const char* in;
        const char* out;
    };
    // The part after the dot is read as a count of milliseconds, not as a decimal fraction, so
    // "3.5" becomes 5 ms.
    const TextCase texts[] = {{"12.345", "12.345"}, {"7", "07.000"}, {"3.5", "03.005"}, {"x.y", "00.000"}};
    for (const TextCase& c : texts)
        EXPECT_EQ(FormatLapTimeText(c.in), c.out) << c.in;

    struct ParseCase {
        const char* in;
        quint32 value;
    };
    // Digits are joined around the dots, so "1.2.3" reads as 123. Text that is negative, empty or
    // without digits gives 0.
    const ParseCase parses[] = {{"12.345", 12345}, {"1.2.3", 123}, {"abc", 0}, {"-5", 0}, {"", 0}};
    for (const ParseCase& c : parses)
        EXPECT_EQ(ParseLapTimeText(c.in), c.value) << c.in;
}

TEST(Race_UtilsTest, FinalNamesAndLetters) {
    struct Case {
        quint16 level;
        int sizeIndex;
        const char* stagePrefix; // nullptr: the stage name is "-"
    };
    // A power of two 2^k has size index k + 1, and 0 and 1 both count as the main final. Levels
    // from 16384 up still get an index but no stage name, and a level that is not a power of two
    // such as 3 gets index 1 and the name "-".
    const Case cases[] = {
        {0, 1, ""},           {1, 1, ""},           {2, 2, "1/2 "},  {4, 3, "1/4 "}, {8192, 14, "1/8192 "},
        {16384, 15, nullptr}, {32768, 16, nullptr}, {3, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(FinalSizeIndex(c.level), c.sizeIndex);
        // An empty prefix marks the main final, whose name is its own text rather than a fraction.
        if (c.stagePrefix && *c.stagePrefix) {
            EXPECT_TRUE(FinalStageName(c.level).startsWith(c.stagePrefix));
        } else if (c.stagePrefix) { // the main final: the final's own text
            EXPECT_NE(FinalStageName(c.level), "-");
        } else {
            EXPECT_EQ(FinalStageName(c.level), "-");
        }
    }
    // Indices 0 to 25 map to A to Z; any other gives "-" as text and QChar(0) as a character.
    EXPECT_EQ(FinalLetter(0), "A");
    EXPECT_EQ(FinalLetter(25), "Z");
    EXPECT_EQ(FinalLetter(26), "-");
    EXPECT_EQ(FinalLetter(-1), "-");
    EXPECT_EQ(FinalLetterChar(1), QChar('B'));
    EXPECT_EQ(FinalLetterChar(30), QChar(0));
}

TEST(Race_UtilsTest, GridSearchesStartAfterTheGivenRow) {
    QStandardItemModel model(4, 2);
    const char* names[] = {"Anna", "Bert", "Hanna", "Otto"};
    for (int row = 0; row < 4; ++row) {
        model.setItem(row, 0, new QStandardItem(QString::number(row + 10)));
        model.setItem(row, 1, new QStandardItem(names[row]));
    }
    QItemSelectionModel selection(&model);
    // A start row of -1 searches from the top. "anna" matches "Anna" and, as a part of "Hanna",
    // row 2 as well.
    EXPECT_EQ(GridFindText("anna", &model, &selection, {0, 1}, -1), 0);
    EXPECT_EQ(selection.currentIndex().row(), 0);
    EXPECT_EQ(GridFindText("anna", &model, &selection, {0, 1}, 0), 2);
    EXPECT_EQ(selection.currentIndex().row(), 2);
    // When no later row matches, the result is -1 and the current row stays on the last hit.
    EXPECT_EQ(GridFindText("anna", &model, &selection, {0, 1}, 2), -1);
    EXPECT_EQ(selection.currentIndex().row(), 2);
    EXPECT_EQ(GridFindText("anna", &model, &selection, {0}, -1), -1); // only visible columns
    // The key is compared with column 0, where row 2 holds "12".
    EXPECT_EQ(GridFindKey(12, &model, &selection, -1), 2);
    EXPECT_EQ(GridFindKey(12, &model, &selection, 2), -1);
}

TEST(Race_UtilsTest, GridSearchComparesOnlyTheLettersAToZWithoutCase) {
    QStandardItemModel model(3, 1);
    const char* names[] = {"Adler", "Müller", "ÉCOLE"};
    for (int row = 0; row < 3; ++row)
        model.setItem(row, 0, new QStandardItem(QString::fromUtf8(names[row])));
    QItemSelectionModel selection(&model);
    struct Case {
        const char* Text;
        int Row;
    };
    // Only ASCII letters are folded. "mü" therefore matches "Müller", while "MÜ" fails because Ü
    // and ü stay different characters.
    const Case cases[] = {{"mü", 1}, {"MÜ", -1}, {"Mü", 1}, {"mÜ", -1}, {"école", -1}, {"éCOLE", -1}, {"ÉcOlE", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GridFindText(QString::fromUtf8(c.Text), &model, &selection, {0}, -1), c.Row) << c.Text;
    EXPECT_EQ(UpperCaseAscii(QString::fromUtf8("azäß_z")), QString::fromUtf8("AZäß_Z"));
}

TEST(Race_UtilsTest, FrequencyTextsShowThousandsAndRestOfEveryValue) {
    struct Case {
        quint32 Khz;
        const char* Text;
    };
    // The thousands are padded to two digits and the rest to three, so 2400 shows as "02.400".
    // Parsing the text as a lap time gives the value back.
    const Case cases[] = {{0, "00.000"}, {2400, "02.400"}, {27145, "27.145"}, {999, "00.999"}, {123456, "123.456"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFrequency(c.Khz), c.Text) << c.Khz;
        EXPECT_EQ(ParseLapTimeText(FormatFrequency(c.Khz)), c.Khz) << c.Khz; // stored as shown
    }
}

} // namespace

namespace {

TEST(Race_UtilsTest, SectionTreeListsTheParticipantsByDriverName) {
    TRaceFixture race(QStringList{"3", "1", "2"});
    TRace_ParticipantManager* participants = race.Section()->ParticipantManager();
    // Members are added in the order 3, 1, 2; the tree is expected in driver-name order
    // regardless.
    for (const QString tx : {"3", "1", "2"})
        participants->Add(race.Member(tx));
    QStandardItemModel tree;
    FillSectionTree(&tree, race.Section());
    ASSERT_EQ(tree.rowCount(), 1);
    const QStandardItem* root = tree.item(0);
    EXPECT_EQ(root->text(), race.Section()->DisplayName());
    ASSERT_EQ(root->rowCount(), 3);
    EXPECT_EQ(root->child(0)->text(), "Nr. 1 - Driver 1 First");
    EXPECT_EQ(root->child(2)->text(), "Nr. 3 - Driver 3 First");
    // Each child carries the member's pointer in the record role, so it can be traced back to the
    // member.
    EXPECT_EQ(root->child(0)->data(kTreeItemRecordRole).value<quintptr>(), quintptr(race.Member("1")));
    EXPECT_EQ(root->child(0)->data(kTreeItemImageRole).toInt(), 3);

    // Adding a member already in the section returns false. A new one is inserted in name order,
    // so "Aaron" moves to the top.
    EXPECT_FALSE(AddParticipantToSection(race.Section(), race.Member("2"), &tree, true));
    TKVX_UserAdds* late = race.AddMember("0", "Aaron");
    EXPECT_TRUE(AddParticipantToSection(race.Section(), late, &tree, true));
    EXPECT_EQ(tree.item(0)->child(0)->text(), "Nr. 1 - Aaron First");
}

} // namespace
