/*
 * Exercises the network decoder base over a real loopback connection: a local QTcpServer plays the
 * device, a fake clock drives the decoder's timing, and a fake host collects passings and notices.
 * The test subclass records received bytes under a mutex and hands over a passing for each chunk
 * starting with 'P', so a test can hold the decoder thread while its own thread runs no events.
 * Each test connects first, then calls Accept to get the peer socket before writing to it.
 */
#include "Base_NetDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// A line-free test device class: it collects what arrives and counts the pumps' durations.
class TTestNetDecoder : public TBase_NetDecoder {
public:
    explicit TTestNetDecoder(TDecoderHost& host) : TBase_NetDecoder(host) { ResetState(); }
    ~TTestNetDecoder() override { ShutdownSocket(); }
    bool Disconnect() override { return CloseSocket(); }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
    // Returns a copy taken under FLock, because ProcessRxBuffer appends on the decoder thread
    // while tests poll from theirs.
    QByteArray Received() {
        QMutexLocker lock(&FLock);
        return FReceived;
    }
    std::atomic<int> Losses{0};

protected:
    // The whole buffer is consumed on every call, and only a chunk whose first byte is 'P' counts
    // as a passing, so a 'P' in the middle of a chunk starts none.
    void ProcessRxBuffer(TByteBuffer& buffer) override {
        const bool passing = buffer.Count() > 0 && buffer.Data()[0] == 'P';
        {
            QMutexLocker lock(&FLock);
            FReceived.append(reinterpret_cast<const char*>(buffer.Data()), buffer.Count());
            buffer.Clear();
        }
        MarkAlive();
        if (passing) { // waits until the window thread took it
            TDecoderPassing p;
            p.TxNr = QStringLiteral("1");
            HandOverPassing(p);
        }
    }
    // Counted so the reconnect test can check that the loss was reported at least once.
    void OnTransportLost() override { ++Losses; }

private:
    QMutex FLock;
    QByteArray FReceived;
};

struct NetDecoderTest : ::testing::Test {
    TFakeClock clock;
    // Declared after clock so it is built from it and destroyed before it.
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    std::unique_ptr<TTestNetDecoder> decoder;

    NetDecoderTest() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        config.SetAddress("127.0.0.1");
        // listen() without a port picks a free one, so the decoder is pointed at whatever port the
        // server got.
        config.Port = server.serverPort();
        decoder = std::make_unique<TTestNetDecoder>(host);
        decoder->Config = &config;
    }
    // Runs before the members are destroyed, so the decoder is stopped and disconnected while the
    // server and clock still exist.
    ~NetDecoderTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
    void Accept() {
        ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
    }
};

} // namespace

TEST_F(NetDecoderTest, ConnectsAndCarriesBytesBothWays) {
    ASSERT_TRUE(decoder->Connect());
    Accept();
    peer->write("hello");
    ASSERT_TRUE(WaitUntil([&] { return decoder->Received() == "hello"; }));
    EXPECT_TRUE(decoder->Online());
    decoder->SendBytes("ping");
    QByteArray got;
    ASSERT_TRUE(WaitUntil([&] {
        got += peer->readAll();
        return got == "ping";
    }));
    EXPECT_FALSE(decoder->SettingsChanged());
    // The test expects a changed port to count as changed settings while connected.
    config.Port = config.Port + 1;
    EXPECT_TRUE(decoder->SettingsChanged());
}

TEST_F(NetDecoderTest, NoListenerFailsToConnect) {
    config.Port = 1; // nothing listens there
    EXPECT_FALSE(decoder->Connect());
    EXPECT_FALSE(decoder->Connected());
}

