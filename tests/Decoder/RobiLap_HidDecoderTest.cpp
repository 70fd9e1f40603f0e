/*
 * Tests the HID-bridge RobiLap decoder end to end against a simulated device on a fake HID bridge,
 * with virtual time from a fake clock. The fixture connects the simulator and the bridge in both
 * directions, so each command the decoder writes reaches the simulator and each answer comes back
 * as device bytes. The decoder works on its own thread, so every test polls with WaitUntil after
 * it sends bytes or moves the clock. Sent and Turned make sure the decoder has caught up before
 * the clock moves on.
 */
#include "RobiLap_HidDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "FakeHidUart.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <gtest/gtest.h>

namespace {

struct RobiLapHidTest : ::testing::Test {
    TFakeClock clock;
    // Each scope is declared right after the fake it installs, and members are built in
    // declaration order, so the fake clock and HID backend are in place before the decoder exists.
    TClockScope clockScope{clock};
    TFakeHidBackend backend;
    THidBackendScope hidScope{backend};
    std::shared_ptr<TFakeHidBridge> bridge = std::make_shared<TFakeHidBridge>();
    TFakeDecoderHost host;
    TDecoder config;
    TRobiLapSimulator sim;
    // Held by pointer so it is built only after the wiring in the constructor body; declared last,
    // it is also destroyed before the simulator, host and bridge it uses.
    std::unique_ptr<TRobiLap_HidDecoder> decoder;

    RobiLapHidTest() {
        backend.Bridges << bridge;
        // Device to decoder: whatever the simulator emits arrives on the bridge as bytes the
        // device sent.
        sim.Output = [this](const QByteArray& bytes) { bridge->DeviceSends(bytes); };
        // Decoder to device: bytes the decoder writes to the bridge are handed to the simulator,
        // which answers through Output.
        bridge->OnHostBytes = [this](const QByteArray& bytes) { sim.HostBytes(bytes); };
        config.DecoderType = 4;
        config.InterfaceType = 1;
        decoder = std::make_unique<TRobiLap_HidDecoder>(host);
        decoder->Config = &config;
    }
    ~RobiLapHidTest() override {
        // Stop comes before Disconnect so the decoder thread no longer uses the bridge while it is
        // closed.
        decoder->Stop();
        decoder->Disconnect();
    }
    void StartOnline(quint16 id = 321) {
        ASSERT_TRUE(decoder->Connect());
        ASSERT_TRUE(decoder->InitDecoder());
        Sent(TRobiLapSimulator::Identification(id));
        ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    }
    // Sends the device's bytes through the bridge and waits until the decoder read and stamped
    // them: only then may the fake clock move on.
    void Sent(const QByteArray& bytes) {
        // The target is taken before sending, so bytes counted earlier cannot satisfy the wait.
        const qint64 target = decoder->Link().ReceivedBytes() + bytes.size();
        sim.Send(bytes);
        ASSERT_TRUE(WaitUntil([&] { return decoder->Link().ReceivedBytes() >= target; }));
    }
    static void Settle() {
        // The predicate is never true, so this always waits the full 150 ms to give the decoder
        // thread time; the false result is ignored on purpose.
        WaitUntil([] { return false; }, 150);
    }
    // Waits until the decoder thread finished a turn at the current virtual time.
    void Turned() {
        ASSERT_TRUE(WaitUntil([&] { return decoder->Link().LastTick() >= clock.SteadyMs(); }));
    }
};

} // namespace

TEST_F(RobiLapHidTest, OpensTheBridgeAt38400AndKeepsItsOtherLineSettings) {
    THidUart::TUartConfig before;
    before.BaudRate = 9600;
    before.Parity = 2;
    before.FlowControl = 1;
    before.DataBits = 2;
    before.StopBits = 1;
    bridge->SetConfig(before);
    ASSERT_TRUE(decoder->Connect());
    THidUart::TUartConfig expected = before;
    expected.BaudRate = 38400;
    EXPECT_EQ(bridge->Config(), expected);
}

