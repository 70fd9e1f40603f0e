/*
 * Runs TAmbRC_USBDecoder against the AmbRC simulator through a fake USB backend, with simulator
 * output fed to the decoder as incoming bytes and decoder writes fed back to the simulator, which
 * counts the commands. Tests go through Connect, InitDecoder, passings, resets and Disconnect.
 * They poll with WaitUntil because the decoder reads on its own thread.
 */
#include "AmbRC_USBDecoder.h"
#include "AmbRCSimulator.h"
#include "AmbRC_Protocol.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "FakeUsb.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <gtest/gtest.h>

namespace {

using TSim = TAmbRCSimulator;

struct AmbRCUsbTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TFakeUsbBackend backend;
    TSim sim;
    std::unique_ptr<TAmbRC_USBDecoder> decoder;

    AmbRCUsbTest() {
        sim.Unplug(); // the device is behind the fake USB backend, not on a pseudo-terminal
        // Together with the next line this closes the loop: device output becomes host input, and
        // host writes become device input.
        sim.Output = [this](const QByteArray& bytes) { backend.ToHost(bytes); };
        backend.State->OnWrite = [this](const QByteArray& bytes) { sim.HostBytes(bytes); };
        config.InterfaceType = 1;
        config.UsbVendorId = 0x1234;
        config.UsbProductId = 0x5678;
        config.WatchDog = true;
        decoder = std::make_unique<TAmbRC_USBDecoder>(host);
        // Config points at the fixture's member, so a test may change ids or flags before Connect.
        decoder->Config = &config;
    }
    // Stop and Disconnect run while host, backend and simulator still exist; decoder, the last
    // member, is destroyed before them.
    ~AmbRCUsbTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
};

} // namespace

TEST_F(AmbRCUsbTest, ConnectFailsWithoutIdsOrDevice) {
    struct Case {
        const char* Name;
        quint16 Vendor;
        quint16 Product;
        bool Present;
    };
    const Case cases[] = {
        {"no vendor id set", 0, 0x5678, true},
        {"no product id set", 0x1234, 0, true},
        {"another device", 0x1234, 0x9999, true},
        {"no device plugged", 0x1234, 0x5678, false},
    };
    // Every case must fail without opening the device; the open count below covers all four
    // together.
    for (const Case& c : cases) {
        config.UsbVendorId = c.Vendor;
        config.UsbProductId = c.Product;
        backend.SetPresent(c.Present);
        EXPECT_FALSE(decoder->Connect()) << c.Name;
        EXPECT_FALSE(decoder->Connected()) << c.Name;
        EXPECT_FALSE(decoder->InitDecoder()) << c.Name;
    }
    EXPECT_EQ(backend.State->Opens, 0);
}

TEST_F(AmbRCUsbTest, StartsReadsAndCountsPassings) {
    config.DecoderID = 0;
    ASSERT_TRUE(decoder->Connect());
    EXPECT_EQ(decoder->DevicePath(), "usb:1:7");
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_TRUE(decoder->Online());
    EXPECT_EQ(decoder->DecoderID(), 4711u);
    // The simulator gets two start commands: the first with the configured id 0, the second with
    // 4711, the id its identification reported.
    EXPECT_EQ(sim.StartIds, QList<quint32>({0, 4711}));
    EXPECT_EQ(sim.AfterStartCommands, 1);
    // State 5 is outside a heat, so the first passing sets the base: 10.125 s gives 10125, and
    // 11.0 s then gives 11000 - 10125 = 875.
    host.State = 5;
    sim.Send(TSim::Passing(1, "2001", "10.125", 6, 77) + TSim::Passing(2, "2002", "11.0", 7, 78));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_EQ(host.Passings()[0].Source, 1);
    EXPECT_EQ(host.Passings()[0].Time, 10125u);
    EXPECT_EQ(host.Passings()[1].Time, 875u);
    EXPECT_EQ(host.Passings()[1].Strength, 78);
    // A record that cannot be parsed is dropped without a notice on USB.
    sim.Send(TSim::Passing(3, "2003", "x", 1, 1));
    // The predicate never holds; this only waits out the 200 ms timeout so the reading thread
    // handles the bad record.
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(host.PassingCount(), 2);
    EXPECT_TRUE(host.Notices().isEmpty());
    ASSERT_TRUE(decoder->ResetDecoderTime());
    EXPECT_EQ(sim.ResetCommands, 1);
    // The old base holds until a time of the new clock shows.
    EXPECT_TRUE(decoder->ClockResetPending());
}

TEST_F(AmbRCUsbTest, PulledDeviceGoesOfflineAndIsOpenedAndStartedAgain) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    // The start's answers are read before the clock moves on.
    ASSERT_TRUE(backend.WaitTaken());
    // Failing transfers make the decoder lose the device, so it must go offline and report itself
    // disconnected.
    backend.SetFailing(true);
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
    EXPECT_FALSE(decoder->Connected());
    clock.Advance(1001);
    // A third start command shows a reopen and restart after the loss; Opens of 2 below counts the
    // first open and this one.
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected() && sim.StartCommands >= 3; }));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    sim.Send(TSim::Passing(5, "5", "5.0", 1, 1));
    EXPECT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    EXPECT_EQ(backend.State->Opens, 2);
}

TEST_F(AmbRCUsbTest, DisconnectSaysGoodbyeAndClosesTheDevice) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_TRUE(decoder->Disconnect());
    // Disconnect sends exactly one goodbye and closes the device.
    EXPECT_EQ(sim.Goodbyes, 1);
    EXPECT_FALSE(decoder->DeviceOpen());
    EXPECT_TRUE(decoder->ResetDecoderTime()); // closed: nothing to send, no failure
}
