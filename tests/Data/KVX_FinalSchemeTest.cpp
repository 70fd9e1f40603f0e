/*
 * Checks how final and training schemes read their stored mode bytes. It also checks how a final
 * scheme takes heat count and duration per letter from its two sets, and how it picks level
 * durations and qualifier counts on either side of its threshold.
 */
#include "KVX_F_Scheme.h"
#include "KVX_T_Scheme.h"

#include <gtest/gtest.h>

namespace {

TEST(KVX_FinalSchemeTest, ModeBytesReadAsTheirModes) {
    struct Case {
        quint8 value;
        int finalType, finalStart, trainingRanking, trainingEnd;
    };
    // One byte feeds four accessors with separate mappings. For example, 2 reads as final type 3,
    // final start 4, training ranking 0 and training end 2, while 3 gives final start 4 and 0
    // elsewhere.
    for (const Case c : {Case{0, 0, 0, 0, 0}, Case{1, 2, 1, 1, 1}, Case{2, 3, 4, 0, 2}, Case{3, 0, 4, 0, 0}}) {
        SCOPED_TRACE(c.value);
        TKVX_F_Scheme final;
        final.FinalTypeValue = c.value;
        final.StartModeValue = c.value;
        TKVX_T_Scheme training;
        training.RankingModeValue = c.value;
        training.EndModeValue = c.value;
        EXPECT_EQ(final.FinalType(), c.finalType);
        EXPECT_EQ(final.StartMode(), c.finalStart);
        EXPECT_EQ(training.RankingMode(), c.trainingRanking);
        EXPECT_EQ(training.EndMode(), c.trainingEnd);
    }
}

TEST(KVX_FinalSchemeTest, LetterSettingsFollowTheFirstSetsLastLetter) {
    TKVX_F_Scheme scheme;
    scheme.FirstSet.HeatCount = 2;
    scheme.FirstSet.Duration = QTime(0, 5);
    scheme.SecondSet.HeatCount = 300; // used as at most 255
    scheme.SecondSet.Duration = QTime(0, 4);
    struct Case {
        const char* last;
        int index, heats;
        QTime duration;
    };
    // With B as the first set's last letter, index 2 falls into the second set, whose 300 heats
    // read as 255. With C or Z, indices 2 and 25 stay in the first set. An empty last letter still
    // lets index 5 use the first set.
    for (const Case c : {Case{"B", 2, 255, QTime(0, 4)}, Case{"C", 2, 2, QTime(0, 5)}, Case{"Z", 25, 2, QTime(0, 5)},
                         Case{"", 5, 2, QTime(0, 5)}}) {
        SCOPED_TRACE(c.last);
        scheme.FirstSetLastLetter = c.last;
        EXPECT_EQ(scheme.LetterHeatCount(c.index), c.heats);
        EXPECT_EQ(scheme.LetterDuration(c.index), c.duration);
    }
    EXPECT_FALSE(scheme.LetterSetsValid()); // empty last letter
}

TEST(KVX_FinalSchemeTest, LevelDurationsAndQualifiersSplitAtTheThreshold) {
    TKVX_F_Scheme scheme;
    scheme.ThresholdLevel = 16;
    scheme.DurationMain = QTime(0, 8);
    scheme.DurationHalf = QTime(0, 7);
    scheme.DurationQuarter = QTime(0, 6);
    scheme.DurationUpToThreshold = QTime(0, 5);
    scheme.DurationBeyondThreshold = QTime(0, 4);
    scheme.QualifiersUpToThreshold = 3;
    scheme.QualifiersBeyondThreshold = 2;
    // Levels 1, 2 and 4 have their own durations. Other levels up to the threshold of 16 take
    // DurationUpToThreshold and levels beyond it take DurationBeyondThreshold, so 8 and 16 give
    // five minutes and 32 gives four.
    EXPECT_EQ(scheme.LevelDuration(1), QTime(0, 8));
    EXPECT_EQ(scheme.LevelDuration(2), QTime(0, 7));
    EXPECT_EQ(scheme.LevelDuration(4), QTime(0, 6));
    EXPECT_EQ(scheme.LevelDuration(8), QTime(0, 5));
    EXPECT_EQ(scheme.LevelDuration(16), QTime(0, 5));
    EXPECT_EQ(scheme.LevelDuration(32), QTime(0, 4));
    // Qualifiers split at the same threshold: 3 at level 8 and 2 at level 32.
    EXPECT_EQ(scheme.LevelQualifiers(8), 3u);
    EXPECT_EQ(scheme.LevelQualifiers(32), 2u);
}

} // namespace
