/*
 * Tests TWordList, a list of quint16 values. With MaxCount set, Add drops the oldest value once
 * the list is full and returns the index of the new value. A MaxCount of -1 means no limit.
 */
#include "WordList.h"

#include <gtest/gtest.h>

TEST(WordList, BoundedListKeepsTheNewestValuesOldestFirst) {
    TWordList list;
    list.MaxCount = 100;
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(list.Add(quint16(i)), i < 100 ? i : 99);
    ASSERT_EQ(list.Count(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(list.GetItem(i)->Value, 50 + i);
    EXPECT_EQ(list.GetItem(100), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST(WordList, UnboundedByDefaultAndClearEmptiesIt) {
    TWordList list;
    EXPECT_EQ(list.MaxCount, -1);
    for (int i = 0; i < 1000; ++i)
        list.Add(quint16(i * 70));
    EXPECT_EQ(list.Count(), 1000);
    EXPECT_EQ(list.GetItem(999)->Value, quint16(999 * 70));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetItem(0), nullptr);
}
