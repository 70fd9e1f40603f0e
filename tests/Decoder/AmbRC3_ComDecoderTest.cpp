#include "AmbBinarySimulator.h"
#include "AmbBinary_Protocol.h"
#include "AmbRC4_ComDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <gtest/gtest.h>

namespace {

using TSim = TAmbBinarySimulator;

struct AmbRC3ComTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TSim sim;
    std::unique_ptr<TAmbRC3_ComDecoder> decoder;

    AmbRC3ComTest() {
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 19200;
        config.WatchDog = true;
        config.LogCommunication = true;
        decoder = std::make_unique<TAmbRC3_ComDecoder>(host);
        decoder->Config = &config;
    }
    ~AmbRC3ComTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
};

} // namespace

TEST_F(AmbRC3ComTest, TimeRequestPassingsAndTheReceivedBytesInTheLog) {
    sim.ClockUs = 2000000000LL;
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_TRUE(decoder->isRunning());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(sim.Received(), TAmbBinary_Protocol::TimeRequest());
    EXPECT_EQ(decoder->TimeBase(), 2000000);
    host.State = 0;
    const QByteArray two = TSim::Passing(1, 123, 2001500000LL, 80, 4) + TSim::Passing(2, 124, 2002000000LL, 81, 5);
    sim.Send(two);
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_EQ(host.Passings()[0].Time, 1500u);
    EXPECT_EQ(host.Passings()[1].TxNr, "124");
    EXPECT_EQ(host.Passings()[1].Hits, 5);
    EXPECT_EQ(host.Passings()[1].Strength, 81);
    // The serial receive path writes what came as text.
    auto* log = dynamic_cast<TFakeCommLog*>(decoder->CommLog());
    ASSERT_NE(log, nullptr);
    QString received;
    QMutexLocker lock(&log->Lock);
    for (const QString& line : log->Lines)
        if (line.startsWith("2:"))
            received += line.mid(2);
    EXPECT_TRUE(received.endsWith(QString::fromLatin1(two)));
}

TEST_F(AmbRC3ComTest, PulledPortShowsOfflineAndIsReopenedByItself) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    // Reopened, it asks for the time again and is online with the answer.
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(sim.TimeRequests, 2);
    sim.Send(TSim::Passing(3, 333, 9000000000LL, 1, 1));
    EXPECT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
}

TEST_F(AmbRC3ComTest, AmbRC4IsTheSameUnderItsOwnName) {
    decoder->Stop();
    decoder = std::make_unique<TAmbRC4_ComDecoder>(host);
    decoder->Config = &config;
    EXPECT_EQ(decoder->GetDecoderName(), "T16533");
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_TRUE(WaitUntil([&] { return decoder->Online(); }));
}
