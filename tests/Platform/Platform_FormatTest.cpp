#include "Platform_Format.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* format;
    QList<TFormatArg> args;
    const char* expected;
};

const Case cases[] = {
    // The forms the program's texts use.
    {"%s", {"abc"}, "abc"},
    {"%d laps", {12}, "12 laps"},
    {"%.2d:%.2d.%.3d", {1, 5, 7}, "01:05.007"},
    {"%.2d", {123}, "123"},
    {"%.2d", {-3}, "-03"},
    {"%5.2f", {3.14159}, " 3.14"},
    {"%.3f", {2.0}, "2.000"},
    {"%x", {255}, "FF"},
    {"0x%.5x", {0x1a}, "0x0001A"},
    {"%X", {48879}, "BEEF"},
    {"%x", {-1}, "FFFFFFFF"},
    {"%u", {-1}, "4294967295"},
    {"%i", {qint64(1) << 40}, "1099511627776"},
    {"100%%", {}, "100%"},
    // Flags, width and precision as in C.
    {"[%5d]", {42}, "[   42]"},
    {"[%-5d]", {42}, "[42   ]"},
    {"[%05d]", {-42}, "[-0042]"},
    {"[%+d]", {7}, "[+7]"},
    {"[% d]", {7}, "[ 7]"},
    {"[%6s]", {"ab"}, "[    ab]"},
    {"[%-6s]", {"ab"}, "[ab    ]"},
    {"[%.2s]", {"abcdef"}, "[ab]"},
    {"%e", {1234.5}, "1.234500e+03"},
    {"%g", {0.0001}, "0.0001"},
    {"%#x", {255}, "0XFF"},
    {"%+u|%#d|% x", {5, 6, 7}, "5|6|7"},
    {"%s|%s", {"", "x"}, "|x"},
    // A missing argument leaves the directive as it stands; the ones before it are filled.
    {"%s and %s", {"one"}, "one and %s"},
    {"%d", {}, "%d"},
    {"%.3d:%5.2f", {}, "%.3d:%5.2f"},
    // A wrong kind stands as text, and its argument is used up so the rest stay in place.
    {"%d %s", {"a", "b"}, "%d b"},
    {"%s", {5}, "%s"},
    {"%f", {5}, "%f"},
    {"%d", {2.5}, "%d"},
    // Malformed directives are literal text.
    {"50% off", {7}, "50% off"},
    {"%", {1}, "%"},
    {"ends with %5", {1}, "ends with %5"},
    {"%y%d", {3}, "%y3"},
    {"%*d", {3, 4}, "%*d"},
    {"%99999d", {3}, "%99999d"},
    {"%ld", {3}, "%ld"},
    // Extra arguments are ignored.
    {"%d", {1, 2, 3}, "1"},
    {"plain text", {1}, "plain text"},
    {"\xc3\xa4%s\xc3\x9f", {"\xe2\x82\xac"}, "\xc3\xa4\xe2\x82\xac\xc3\x9f"},
};
} // namespace

TEST(SafeFormat, FormatsLikePrintfAndLeavesBadDirectivesAsText) {
    for (const Case& c : cases)
        EXPECT_EQ(SafeFormat(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected))
            << "format: " << c.format;
}

TEST(SafeFormat, DecimalPointIsAlwaysADot) {
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // Where a locale with a decimal comma exists, it must not leak into the output.
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(SafeFormat("%5.2f", {2.5}), " 2.50");
    setlocale(LC_NUMERIC, saved.c_str());
}
