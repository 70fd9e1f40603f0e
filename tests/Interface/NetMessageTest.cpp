/*
 * Tests the binary frame and header validation. A frame is an eight-byte header followed by the
 * payload, read through free accessor functions, and the header is checked from raw bytes.
 */
#include "NetMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(NetMessageTest, FrameCarriesMagicCommandLengthAndPayload) {
    // A six-byte payload gives a 14-byte frame, 8 header bytes plus 6, and the header is compared
    // byte for byte.
    const QByteArray payload("\x64\x00\x01\x02\x03\x04", 6);
    const TNetMessagePtr login = NewNetMessage(TNetMessage::kLogin, payload);
    EXPECT_EQ(NetMessageSize(*login), 14);
    EXPECT_EQ(NetMessageDataLen(*login), 6);
    EXPECT_EQ(NetMessageCommand(*login), 1);
    EXPECT_EQ(login->Bytes.left(8), QByteArray("\xA0\xA2\x01\x00\x06\x00\x00\x00", 8));
    ASSERT_NE(NetMessageData(*login), nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(NetMessageData(*login)), 6), payload);
}

TEST(NetMessageTest, EmptyFrameHasNoData) {
    const TNetMessagePtr keepAlive = NewNetMessage(TNetMessage::kKeepAlive);
    // A frame with no payload, or one built with a negative length, reports 0 data bytes and a
    // null data pointer.
    EXPECT_EQ(NetMessageSize(*keepAlive), 8);
    EXPECT_EQ(NetMessageData(*keepAlive), nullptr);
    const TNetMessagePtr negative = NewNetMessage(TNetMessage::kText, "abc", -3);
    EXPECT_EQ(NetMessageDataLen(*negative), 0);
    EXPECT_EQ(NetMessageData(*negative), nullptr);
}

TEST(NetMessageTest, HeaderIsValidOnlyWithMagicAndSaneLength) {
    struct Case {
        const char* name;
        QByteArray header;
        bool valid;
    };
    // Only the keep-alive and the payload at the cap pass. A length one above the cap, a negative
    // length, swapped magic bytes or plain text all fail.
    const Case cases[] = {
        {"keep-alive", QByteArray("\xA0\xA2\x41\x00\x00\x00\x00\x00", 8), true},
        {"largest payload", QByteArray("\xA0\xA2\x31\x00\x00\x00\x01\x00", 8), true},
        {"one byte above the cap", QByteArray("\xA0\xA2\x31\x00\x01\x00\x01\x00", 8), false},
        {"negative length", QByteArray("\xA0\xA2\x31\x00\xFF\xFF\xFF\xFF", 8), false},
        {"magic bytes swapped", QByteArray("\xA2\xA0\x41\x00\x00\x00\x00\x00", 8), false},
        {"text garbage", QByteArray("GET / HT", 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TNetMessage::ReadHeader(reinterpret_cast<const quint8*>(c.header.constData())).Valid(), c.valid);
    }
}

} // namespace