TEST_F(NetDecoderTest, PeerThatStopsReadingNeitherLosesBytesNorBlocksTheReceiver) {
    ASSERT_TRUE(decoder->Connect());
    Accept();
    // With a one-byte read buffer the peer stops pulling data off the socket, so the decoder's
    // sends back up.
    peer->setReadBufferSize(1); // the peer takes nothing for a while
    QByteArray sent;
    // 4000 blocks of 1000 bytes make 4,000,000 bytes, far more than the socket buffers can hold.
    for (int i = 0; i < 4000; ++i)
        sent += QByteArray::number(i).rightJustified(1000, '.');
    decoder->SendBytes(sent);
    QElapsedTimer t;
    t.start();
    // Always waits the full 300 ms, since the predicate is never true.
    WaitUntil([&] { return false; }, 300);
    EXPECT_GT(decoder->QueuedBytes(), 0); // held back, not dropped
    // The receiving side keeps going meanwhile.
    peer->write("still here");
    ASSERT_TRUE(WaitUntil([&] { return decoder->Received().endsWith("still here"); }, 30000));
    // Zero lifts the limit, releasing the backlog to the peer.
    peer->setReadBufferSize(0);
    QByteArray got;
    ASSERT_TRUE(WaitUntil(
        [&] {
            got += peer->readAll();
            return got.size() >= sent.size();
        },
        10000));
    EXPECT_EQ(got, sent);
    EXPECT_EQ(decoder->QueuedBytes(), 0);
}

TEST_F(NetDecoderTest, ClosedSocketGoesOfflineAndReconnectsByItself) {
    ASSERT_TRUE(decoder->Connect());
    Accept();
    peer->write("x");
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    peer->close();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    EXPECT_GE(decoder->Losses, 1);
    // Reconnecting is expected once the fake clock moves on, not after real time passes.
    clock.Advance(1000);
    Accept();
    peer->write("back");
    const bool back = WaitUntil([&] { return decoder->Received().endsWith("back"); });
    ASSERT_TRUE(back) << decoder->Received().constData() << " connected " << decoder->Connected() << " losses "
                      << decoder->Losses;
    EXPECT_TRUE(decoder->Connected());
    EXPECT_TRUE(decoder->Online());
}

TEST_F(NetDecoderTest, ClosingAndConnectingNeverWaitForAPassingThatWaitsForTheWindowThread) {
    ASSERT_TRUE(decoder->Connect());
    Accept();
    struct Case {
        const char* Name;
        std::function<bool()> Call;
    };
    const Case cases[] = {
        {"close", [&] { return decoder->Disconnect(); }},
        {"connect", [&] { return decoder->Connect(); }},
    };
    for (const Case& c : cases) {
        const int before = host.PassingCount();
        peer->write("P");
        peer->flush();
        // The decoder thread now waits for this thread, which does not run its events.
        QElapsedTimer waited;
        waited.start();
        // Waits until the decoder holds the 'P', then 50 ms more so it is blocked handing the
        // passing over.
        while (decoder->Received().count('P') <= before && waited.elapsed() < 3000)
            QThread::msleep(5);
        QThread::msleep(50);
        QElapsedTimer t;
        t.start();
        c.Call();
        // The call must return although the passing is only taken once this thread runs events
        // inside WaitUntil.
        EXPECT_LT(t.elapsed(), 4000) << c.Name;
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == before + 1; })) << c.Name;
        if (c.Name == std::string("connect"))
            break;
        // The close case dropped the link, so a fresh connection and peer are needed before the
        // next case.
        ASSERT_TRUE(decoder->Connect());
        Accept();
    }
}

TEST_F(NetDecoderTest, DeviceThatTakesNoDataIsReportedOnceAndItsQueueIsCapped) {
    config.Port = 1; // nothing listens: nothing is taken
    EXPECT_FALSE(decoder->Connect());
    // Sending still succeeds while disconnected: the four bytes are queued.
    EXPECT_TRUE(decoder->SendBytes("ping"));
    WaitUntil([] { return false; }, 100);
    // No notice may appear before kNoDataMs has passed.
    EXPECT_EQ(host.CountNotices("T30201 -"), 0);
    clock.Advance(TBase_NetDecoder::kNoDataMs + 1);
    ASSERT_TRUE(WaitUntil([&] { return host.CountNotices("T30201 -") == 1; }));
    // A kMaxTxQueue-byte block on top of the four queued bytes exceeds the cap and is refused
    // whole, leaving 4 queued.
    EXPECT_FALSE(decoder->SendBytes(QByteArray(TBase_NetDecoder::kMaxTxQueue, 'x')));
    EXPECT_EQ(decoder->QueuedBytes(), 4);
    clock.Advance(TBase_NetDecoder::kNoDataMs + 1);
    WaitUntil([] { return false; }, 100);
    // A second silent period gives no second notice, so it is reported once.
    EXPECT_EQ(host.CountNotices("T30201 -"), 1);
}
