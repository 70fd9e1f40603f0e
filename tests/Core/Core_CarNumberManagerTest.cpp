/*
 * Each distinct text gets the next number on first sight and keeps it; matching is exact, so "7777
 * " with its trailing space counts as a fourth text.
 */
#include "Core_CarNumberManager.h"

#include <gtest/gtest.h>

TEST(Core_CarNumberManagerTest, NumbersFollowFirstAppearanceAndStay) {
    struct Case {
        const char* text;
        quint32 number;
    };
    const Case cases[] = {{"5555", 1}, {"7777", 2}, {"5555", 1}, {"", 3}, {"7777 ", 4}, {"7777", 2}, {"", 3}};
    TCore_CarNumberManager manager;
    for (const Case& c : cases)
        EXPECT_EQ(manager.GetNumber(c.text), c.number) << c.text;
    EXPECT_EQ(manager.Count(), 4);
}
