#include "Base_ComDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <utility>

namespace {

// A serial decoder with nothing of its own; it counts the reopens of its lost port.
class TPlainComDecoder : public TBase_ComDecoder {
public:
    using TBase_ComDecoder::TBase_ComDecoder;
    ~TPlainComDecoder() override { ShutdownPort(); }
    bool Disconnect() override { return ClosePort(); }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
    bool Reopen() { return ReopenIfLost(); }
    std::atomic<int> Reopened{0};
    std::atomic<int> ReceivedBytes{0};

protected:
    void DoRxChar(const QByteArray& bytes) override { ReceivedBytes += int(bytes.size()); }
    void OnTransportReopened() override { ++Reopened; }
};

// Virtual time that runs a step of the test the first time it is read after the step was set.
class THookClock : public TFakeClock {
public:
    qint64 SteadyMs() const override {
        if (Step)
            std::exchange(Step, nullptr)();
        return TFakeClock::SteadyMs();
    }
    mutable std::function<void()> Step;
};

} // namespace

// The port is lost, and while the decoder thread goes to reopen it the manager opens it again or
// closes it: the port stays as the manager left it, and no reopen is reported.
TEST(Base_ComDecoderTest, ReopenLeavesAPortOpenedOrClosedOnRequestMeanwhile) {
    struct Case {
        const char* Name;
        bool ConnectMeanwhile; // else a close
        bool OpenAfter;
    };
    const Case cases[] = {{"opened meanwhile", true, true}, {"closed meanwhile", false, false}};
    for (const Case& c : cases) {
        THookClock clock;
        TClockScope scope{clock};
        clock.Advance(10000);
        TFakeDecoderHost host;
        TRobiLapSimulator sim;
        TDecoder config;
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 38400;
        TPlainComDecoder decoder(host);
        decoder.Config = &config;
        ASSERT_TRUE(decoder.Connect()) << c.Name;
        sim.Unplug();
        ASSERT_TRUE(WaitUntil([&] { return decoder.TransportLost(); })) << c.Name;
        ASSERT_TRUE(sim.Plug()) << c.Name;
        // Read once the reopen found the port lost, before it opens it.
        clock.Step = [&] {
            if (c.ConnectMeanwhile)
                EXPECT_TRUE(decoder.Connect()) << c.Name;
            else
                EXPECT_TRUE(decoder.Disconnect()) << c.Name;
        };
        EXPECT_FALSE(decoder.Reopen()) << c.Name;
        EXPECT_FALSE(clock.Step) << c.Name;
        EXPECT_EQ(decoder.Reopened, 0) << c.Name;
        EXPECT_EQ(decoder.PortOpen(), c.OpenAfter) << c.Name;
        EXPECT_FALSE(decoder.TransportLost()) << c.Name;
    }
}

// The watchdog reads what the port holds while the device sends: a read that finds the bytes taken
// already is no failure of the port, which stays open and goes on receiving.
TEST(Base_ComDecoderTest, ReadingWhatThePortHoldsWhileTheDeviceSendsKeepsThePortOpen) {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TRobiLapSimulator sim;
    TDecoder config;
    config.SetComDevice(sim.PortPath());
    config.BaudRate = 38400;
    TPlainComDecoder decoder(host);
    decoder.Config = &config;
    ASSERT_TRUE(decoder.Connect());
    constexpr int kSends = 500;
    int sent = 0;
    for (; sent < kSends && decoder.PortOpen(); ++sent) {
        sim.Send(QByteArray(1, '\x07'));
        decoder.TakeBuffered();
    }
    EXPECT_EQ(sent, kSends);
    EXPECT_TRUE(decoder.PortOpen());
    EXPECT_FALSE(decoder.TransportLost());
    sim.Send(QByteArray(1, '\x07'));
    EXPECT_TRUE(WaitUntil([&] { return decoder.ReceivedBytes == sent + 1; })) << decoder.ReceivedBytes;
}
