#include "NetFrameHeads.h"

#include "PeerClient.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

struct TRead {
    QList<QByteArray> Heads;
    bool Bad = false;
    qint64 Unread = 0; // bytes of the stream never asked for
};

// Offers the stream in pieces of at most chunk bytes; the reader takes what it wants of each.
TRead ReadHeads(const QByteArray& stream, int chunk, int keep = 6) {
    TNetFrameHeads heads(keep);
    TRead read;
    qsizetype at = 0;
    for (;;) {
        TNetMessage frame;
        const TNetMessage::TTake take = heads.Take(frame);
        if (take == TNetMessage::kFrame) {
            read.Heads.append(frame.Bytes);
            continue;
        }
        if (take == TNetMessage::kBadStream) {
            read.Bad = true;
            break;
        }
        const qint64 wanted = heads.Wanted();
        const qint64 offered = std::min<qint64>(chunk, stream.size() - at);
        if (wanted <= 0 || offered <= 0)
            break;
        const qint64 taken = heads.Feed(stream.constData() + at, offered);
        EXPECT_EQ(taken, std::min(wanted, offered));
        at += taken;
    }
    read.Unread = stream.size() - at;
    return read;
}

// Frames of every size come out as their header with the payload cut to the bytes kept, at
// every way of cutting the stream; nothing past a frame is asked for while it waits.
TEST(NetFrameHeadsTest, EachFrameKeepsItsHeaderAndTheFirstPayloadBytes) {
    const QByteArray login = TPeerClient::LoginPayload(100);
    const QByteArray big = login + QByteArray(TNetMessage::kMaxPayload - 6, 'x');
    struct Case {
        const char* name;
        QByteArray frame;
        QByteArray head; // as taken
    };
    const Case cases[] = {
        {"login", TPeerClient::Frame(1, login), TPeerClient::Frame(1, login)},
        {"largest login", TPeerClient::Frame(1, big), TPeerClient::Frame(1, login)},
        {"short login", TPeerClient::Frame(1, login.left(3)), TPeerClient::Frame(1, login.left(3))},
        {"keep-alive", TPeerClient::Frame(65), TPeerClient::Frame(65)},
        {"text", TPeerClient::Frame(49, "Command=Hello|\r\n"), TPeerClient::Frame(49, "Comman")},
    };
    QByteArray stream;
    QList<QByteArray> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int chunk : {1, 7, 4096, 1 << 20}) {
            const TRead alone = ReadHeads(c.frame + TPeerClient::Frame(65), chunk);
            EXPECT_EQ(alone.Heads.value(0), c.head);
            EXPECT_FALSE(alone.Bad);
        }
        // Offered all there is, it takes its header, then the rest of the frame and no more.
        TNetFrameHeads heads(6);
        const QByteArray all = c.frame + TPeerClient::Frame(65);
        EXPECT_EQ(heads.Feed(all.constData(), all.size()), 8);
        EXPECT_EQ(heads.Feed(all.constData() + 8, all.size() - 8), c.frame.size() - 8);
        EXPECT_EQ(heads.Wanted(), 0);
        EXPECT_TRUE(heads.FrameReady());
        stream += c.frame;
        expected += c.head;
    }
    for (int chunk : {1, 3, 8, 13, 100, 1 << 20}) {
        SCOPED_TRACE(chunk);
        const TRead read = ReadHeads(stream, chunk);
        EXPECT_EQ(read.Heads, expected);
        EXPECT_EQ(read.Unread, 0);
    }
}

TEST(NetFrameHeadsTest, BadHeaderEndsTheStreamAndNothingAfterItIsAskedFor) {
    const QByteArray good = TPeerClient::Frame(65);
    struct Case {
        const char* name;
        QByteArray header;
    };
    const Case cases[] = {
        {"wrong magic", TPeerClient::RawFrame(0x1234, 65, 0, {})},
        {"negative length", TPeerClient::RawFrame(0xA2A0, 49, -1, {})},
        {"length over the cap", TPeerClient::RawFrame(0xA2A0, 49, TNetMessage::kMaxPayload + 1, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TRead read = ReadHeads(good + c.header + good, 3);
        EXPECT_EQ(read.Heads, QList<QByteArray>{good});
        EXPECT_TRUE(read.Bad);
        EXPECT_EQ(read.Unread, good.size());
    }
}

} // namespace
