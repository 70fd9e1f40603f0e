/*
 * Tests the text message format: name=value pairs joined by bars and ended by CR LF, with slash
 * escapes for the characters the format itself uses. Each new message is numbered by an @MessageId
 * pair. Parsing is checked on edge cases, against a literal reading of the unescape rule on random
 * texts, with the ENCODE switch, and on a full round trip.
 */
#include "Net_TextMessage.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Net_TextMessageTest, NewMessagesAreNumberedOneAfterTheOther) {
    TNet_TextMessage first;
    TNet_TextMessage second;
    // Each construction takes the next id, and a new message holds just that one pair.
    EXPECT_EQ(second.GetInt("@MessageId", 0), first.GetInt("@MessageId", 0) + 1);
    EXPECT_EQ(second.ToText(), "@MessageId=" + second.GetValue("@MessageId") + "|\r\n");
    TNet_TextMessage empty;
    // Clear removes the id pair too, leaving only the line end.
    empty.Clear();
    EXPECT_EQ(empty.ToText(), "\r\n");
}

TEST(Net_TextMessageTest, EscapingTable) {
    struct Case {
        QString value;
        QString sent;
    };
    // Sending escapes | as /i, = as /e, / as /s, LF as /c and CR as /n. Names are escaped as well,
    // so Na=me goes out as Na/eme.
    const Case cases[] = {
        {"a|b=c", "a/ib/ec"}, {"x/y", "x/sy"}, {"l\nr", "l/cr"}, {"l\rr", "l/nr"}, {"plain", "plain"}, {"", ""},
    };
    for (const Case& c : cases) {
        TNet_TextMessage message;
        message.Clear();
        message.Add("Na=me", c.value);
        EXPECT_EQ(message.ToText(), "Na/eme=" + c.sent + "|\r\n") << c.value.toStdString();
    }
}

TEST(Net_TextMessageTest, UnescapingTable) {
    struct Case {
        QString received;
        QString read;
    };
    // The replacements run row by row, each time on the first occurrence again, so /sss becomes
    // /ss, then /s, then /.
    const Case cases[] = {
        {"x/se", "x="}, // the "/" from "/s" forms "/e" with the e
        {"a/ib/ec", "a|b=c"}, {"/c/n", "\n\r"},         {"//s", "//"},     {"/sss", "/"},
        {"/x", "/x"},         {"no slash", "no slash"}, {"/s/s/e", "//="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TNet_TextMessage::Unescape(c.received), c.read) << c.received.toStdString();
}

// The receiving side's rule taken literally: row by row, always the first occurrence again.
QString LiteralUnescape(QString text) {
    // Text without a slash can hold no escape, so it is returned unchanged.
    if (!text.contains('/'))
        return text;
    // Order matters here: /s runs first, so a slash it produces can form a later sequence with the
    // character after it.
    const std::pair<const char*, QChar> rows[] = {{"/s", '/'}, {"/e", '='}, {"/i", '|'}, {"/c", '\n'}, {"/n", '\r'}};
    for (const auto& [sequence, c] : rows)
        for (qsizetype at = text.indexOf(sequence); at >= 0; at = text.indexOf(sequence))
            text.replace(at, 2, c);
    return text;
}

TEST(Net_TextMessageTest, UnescapeReadsEveryTextAsTheRepeatedFirstOccurrenceRuleDoes) {
    // A fixed seed makes the 3000 texts the same on every run; each is 0 to 11 characters from a
    // slash-heavy alphabet.
    std::mt19937 random(19);
    const QString alphabet = "/seicnx";
    for (int n = 0; n < 3000; ++n) {
        QString text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i)
            text += alphabet[int(random() % alphabet.size())];
        ASSERT_EQ(TNet_TextMessage::Unescape(text), LiteralUnescape(text)) << text.toStdString();
    }
}

TEST(Net_TextMessageTest, ParseReadsPairsInOrder) {
    TNet_TextMessage message;
    message.Parse("Command=RequestLogo|Size=1234|\r\n");
    ASSERT_EQ(message.Count(), 2);
    EXPECT_EQ(message.Name(0), "Command");
    EXPECT_EQ(message.Value(0), "RequestLogo");
    // GetInt matches names without regard to case, and it returns the default when the name is
    // missing or its value is not a number.
    EXPECT_EQ(message.GetInt("size", 0), 1234);
    EXPECT_EQ(message.GetInt("missing", -7), -7);
    EXPECT_EQ(message.GetInt("Command", 5), 5);
}

TEST(Net_TextMessageTest, ParseEdgeCases) {
    struct Case {
        const char* name;
        QString text;
        QStringList pairs; // name=value as read
    };
    // A single character after the last bar is dropped, parts without = are skipped, and only the
    // first = splits name from value.
    const Case cases[] = {
        {"last pair without bar", "A=1|B=2", {"A=1", "B=2"}},
        {"single character after the last bar", "A=1|B", {"A=1"}},
        {"part without equals skipped", "A=1|junk|B=2|", {"A=1", "B=2"}},
        {"value keeps further equals", "A=x=y|", {"A=x=y"}},
        {"one character", "|", {}},
        {"empty", "", {}},
        {"escaped name and value", "N/ia=v/e|", {"N|a=v="}},
    };
    for (const Case& c : cases) {
        TNet_TextMessage message;
        message.Parse(c.text);
        QStringList read;
        for (int i = 0; i < message.Count(); ++i)
            read << message.Name(i) + "=" + message.Value(i);
        EXPECT_EQ(read, c.pairs) << c.name;
    }
}

TEST(Net_TextMessageTest, EncodePairSwitchesEscapingOffForTheRest) {
    struct Case {
        QString encodeValue;
        bool escapingAfter;
    };
    // 0, false in any case and 0.0 switch unescaping off. It stays off for the rest of the text
    // even after ENCODE=1, and the ENCODE pairs themselves are kept.
    const Case cases[] = {{"0", false}, {"False", false}, {"fAlSe", false}, {"0.0", false},
                          {"1", true},  {"True", true},   {"maybe", true},  {"", true}};
    for (const Case& c : cases) {
        TNet_TextMessage message;
        message.Parse("ENCODE=" + c.encodeValue + "|V=/s|ENCODE=1|W=/s|");
        EXPECT_EQ(message.GetValue("V"), c.escapingAfter ? "/" : "/s") << c.encodeValue.toStdString();
        EXPECT_EQ(message.GetValue("W"), c.escapingAfter ? "/" : "/s") << c.encodeValue.toStdString();
        EXPECT_EQ(message.Count(), 4);
    }
    TNet_TextMessage lowerCase;
    lowerCase.Parse("encode=0|V=/s|");
    EXPECT_EQ(lowerCase.GetValue("V"), "/"); // only "ENCODE" exactly switches
}

TEST(Net_TextMessageTest, RoundTripKeepsAnyTextWithoutSlashSequences) {
    TNet_TextMessage sent;
    // Latin-1 text with a bar, equals and line ends survives the trip. 4294967295 is above the
    // signed 32-bit range and must come back whole, and true is sent as 1.
    sent.Add("Name", "M\xFCller | =\r\n");
    sent.AddInt64("Big", 4294967295LL);
    sent.AddBool("Flag", true);
    TNet_TextMessage read;
    read.Parse(sent.ToText());
    EXPECT_EQ(read.GetValue("Name"), "M\xFCller | =\r\n");
    EXPECT_EQ(read.GetValue("Big"), "4294967295");
    EXPECT_EQ(read.GetValue("Flag"), "1");
    EXPECT_EQ(read.GetValue("@MessageId"), sent.GetValue("@MessageId"));
}

} // namespace
