/*
 * Tests the text, number, colour, time, file-name and system helpers, each through a table of
 * inputs and expected results. Most tables hold edge cases: empty text, stray characters, values
 * past a type's range. The clock test swaps in a fake clock for its scope, and the Delay test
 * shares its flags through shared pointers, so a queued call that fires later never writes to a
 * finished test's stack.
 */
#include "Conversions.h"

#include "Platform_FakeClock.h"
#include "TempProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Conversions, HexDigitsAndHexToIntSkipOtherCharacters) {
    struct Case {
        const char* text;
        quint32 value;
    };
    // Characters that are not hex digits are skipped, not treated as an end. A ninth digit is
    // shifted out of the 32 bits: "1DEADBEEF" keeps only DEADBEEF. In "0x1f" the 'x' is dropped
    // and the leading zero adds nothing.
    const Case cases[] = {
        {"1-F", 31},
        {"ff", 255},
        {"", 0},
        {"#FF0000", 0xFF0000},
        {"xyz", 0},
        {"DEADBEEF", 0xDEADBEEF},
        {"1DEADBEEF", 0xDEADBEEF},
        {" a b ", 0xAB},
        {"0x1f", 0x1F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexToInt(c.text), c.value) << c.text;

    struct Digit {
        const char* text;
        int value;
    };
    // Only the first character is read: "9z" gives 9, and "-1" gives -1 because '-' is not a hex
    // digit.
    const Digit digits[] = {{"", -1}, {"0", 0}, {"a", 10}, {"F", 15}, {"g", -1}, {"9z", 9}, {"-1", -1}};
    for (const Digit& d : digits) {
        EXPECT_EQ(HexDigitValue(d.text), d.value) << d.text;
        EXPECT_EQ(IsHexDigit(d.text), d.value >= 0) << d.text;
    }
}

TEST(Conversions, SecondsToMsCountsTenthsAndRoundsOnlyFromHundredthsSix) {
    struct Case {
        float seconds;
        bool ok;
        quint16 ms;
    };
    // Tenths are kept and the result rounds up only when the hundredths digit is 6 or more: 1.96
    // becomes 2000 and 2.55 becomes 2500. The limit is quint16: 65.59 rounds to 65600, which is
    // above 65535, so it is refused.
    const Case cases[] = {
        {3.0f, true, 3000},
        {2.4f, true, 2400},
        {1.96f, true, 2000},
        {2.55f, true, 2500},
        {2.57f, true, 2600},
        // A single 2.56 reads 2.55999994277954: its hundredths digit is 5.
        {2.56f, true, 2500},
        {65.5f, true, 65500},
        {0.0f, true, 0},
        {0.05f, true, 0},
        {0.09f, true, 100},
        {9.99f, true, 10000},
        {65.53f, true, 65500},
        {66.0f, false, 0},
        {65.96f, false, 0},
        {65.59f, false, 0},
        {1e6f, false, 0},
    };
    for (const Case& c : cases) {
        // 4321 is a marker: when the conversion is refused, ms must be left exactly as it was.
        quint16 ms = 4321;
        EXPECT_EQ(SecondsToMs(c.seconds, ms), c.ok) << c.seconds;
        EXPECT_EQ(ms, c.ok ? c.ms : quint16(4321)) << c.seconds;
    }
}

TEST(Conversions, BoolAndColourTexts) {
    EXPECT_EQ(BoolToText(true, true), "True");
    EXPECT_EQ(BoolToText(false, true), "False");
    EXPECT_EQ(BoolToText(true, false), "1");
    EXPECT_EQ(BoolToText(false, false), "0");

    struct Case {
        const char* text;
        QColor color;
        const char* back;
    };
    // Each channel takes two digits, filled from the left. "#F" puts 0x0F in red, and in "#12345"
    // blue gets the lone digit 5. The text produced is always upper case with six digits.
    const Case cases[] = {
        {"#FF0000", QColor(255, 0, 0), "#FF0000"},
        {"#D9E9FF", QColor(0xD9, 0xE9, 0xFF), "#D9E9FF"},
        {"#00ff80", QColor(0, 255, 128), "#00FF80"},
        {"#F", QColor(15, 0, 0), "#0F0000"},
        {"", QColor(0, 0, 0), "#000000"},
        {"#12345", QColor(0x12, 0x34, 5), "#123405"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlColorToColor(c.text), c.color) << c.text;
        EXPECT_EQ(ColorToHtmlColor(HtmlColorToColor(c.text)), c.back) << c.text;
    }
}

TEST(Conversions, TimeCodeToMs) {
    struct Case {
        const char* text;
        int ms;
    };
    // The eight digits are hours, minutes, seconds and hundredths: "01020304" is 3600000 + 120000
    // + 3000 + 40 = 3723040 ms. Any length other than 8 gives 0. Letters in a pair zero only that
    // pair, as "xx020304" shows, while a minus sign zeroes the whole result.
    const Case cases[] = {
        {"01020304", 3723040}, {"23595999", 86399990}, {"0000001", 0},  {"000000012", 0},  {"", 0},
        {"xx020304", 123040},  {"-1020304", 0},        {"01-20304", 0}, {"00000099", 990},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeCodeToMs(c.text), c.ms) << c.text;
}