TEST_F(RobiLapHidTest, NoBridgeOrTwoBridgesFailToConnect) {
    backend.Bridges.clear();
    EXPECT_FALSE(decoder->Connect());
    EXPECT_FALSE(decoder->Connected());
    decoder->Stop();
    backend.Bridges << bridge << std::make_shared<TFakeHidBridge>();
    EXPECT_FALSE(decoder->OpenDevice());
    EXPECT_EQ(decoder->DeviceCount(), 2);
}

TEST_F(RobiLapHidTest, IdentifiesHandsOverPassingsAndLogsTheTraffic) {
    config.LogCommunication = true;
    StartOnline(321);
    EXPECT_EQ(decoder->DecoderID(), 321u);
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(77, 5000, 3, 4) + TRobiLapSimulator::Passing(78, 5100, 3, 4));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_EQ(host.Passings()[1].TxNr, "78");
    // Times are relative to the first passing: 5100 - 5000 = 100.
    EXPECT_EQ(host.Passings()[1].Time, 100u);
    EXPECT_TRUE(decoder->ResetDecoderTime());
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; }));
    auto* log = dynamic_cast<TFakeCommLog*>(decoder->CommLog());
    ASSERT_NE(log, nullptr);
    QMutexLocker lock(&log->Lock);
    EXPECT_TRUE(log->Lines.contains("3:03B002")) << log->Lines.join("|").toStdString(); // the clock reset, sent
    EXPECT_TRUE(log->Lines.join("").contains("2:"));                                    // received bytes
}

TEST_F(RobiLapHidTest, MissingHeartbeatTurnsOfflineAndTheNextIdentificationSetsTheIdAgain) {
    StartOnline(1);
    host.State = 0;
    std::atomic<int> offline{0};
    decoder->OnStatusChange = [&](TBase_Decoder*, bool online) { offline += online ? 0 : 1; };
    clock.Advance(6001); // heartbeat 6 s old
    Settle();
    // After 6001 ms the heartbeat is not yet too old; after the second advance, 12002 ms in all,
    // the decoder must go offline and report it exactly once.
    EXPECT_TRUE(decoder->Online());
    clock.Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
    EXPECT_EQ(offline, 1);
    sim.Send(TRobiLapSimulator::Identification(2));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(decoder->DecoderID(), 2u);
}

TEST_F(RobiLapHidTest, UnansweredStatusRequestIsReportedAfterTwoSeconds) {
    StartOnline();
    sim.AnswerStatus = false;
    host.State = 3;
    Sent(TRobiLapSimulator::Identification(321));
    const int before = sim.StatusRequests;
    clock.Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return sim.StatusRequests == before + 1; }));
    // The status request went out at the 6001 ms mark; 1999 ms later no notice has come yet, and 2
    // ms more (2001 ms after the request) must raise it.
    clock.Advance(1999);
    Turned();
    EXPECT_EQ(host.CountNotices("T21022"), 0);
    clock.Advance(2);
    ASSERT_TRUE(WaitUntil([&] { return host.CountNotices("T21022") == 1; }));
}

TEST_F(RobiLapHidTest, PulledBridgeGoesOfflineAtOnceAndIsReopenedByItself) {
    StartOnline();
    const int opens = bridge->Opens();
    bridge->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
    EXPECT_FALSE(decoder->Connected());
    clock.Advance(6001); // still pulled: the attempt fails
    Settle();
    EXPECT_FALSE(decoder->Online());
    bridge->Plug();
    clock.Advance(6001);
    // Reopening goes through a failed attempt and a retry, hence the longer timeout.
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected() && decoder->Synchronised(); }, 30000));
    EXPECT_GT(bridge->Opens(), opens);
    sim.Send(TRobiLapSimulator::Identification(9));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(5, 50, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
}
