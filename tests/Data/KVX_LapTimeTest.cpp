/*
 * Checks the millisecond lap time's two text forms, mm:ss.zzz and hh:mm:ss.zzz. It covers their
 * parsers, including the placeholder, empty and malformed inputs, and checks that both forms parse
 * back to the value they came from.
 */
#include "KVX_LapTime.h"

#include <gtest/gtest.h>

TEST(KVX_LapTimeTest, TextForms) {
    struct Case {
        quint32 value;
        const char* shortText;
        const char* longText;
    };
    // 83456 ms is 1 min 23.456 s, and 3723456 ms is 1 h 2 min 3.456 s.
    const Case cases[] = {
        {0, "00:00.000", "00:00:00.000"},        {83456, "01:23.456", "00:01:23.456"},
        {3723456, "02:03.456", "01:02:03.456"},  // hours are left out of the short form
        {90000000, "00:00.000", "01:00:00.000"}, // 25 h: hours wrap at 24
        {5, "00:00.005", "00:00:00.005"},
    };
    for (const Case& c : cases) {
        const TKVX_LapTime time(c.value);
        EXPECT_EQ(time.ToShortText(), c.shortText) << c.value;
        EXPECT_EQ(time.ToLongText(), c.longText) << c.value;
    }
}

TEST(KVX_LapTimeTest, ParsesShortText) {
    struct Case {
        const char* text;
        bool ok;
        quint32 value;
    };
    // Fields are plain counts, so 1:2.5 is 60000 + 2000 + 5 = 62005. A failed parse returns false
    // and keeps the earlier 777. A non-numeric field, as in x:1.y, counts as 0, which gives 1000.
    const Case cases[] = {
        {"01:23.456", true, 83456}, {"1:2.5", true, 62005}, // milliseconds are a count
        {"--:--.---", true, 0},     {"", true, 0},
        {"2", true, 120000},                                // no separator: the whole text is the minutes
        {"1:30", true, 90000},      {"1:-5.0", false, 777}, // negative field
        {"1:70000.0", false, 777},                          // field above 65535
        {"x:1.y", true, 1000},
    };
    for (const Case& c : cases) {
        TKVX_LapTime time(777);
        EXPECT_EQ(time.FromShortText(c.text), c.ok) << c.text;
        EXPECT_EQ(time.Value(), c.value) << c.text;
    }
}

TEST(KVX_LapTimeTest, ParsesLongText) {
    struct Case {
        const char* text;
        bool ok;
        quint32 value;
    };
    // 1:2 is read as hours and minutes, so 3600000 + 120000 = 3720000. Both 65535 hours and a
    // negative hour fail and keep 777.
    const Case cases[] = {
        {"01:02:03.456", true, 3723456}, {"00:01:23.456", true, 83456},   {"--:--:--.---", true, 0},
        {"1:2", true, 3720000},          {"65535:00:00.000", false, 777}, // beyond 32 bits
        {"-1:00:00.000", false, 777},
    };
    for (const Case& c : cases) {
        TKVX_LapTime time(777);
        EXPECT_EQ(time.FromLongText(c.text), c.ok) << c.text;
        EXPECT_EQ(time.Value(), c.value) << c.text;
    }
}

TEST(KVX_LapTimeTest, TextsParseBackToTheirValue) {
    // 3599999 is the last value below one hour, the largest that the short form, which drops
    // hours, can carry.
    for (quint32 value : {0u, 1u, 59999u, 83456u, 3599999u}) {
        TKVX_LapTime shortTime, longTime;
        ASSERT_TRUE(shortTime.FromShortText(TKVX_LapTime(value).ToShortText()));
        ASSERT_TRUE(longTime.FromLongText(TKVX_LapTime(value).ToLongText()));
        EXPECT_EQ(shortTime.Value(), value);
        EXPECT_EQ(longTime.Value(), value);
    }
}
