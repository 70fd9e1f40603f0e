// The characters the administration grids take into their search text.
#include "Admin_GridSearch.h"

#include <gtest/gtest.h>

// Each case gets a fresh search, so the text is empty or holds just the one character taken. The
// codes sit at the edges of what is taken: 32 and 37 are taken but 33 and 36 are not, 122 is taken
// but 123 is not, 191 is not but 192 is, and the control codes 9, 13 and 27 are not.
TEST(Admin_GridSearchTest, TakesOnlyTheCharactersOfTheSearchRanges) {
    struct Case {
        int Code;
        bool Taken;
    };
    const Case cases[] = {
        {32, true},  {33, false}, {36, false},  {37, true},   {'0', true},  {'M', true},
        {'m', true}, {122, true}, {123, false}, {126, false}, {191, false}, {192, true},
        {252, true}, {255, true}, {9, false},   {13, false},  {27, false},
    };
    for (const Case& c : cases) {
        TAdmin_GridSearch search;
        EXPECT_EQ(search.KeyPress(c.Code), c.Taken) << c.Code;
        EXPECT_EQ(search.Text(), c.Taken ? QString(QChar(c.Code)) : QString()) << c.Code;
    }
}

TEST(Admin_GridSearchTest, BackspaceTakesTheLastCharacterAwayAndClearEmptiesTheText) {
    TAdmin_GridSearch search;
    for (int code : {int('m'), 252, int('l')})
        search.KeyPress(code);
    // 252 is taken as the QChar U+00FC, so the three codes read back as "mül".
    EXPECT_EQ(search.Text(), QString::fromUtf8("mül"));
    EXPECT_TRUE(search.KeyPress(TAdmin_GridSearch::kBackspace));
    EXPECT_EQ(search.Text(), QString::fromUtf8("mü"));
    search.Clear();
    // Backspace reports whether there was a character to take away, so after Clear it returns
    // false.
    EXPECT_FALSE(search.KeyPress(TAdmin_GridSearch::kBackspace));
    EXPECT_TRUE(search.Text().isEmpty());
}
