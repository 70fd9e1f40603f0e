// What a transponder number is: every number a decoder sends, typed as the director likes.
#include "KVX_TransponderNumber.h"

#include <gtest/gtest.h>

TEST(KVX_TransponderNumberTest, EveryNumberADecoderSendsIsValidAndKeepsOneForm) {
    struct Case {
        const char* Typed;
        const char* Normalized;
        bool Valid;
    };
    const Case cases[] = {
        // Decimal numbers of the AMB, RobiLap and GiroZ decoders: leading zeros and blanks go.
        {"1001", "1001", true},
        {" 01001 ", "1001", true},
        {"000", "0", true},
        {"4294967295", "4294967295", true},
        {"00004294967295", "4294967295", true},
        {"12345678901", "12345678901", false},
        // Kyosho IC-Tag tags: eight hexadecimal digits, in either case.
        {"00A1B2C3", "A1B2C3", true},
        {"00a1b2c3", "A1B2C3", true},
        {"FFFFFFFF", "FFFFFFFF", true},
        {"deadbeef", "DEADBEEF", true},
        {"00012345", "12345", true},
        {"1A2B3C4D5", "1A2B3C4D5", false},
        // Anything else no decoder sends; it stands for itself.
        {"A1-B2", "A1-B2", false},
        {"x12", "x12", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(TKVX_TransponderNumber::Normalized(c.Typed), QString(c.Normalized));
        EXPECT_EQ(TKVX_TransponderNumber::Valid(c.Typed), c.Valid);
    }
}

TEST(KVX_TransponderNumberTest, ATypedTagIsTheSameTransponderAsTheOneTheDecoderSends) {
    struct Case {
        const char* Typed;
        const char* Sent;
        bool Same;
    };
    const Case cases[] = {
        {"a1b2c3", "00A1B2C3", true},
        {"00a1b2c3", "00A1B2C3", true},
        {"12345", "00012345", true},
        {"0001001", "1001", true},
        {"A1B2C4", "00A1B2C3", false},
        {"A1B2C30", "00A1B2C3", false},
        {"xyz", "XYZ", false}, // no number: exact
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " / " + c.Sent);
        EXPECT_EQ(TKVX_TransponderNumber::Same(c.Typed, c.Sent), c.Same);
        EXPECT_EQ(TKVX_TransponderNumber::Same(c.Sent, c.Typed), c.Same);
    }
}

// A list lookup compares each slot with the wanted number normalized once: the same answer as
// normalizing both, for every pair.
TEST(KVX_TransponderNumberTest, MatchingASlotAgreesWithComparingBothNormalized) {
    const char* texts[] = {"1001",    " 01001 ", "01001", "1002", "000",  "0",     "",      " ",  "00a1b2c3", "A1B2C3",
                           "a1b2c3 ", "A1B2C30", "x12",   "X12",  " x12", "A1-B2", "a1-b2", "00", "0 0",      "ß1"};
    for (const char* slot : texts)
        for (const char* wanted : texts) {
            SCOPED_TRACE(std::string(slot) + " / " + wanted);
            const QString normalized = TKVX_TransponderNumber::Normalized(QString::fromUtf8(wanted));
            EXPECT_EQ(TKVX_TransponderNumber::Matches(QString::fromUtf8(slot), normalized),
                      TKVX_TransponderNumber::Normalized(QString::fromUtf8(slot)) == normalized);
        }
}