TEST(Conversions, DurationsAsDateTimes) {
    struct Case {
        quint32 seconds;
        int back;
    };
    // Under 31 days the seconds come back; from February on only the time of day counts.
    const Case cases[] = {{0, 0}, {3000, 3000}, {86399, 86399}, {86400 * 30 + 5, 86400 * 30 + 5}, {86400 * 31 + 5, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeToSeconds(SecondsToDateTime(c.seconds)), c.back) << c.seconds;
    EXPECT_EQ(DateTimeToSeconds(QTime(0, 8, 0)), 480);
    // Milliseconds are dropped: 00:08:00.999 still counts as 480 seconds.
    EXPECT_EQ(DateTimeToSeconds(QDateTime(QDate(1899, 12, 30), QTime(0, 8, 0, 999))), 480);
    EXPECT_EQ(SecondsToDateTime(3700), QDateTime(QDate(1970, 1, 1), QTime(1, 1, 40), Qt::UTC));

    struct Format {
        int seconds;
        quint8 mode;
        const char* text;
    };
    // Mode 0 gives minutes and seconds within the hour: 3700 s is 1 h 1 min 40 s, so "01:40". Mode
    // 1 wraps the hours at 24, so 90000 s (25 h) gives "01:00:00". Mode 2 gives empty text.
    const Format formats[] = {{3700, 0, "01:40"},     {3700, 1, "01:01:40"}, {0, 1, "00:00:00"},
                              {90000, 1, "01:00:00"}, {59, 0, "00:59"},      {3700, 2, ""}};
    for (const Format& f : formats)
        EXPECT_EQ(FormatSeconds(f.seconds, f.mode), f.text) << f.seconds << " " << int(f.mode);
}

TEST(Conversions, TimestampFollowsTheLocalWallClock) {
    // The fake clock only moves when Advance is called, so the differences measured here are
    // exact.
    TFakeClock clock(QDateTime(QDate(2026, 6, 6), QTime(12, 0, 0, 400)));
    TClockScope scope(clock);
    const qint64 at400 = GetTimestampMs();
    clock.Advance(200);
    const qint64 at600 = GetTimestampMs();
    clock.Advance(400);
    EXPECT_EQ(at600 - at400, 200);
    EXPECT_LT(at600, GetTimestampMs());
    // Local time taken as it stands, with no time-zone shift.
    EXPECT_EQ(at400 % (86400 * 1000), (12 * 3600) * 1000 + 400);
}

TEST(Conversions, MakeFileNameReplacesInItsOrder) {
    struct Case {
        const char* text;
        const char* name;
    };
    // The replacements run in a fixed order. Spaces become '_' before quotes become spaces, so the
    // spaces that replace the quotes in "say \"hi\"" survive. Slashes and colons become '-', '<'
    // and '>' become brackets, and letters outside ASCII pass through unchanged.
    const Case cases[] = {
        {"Heat 1.2 a\\b/c:d", "Heat_1_2_a-b-c-d"}, {"say \"hi\"", "say_ hi "}, {"*<x>|&'?", "_[x]___?"},
        {"../../etc/passwd", "__-__-etc-passwd"},  {"Müller ß", "Müller_ß"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeFileName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
}

TEST(Conversions, RaceKindIndexAndGermanUpperCase) {
    // Kinds 2, 3 and 4 map to 1, 2 and 3; every other kind, 255 included, maps to 0.
    const int expected[] = {0, 0, 1, 2, 3, 0, 0, 0};
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ(RaceKindIndex(quint8(kind)), expected[kind]) << kind;
    EXPECT_EQ(RaceKindIndex(255), 0);

    // Umlauts are raised, but ß stays ß and é stays é.
    EXPECT_EQ(UpperCaseGerman(QString::fromUtf8("straße äöü ÄÖÜ éx 1z")), QString::fromUtf8("STRAßE ÄÖÜ ÄÖÜ éX 1Z"));
}

TEST(Conversions, ApplicationDirIsTheProgramFolder) {
    TTempProgramFolder folder(false);
    EXPECT_EQ(GetApplicationDir(), folder.Path());
    EXPECT_TRUE(GetApplicationDir().endsWith('/'));
}

TEST(Conversions, LocalIpListHoldsOwnIpv4AddressesOnly) {
    const QStringList list = GetLocalIpList();
    EXPECT_LE(list.size(), 11);
    for (const QString& text : list) {
        QHostAddress address;
        EXPECT_TRUE(address.setAddress(text)) << text.toStdString();
        EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol) << text.toStdString();
        EXPECT_FALSE(address.isLoopback()) << text.toStdString();
    }
}

TEST(Conversions, DelayProcessesEventsMeanwhile) {
    // Shared flags: a posted call that runs after this test must not touch a dead stack frame.
    const auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(0, [fired] { *fired = true; });
    QElapsedTimer waited;
    waited.start();
    Delay(30);
    EXPECT_TRUE(*fired);
    EXPECT_GE(waited.elapsed(), 25);

    const auto early = std::make_shared<bool>(false);
    QTimer::singleShot(0, [early] { *early = true; });
    Delay(4); // below one step: returns at once
    EXPECT_FALSE(*early);
    // Runs the call still queued from the short Delay, so it fires inside this test.
    QCoreApplication::processEvents();
}
