#include "Core_DecoderManager.h"
#include "Amb20Simulator.h"
#include "AmbBinarySimulator.h"
#include "AmbRC3_NetDecoder.h"
#include "AmbRCSimulator.h"
#include "FakeDecoderHost.h"
#include "FakeHidUart.h"
#include "GiroZSimulator.h"
#include "KyoshoIcTagSimulator.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"
#include "RobiLap_ComDecoder.h"
#include "SerialTaken.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct DecoderManagerTest : ::testing::Test {
    TTempProgramFolder folder{false};
    TFakeDecoderHost host;
    TRobiLapSimulator sim;
    QStringList statusTexts;

    void WriteIni(const QString& text) {
        const QString path = TDecoderList::FilePath();
        QFile::remove(path);
        WriteFile(path, text.toLatin1());
    }
    QString RobiLapSection(const QString& port, int baud = 38400) {
        return QStringLiteral(
                   "[RobiLap]\r\nActive=1\r\nDecoderType=2\r\nInterfaceType=0\r\nComPort=%1\r\nBaudRate=%2\r\n")
            .arg(port)
            .arg(baud);
    }
    QString AmbRC3TcpSection(quint16 port) {
        return QStringLiteral("[AMBrc3]\r\nActive=1\r\nDecoderType=3\r\nInterfaceType=2\r\nAddress=127.0.0.1\r\n"
                              "Port=%1\r\n")
            .arg(port);
    }
    // Starts the manager's RobiLap decoder on device, online, and a heat: its zero, and the reset of
    // the device's clock, which the device answers. The decoder, or null after a failure.
    TRobiLap_ComDecoder* StartRobiLapHeat(TCore_DecoderManager& manager, TRobiLapSimulator& device,
                                          TFakeDecoderHost& passings, TFakeClock& clock) {
        manager.StartDecoder();
        if (!manager.WaitIdle())
            return nullptr;
        auto* decoder = dynamic_cast<TRobiLap_ComDecoder*>(manager.Decoder());
        if (!decoder || !WaitUntil([&] { return device.ResetRequests == 1; }))
            return nullptr;
        device.Send(TRobiLapSimulator::Identification(3));
        if (!WaitUntil([&] { return decoder->Online(); }))
            return nullptr;
        passings.State = 0;
        const quint32 frames = decoder->Link().FramesSeen();
        manager.ResetDecoderTime(clock.SteadyMs());
        if (!WaitUntil([&] { return device.ResetRequests == 2 && decoder->Link().FramesSeen() > frames; }))
            return nullptr;
        return decoder;
    }
    std::unique_ptr<TCore_DecoderManager> MakeManager() {
        auto manager = std::make_unique<TCore_DecoderManager>(host);
        manager->OnStatusText = [this](const QString& text) { statusTexts << text; };
        return manager;
    }
    QStringList ManagerNotices() const {
        QStringList texts;
        for (const TFakeNotice& n : host.Notices()) {
            EXPECT_EQ(n.Title, "Decoder Manager");
            EXPECT_EQ(n.DurationMs, 10000);
            texts << n.Text;
        }
        return texts;
    }
};

} // namespace

TEST_F(DecoderManagerTest, StartsTheActiveRobiLapAndShowsItsState) {
    WriteIni(RobiLapSection(sim.PortPath()));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    ASSERT_NE(manager->Decoder(), nullptr);
    EXPECT_EQ(manager->CurrentType(), 4);
    EXPECT_EQ(manager->CurrentInterface(), 0);
    EXPECT_TRUE(ManagerNotices().isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; })); // the start resets the device clock once
    sim.Send(TRobiLapSimulator::Identification(3));
    ASSERT_TRUE(WaitUntil([&] { return statusTexts.contains(" T16532 : Online"); }));
    EXPECT_EQ(statusTexts.first(), "  T16532 : Offline");
    manager->ResetDecoderTime();
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 2; }));
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return statusTexts.last() == " T16532 : Offline"; }));
}

TEST_F(DecoderManagerTest, FailuresAreReportedAndLeaveNoCurrentType) {
    struct Case {
        const char* Name;
        QString Ini;
        bool Silent;
        QStringList Notices;
        bool HasDecoder;
    };
    const Case cases[] = {
        {"no active section", "[A]\r\nDecoderType=1\r\n", false, {"T11016"}, false},
        {"port cannot be opened", RobiLapSection("/nonexistent/ttyX"), false, {"T11017"}, true},
        {"silent device", RobiLapSection(sim.PortPath()), true, {"T11033 T16532"}, true},
    };
    for (const Case& c : cases) {
        host.CloseNotices();
        const int before = host.Notices().size();
        WriteIni(c.Ini);
        sim.AnswerStatus = !c.Silent;
        auto manager = MakeManager();
        manager->StartDecoder();
        ASSERT_TRUE(manager->WaitIdle()) << c.Name;
        EXPECT_EQ(ManagerNotices().mid(before), c.Notices) << c.Name;
        EXPECT_EQ(manager->Decoder() != nullptr, c.HasDecoder) << c.Name;
        EXPECT_EQ(manager->CurrentType(), 8) << c.Name;
        EXPECT_EQ(manager->CurrentInterface(), 3) << c.Name;
    }
}

TEST_F(DecoderManagerTest, EmptyClassCellsStartNothingAndSayNothing) {
    const QString inis[] = {"[X]\r\nActive=1\r\nDecoderType=7\r\n",
                            "[A]\r\nActive=1\r\nDecoderType=0\r\nInterfaceType=1\r\n"};
    for (const QString& ini : inis) {
        WriteIni(ini);
        auto manager = MakeManager();
        manager->StartDecoder();
        ASSERT_TRUE(manager->WaitIdle());
        EXPECT_EQ(manager->Decoder(), nullptr);
        EXPECT_TRUE(host.Notices().isEmpty());
        EXPECT_TRUE(statusTexts.isEmpty());
    }
}

TEST_F(DecoderManagerTest, RestartReconnectsChangedPortSettingsOnTheSameObject) {
    WriteIni(RobiLapSection(sim.PortPath()));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    TBase_Decoder* first = manager->Decoder();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; }));
    manager->DecoderList().FirstActive()->BaudRate = 19200;
    manager->RestartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    EXPECT_EQ(manager->Decoder(), first);
    EXPECT_FALSE(first->SettingsChanged());
    EXPECT_TRUE(first->Connected());
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(sim.ResetRequests, 1); // a reconnect does not reset the clock

    manager->DecoderList().FirstActive()->SetActive(false);
    manager->RestartDecoder(); // nothing active: the running decoder stays
    ASSERT_TRUE(manager->WaitIdle());
    EXPECT_EQ(manager->Decoder(), first);
}

TEST_F(DecoderManagerTest, RestartAskedDuringAStartRunsAfterIt) {
    TFakeHidBackend noBridge;
    THidBackendScope hidScope(noBridge);
    WriteIni(RobiLapSection(sim.PortPath()));
    auto manager = MakeManager();
    manager->StartDecoder();
    EXPECT_TRUE(manager->Busy());
    manager->DecoderList().FirstActive()->InterfaceType = 1; // another class: a full restart
    manager->RestartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    EXPECT_FALSE(manager->Busy());
    // The restart ran after the start: the serial decoder made way for the bridge class.
    ASSERT_NE(manager->Decoder(), nullptr);
    EXPECT_EQ(dynamic_cast<TRobiLap_ComDecoder*>(manager->Decoder()), nullptr);
}

TEST_F(DecoderManagerTest, RestartArrivingDuringAReconnectRunsAfterIt) {
    TFakeHidBackend noBridge;
    THidBackendScope hidScope(noBridge);
    WriteIni(RobiLapSection(sim.PortPath()));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    ASSERT_EQ(manager->CurrentType(), 4);
    // A baud-rate change reconnects and synchronises again; a restart to another class arrives in
    // the middle of it, while this thread runs its events.
    manager->DecoderList().FirstActive()->BaudRate = 19200;
    bool arrivedDuringReconnect = false;
    QTimer::singleShot(100, [&] {
        arrivedDuringReconnect = manager->Busy();
        manager->DecoderList().FirstActive()->InterfaceType = 1;
        manager->RestartDecoder();
    });
    manager->RestartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    EXPECT_TRUE(arrivedDuringReconnect);
    ASSERT_NE(manager->Decoder(), nullptr);
    EXPECT_EQ(dynamic_cast<TRobiLap_ComDecoder*>(manager->Decoder()), nullptr);
}

TEST_F(DecoderManagerTest, StartLeavesTheWindowThreadFreeAndReportsItsResultLater) {
    struct Case {
        const char* Name;
        bool Silent;
        bool Chatter; // a line that never falls quiet
    };
    const Case cases[] = {{"silent device", true, false}, {"line never quiet", false, true}};
    for (const Case& c : cases) {
        host.CloseNotices();
        const int before = host.Notices().size();
        statusTexts.clear();
        WriteIni(RobiLapSection(sim.PortPath()));
        // The chattering device does not answer either: a line that a busy machine saw fall quiet
        // still makes a failed start.
        sim.AnswerStatus = !c.Silent && !c.Chatter;
        QTimer chatter;
        QObject::connect(&chatter, &QTimer::timeout, [&] { sim.Send(QByteArray(1, '\x07')); });
        if (c.Chatter)
            chatter.start(40);
        auto manager = MakeManager();
        QElapsedTimer timer;
        timer.start();
        manager->StartDecoder();
        // A start waited for would take at least the quiet line and the status answer's time-out.
        EXPECT_LT(timer.elapsed(), TRobiLap_Link::kQuietMs + TRobiLap_ComDecoder::kProbeMs) << c.Name;
        // The window thread runs its events while the decoder starts.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        ASSERT_TRUE(manager->WaitIdle()) << c.Name;
        EXPECT_GE(ticks, 10) << c.Name;
        EXPECT_EQ(ManagerNotices().mid(before), QStringList({"T11033 T16532"})) << c.Name;
        EXPECT_EQ(statusTexts.value(0), "  T16532 : Offline") << c.Name;
        sim.AnswerStatus = true;
    }
}

TEST_F(DecoderManagerTest, ClosingDuringAStartEndsItsWaitsAtOnce) {
    WriteIni(RobiLapSection(sim.PortPath()));
    // The synchronisation would wait its full 5 s, and a line that a busy machine saw fall quiet
    // still leaves the silent device's answer to wait for: the start takes 1.25 s at the least.
    sim.AnswerStatus = false;
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [&] { sim.Send(QByteArray(1, '\x07')); });
    chatter.start(40);
    auto manager = MakeManager();
    manager->StartDecoder();
    WaitUntil([] { return false; }, 300);
    ASSERT_TRUE(manager->Busy());
    QElapsedTimer timer;
    timer.start();
    manager.reset();
    EXPECT_LT(timer.elapsed(), TRobiLap_Link::kSyncLimitMs / 2);
}

TEST_F(DecoderManagerTest, StopNeverWaitsForAPassingThatWaitsForTheWindowThread) {
    WriteIni(RobiLapSection(sim.PortPath()));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    ASSERT_EQ(manager->CurrentType(), 4);
    sim.Send(TRobiLapSimulator::Identification(1));
    ASSERT_TRUE(WaitUntil([&] { return manager->Decoder()->Online(); }));
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(9, 100, 1, 1));
    // Only the simulator reads here, so the port thread is left waiting for this thread.
    sim.ReadPending();
    QThread::msleep(100);
    manager->StopDecoder();
    // The stop runs on the control thread; this thread waits for it without running events.
    QElapsedTimer stopped;
    stopped.start();
    while (manager->Busy() && stopped.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_FALSE(manager->Busy());
    EXPECT_EQ(manager->Decoder(), nullptr);
    // One row: a time still waiting is handed over held, then counted when the stop decides it.
    WaitUntil([&] { return host.RowCount() == 1 && host.PassingCount() >= 1; }, 5000);
    EXPECT_EQ(host.RowCount(), 1);
}

TEST_F(DecoderManagerTest, BridgeWithoutDeviceIsReportedAndComesOnlineWhenPlugged) {
    TFakeClock clock;
    TClockScope clockScope(clock);
    TFakeHidBackend backend;
    THidBackendScope hidScope(backend);
    auto bridge = std::make_shared<TFakeHidBridge>();
    sim.Output = [&](const QByteArray& bytes) { bridge->DeviceSends(bytes); };
    bridge->OnHostBytes = [&](const QByteArray& bytes) { sim.HostBytes(bytes); };
    WriteIni("[RobiLap]\r\nActive=1\r\nDecoderType=2\r\nInterfaceType=1\r\n");
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    EXPECT_EQ(ManagerNotices(), QStringList({"T11031"}));
    EXPECT_EQ(manager->CurrentType(), 8);
    ASSERT_NE(manager->Decoder(), nullptr);
    backend.Bridges << bridge; // plugged in later: the decoder finds it by itself
    clock.Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return manager->Decoder()->Synchronised(); }, 30000));
    sim.Send(TRobiLapSimulator::Identification(5));
    ASSERT_TRUE(WaitUntil([&] { return statusTexts.contains(" T16532 : Online"); }));
    manager->StopDecoder();
    ASSERT_TRUE(manager->WaitIdle());
}

TEST_F(DecoderManagerTest, ClassTableHasThePcClockFamilies) {
    struct Case {
        quint8 Type;
        quint8 Interface;
        QString Name;
    };
    const Case cases[] = {{6, 0, "T16534"}, {7, 0, "T1202"}, {6, 1, ""}, {7, 2, ""}};
    for (const Case& c : cases) {
        auto decoder = TCore_DecoderManager::CreateDecoder(c.Type, c.Interface, host);
        EXPECT_EQ(decoder ? decoder->GetDecoderName() : QString(), c.Name) << int(c.Type) << " " << int(c.Interface);
    }
}

TEST_F(DecoderManagerTest, ClassTableHoldsTheAmbCells) {
    struct Case {
        quint8 Type;
        quint8 Interface;
        const char* Name; // empty: no class
    };
    const Case cases[] = {
        {0, 0, "T16529"}, {0, 1, ""},       {0, 2, ""}, {1, 0, "T16530"}, {1, 1, "T16530"},
        {1, 2, ""},       {2, 0, "T16531"}, {2, 1, ""}, {2, 2, "T16531"}, {3, 0, "T16533"},
        {3, 1, ""},       {3, 2, "T16533"}, {4, 2, ""}, {5, 0, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TBase_Decoder> decoder = TCore_DecoderManager::CreateDecoder(c.Type, c.Interface, host);
        EXPECT_EQ(decoder ? decoder->GetDecoderName() : QString(), c.Name) << int(c.Type) << "/" << int(c.Interface);
    }
}

TEST_F(DecoderManagerTest, UsbDecoderWithoutDeviceFailsItsStartAndIsReported) {
    // AMBrc on USB (ini type 1, interface 1) with no ids set, then with ids of a device that is not there.
    for (const char* ids : {"", "USB-VendorID=0x1234\r\nUSB-ProductID=5678\r\n"}) {
        host.CloseNotices();
        const int before = host.Notices().size();
        WriteIni(QStringLiteral("[AMBrc]\r\nActive=1\r\nDecoderType=1\r\nInterfaceType=1\r\n") + ids);
        auto manager = MakeManager();
        manager->StartDecoder();
        ASSERT_TRUE(manager->WaitIdle());
        EXPECT_EQ(ManagerNotices().mid(before), QStringList({"T11031"})) << ids;
        EXPECT_EQ(manager->CurrentType(), 8);
        EXPECT_EQ(manager->CurrentInterface(), 3);
    }
}

TEST_F(DecoderManagerTest, StartsAnAmbRC3OnTcpAndShowsItsState) {
    TAmbBinarySimulator device;
    const quint16 port = device.ListenTcp();
    ASSERT_NE(port, 0);
    WriteIni(AmbRC3TcpSection(port));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    EXPECT_TRUE(ManagerNotices().isEmpty());
    EXPECT_EQ(manager->CurrentType(), 2);
    EXPECT_EQ(manager->CurrentInterface(), 2);
    ASSERT_TRUE(WaitUntil([&] { return statusTexts.contains(" T16531 : Online"); }));
    EXPECT_TRUE(WaitUntil([&] { return device.TimeRequests == 2; })); // the start and its clock reset each ask
    device.Send(TAmbBinarySimulator::Passing(1, 4711, device.ClockUs + 500000, 90, 4));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    EXPECT_EQ(host.Passings()[0].TxNr, "4711");
    EXPECT_EQ(host.Passings()[0].Time, 500u);
}

// The heat starts while an AMB 20 still waits out its start (its clock not restarted by the reset
// that follows): the passings before and after that reset are timed from the heat's start alike.
TEST_F(DecoderManagerTest, HeatStartedWhileAnAmb20StartsIsTimedFromTheHeatsStart) {
    TFakeClock clock;
    TClockScope scope{clock};
    TAmb20Simulator device;
    WriteIni(QStringLiteral("[AMB20]\r\nActive=1\r\nDecoderType=0\r\nInterfaceType=0\r\nComPort=%1\r\n")
                 .arg(device.PortPath()));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(WaitUntil([&] { return device.StartCommands == 1; }));
    const qint64 dayMs = 10 * 3600000; // the device's time of day at the heat's start
    host.State = 0;
    manager->ResetDecoderTime();
    const qint64 start = clock.SteadyMs();
    const auto at = [&](qint64 heatMs) { clock.Advance(start + heatMs - clock.SteadyMs()); };
    // Each passing is read before the clock moves on; the first one waits for a second time of
    // the device's clock to tell it.
    at(2000);
    device.Send(TAmb20Simulator::Passing("01", dayMs + 2000, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.RowCount() == 1; }));
    at(3500); // the decoder's own start sends its reset now
    ASSERT_TRUE(manager->WaitIdle());
    at(3600);
    device.Send(TAmb20Simulator::Passing("02", dayMs + 3600, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.RowCount() == 2; }));
    at(19000);
    device.Send(TAmb20Simulator::Passing("01", dayMs + 19000, 1));
    ASSERT_TRUE(WaitUntil([&] { return AllCounted(host.Rows(), 3); }));
    const std::vector<TPassingRow> rows = host.Rows();
    const quint32 expected[] = {2000, 3600, 19000};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(rows[i].Likeliest) << i;
        EXPECT_EQ(rows[i].Time, expected[i]) << i;
    }
}

// The heat starts while the device's port is gone, so no reset reaches it: when it is back with the
// clock it kept, its passings count from the heat's start.
TEST_F(DecoderManagerTest, HeatStartedWhileTheDeviceIsUnpluggedIsTimedFromTheHeatsStart) {
    TFakeClock clock;
    TClockScope scope{clock};
    WriteIni(RobiLapSection(sim.PortPath()));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; }));
    const qint64 deviceZero = clock.SteadyMs(); // the start reset the device's clock
    const auto online = [&] {
        QElapsedTimer sent;
        return WaitUntil([&] {
            if (!sent.isValid() || sent.elapsed() > 500) {
                sim.Send(TRobiLapSimulator::Identification(3));
                sent.start();
            }
            return manager->Decoder()->Online();
        });
    };
    ASSERT_TRUE(online());
    host.State = 5;
    clock.Advance(5000);
    sim.Send(TRobiLapSimulator::Passing(7, quint32(clock.SteadyMs() - deviceZero), 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !manager->Decoder()->Connected(); }));
    clock.Advance(60000);
    const qint64 heatStart = clock.SteadyMs();
    host.State = 0;
    manager->ResetDecoderTime();
    ASSERT_TRUE(manager->WaitIdle());
    clock.Advance(10000);
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return manager->Decoder()->Connected(); }));
    ASSERT_TRUE(online());
    for (const qint64 heatMs : {12000, 29000}) {
        clock.Advance(heatStart + heatMs - clock.SteadyMs());
        const int count = host.PassingCount();
        sim.Send(TRobiLapSimulator::Passing(7, quint32(clock.SteadyMs() - deviceZero), 1, 1));
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == count + 1; }));
        EXPECT_FALSE(host.Passings().back().Stale) << heatMs;
        EXPECT_EQ(host.Passings().back().Time, quint32(heatMs));
    }
}

// The heat starts while the device's port is gone; the device comes back on a clock it started
// again at the replug and sends passings before its first identification: the reopened port lets
// its first time decide, so each counts from the heat's start and every lap is the device's.
// The program ends mid-heat (a signal, its window closed) right after the device sent a passing:
// the window thread runs no event any more, and the device sends nothing that would tell the
// passing's clock. The passing is still one row, counted in the heat, once the manager is gone.
TEST_F(DecoderManagerTest, EndingMidHeatCountsThePassingsTheDecoderStillHeld) {
    struct Case {
        const char* Name;
        qint64 ReadAtMs; // heat time the passing made at 2000 ms is read at
        bool Waits;      // its time waits for the device's later times
    };
    const Case cases[] = {{"counted, not yet handed over", 2000, false},
                          {"late: the clock it is on waits for later times", 3500, true}};
    for (const Case& c : cases) {
        TFakeClock clock;
        TClockScope scope{clock};
        TRobiLapSimulator device;
        TFakeDecoderHost passings;
        WriteIni(RobiLapSection(device.PortPath()));
        auto manager = std::make_unique<TCore_DecoderManager>(passings);
        TRobiLap_ComDecoder* decoder = StartRobiLapHeat(*manager, device, passings, clock);
        ASSERT_NE(decoder, nullptr) << c.Name;
        clock.Advance(c.ReadAtMs);
        const quint32 before = decoder->Link().FramesSeen();
        device.Send(TRobiLapSimulator::Passing(7, 2000, 1, 1));
        // Taken by the port thread while this thread runs no event, as a program that ends at once.
        QElapsedTimer read;
        read.start();
        while (decoder->Link().FramesSeen() == before && read.elapsed() < 5000)
            QThread::msleep(2);
        ASSERT_GT(decoder->Link().FramesSeen(), before) << c.Name;
        ASSERT_EQ(decoder->WaitingTimes(), c.Waits ? 1 : 0) << c.Name;
        manager.reset();
        const std::vector<TPassingRow> rows = passings.Rows();
        ASSERT_EQ(rows.size(), 1u) << c.Name;
        EXPECT_TRUE(rows[0].Counted) << c.Name;
        // Late, it is read on the clock the reset started or on one started as it was made.
        EXPECT_GE(rows[0].Time, 1900u) << c.Name;
        EXPECT_LE(rows[0].Time, quint32(c.ReadAtMs + 100)) << c.Name;
    }
}

// Out of step after stray bytes, a heartbeat waits for two good frames behind it, and the passing
// that follows it waits with it. The device sends nothing more: the program ends (the manager
// goes while the port is open) or the device's line hangs up first. The passing is still one row,
// counted in the heat.
TEST_F(DecoderManagerTest, EndingMidHeatCountsAPassingTheLineStillHeldBehindAHeartbeat) {
    struct Case {
        const char* Name;
        bool HangUpFirst;
    };
    const Case cases[] = {{"the manager goes first", false}, {"the line hangs up first", true}};
    for (const Case& c : cases) {
        TFakeClock clock;
        TClockScope scope{clock};
        TRobiLapSimulator device;
        TFakeDecoderHost passings;
        WriteIni(RobiLapSection(device.PortPath()));
        auto manager = std::make_unique<TCore_DecoderManager>(passings);
        TRobiLap_ComDecoder* decoder = StartRobiLapHeat(*manager, device, passings, clock);
        ASSERT_NE(decoder, nullptr) << c.Name;
        clock.Advance(2000);
        const QByteArray stray("\x44", 1);
        const QByteArray sent = stray + TRobiLapSimulator::Identification(3) + QByteArray("\x00\x07", 2) +
                                TRobiLapSimulator::Passing(7, 2000, 1, 1);
        device.Send(sent);
        // Read, all but the stray byte in front, and held.
        ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Buffered() == sent.size() - 1; })) << c.Name;
        if (c.HangUpFirst) {
            device.Unplug();
            ASSERT_TRUE(WaitUntil([&] { return !decoder->Connected(); })) << c.Name;
        }
        manager.reset();
        const std::vector<TPassingRow> rows = passings.Rows();
        ASSERT_EQ(rows.size(), 1u) << c.Name;
        EXPECT_TRUE(rows[0].Counted) << c.Name;
        EXPECT_GE(rows[0].Time, 1900u) << c.Name;
        EXPECT_LE(rows[0].Time, 2100u) << c.Name;
    }
}

TEST_F(DecoderManagerTest, DeviceBackOnANewClockCountsFromTheHeatsStartBeforeItAnnouncesItself) {
    TFakeClock clock;
    TClockScope scope{clock};
    WriteIni(RobiLapSection(sim.PortPath()));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; }));
    const qint64 deviceZero = clock.SteadyMs();
    QElapsedTimer sent;
    ASSERT_TRUE(WaitUntil([&] {
        if (!sent.isValid() || sent.elapsed() > 500) {
            sim.Send(TRobiLapSimulator::Identification(3));
            sent.start();
        }
        return manager->Decoder()->Online();
    }));
    host.State = 5;
    clock.Advance(5000);
    sim.Send(TRobiLapSimulator::Passing(7, quint32(clock.SteadyMs() - deviceZero), 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !manager->Decoder()->Connected(); }));
    clock.Advance(60000);
    const qint64 heatStart = clock.SteadyMs();
    host.State = 0;
    manager->ResetDecoderTime();
    ASSERT_TRUE(manager->WaitIdle());
    clock.Advance(10000);
    ASSERT_TRUE(sim.Plug());
    const qint64 restart = clock.SteadyMs(); // the device starts its clock again
    clock.Advance(1001);
    auto* decoder = dynamic_cast<TRobiLap_ComDecoder*>(manager->Decoder());
    ASSERT_NE(decoder, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected() && decoder->Synchronised(); }));
    ASSERT_FALSE(decoder->Online());
    // Its first times may wait until its later ones tell its clock; each is read before the
    // clock moves on.
    const size_t before = host.Rows().size();
    const qint64 heatMs[] = {12000, 12600, 29000, 29600, 46000, 46600};
    for (size_t i = 0; i < std::size(heatMs); ++i) {
        clock.Advance(heatStart + heatMs[i] - clock.SteadyMs());
        sim.Send(TRobiLapSimulator::Passing(quint32(7 + i % 2), quint32(clock.SteadyMs() - restart), 1, 1));
        ASSERT_TRUE(WaitUntil([&] { return host.Rows().size() == before + i + 1; })) << heatMs[i];
    }
    ASSERT_TRUE(WaitUntil([&] { return AllCounted(host.Rows(), before + std::size(heatMs)); }));
    const std::vector<TPassingRow> rows = host.Rows();
    for (size_t i = 0; i < std::size(heatMs); ++i) {
        const TPassingRow& row = rows[before + i];
        EXPECT_EQ(row.Tx, QString::number(7 + i % 2)) << heatMs[i];
        EXPECT_NEAR(double(row.Time), double(heatMs[i]), 100.0) << heatMs[i];
        if (i >= 2) {
            EXPECT_EQ(row.Time - rows[before + i - 2].Time, 17000u) << heatMs[i];
        }
    }
}

// A GiroZ or Kyosho IC-Tag device on its port that sends nothing at the start (no car on the
// track yet) has started: no failure, and the start took its time base.
TEST_F(DecoderManagerTest, QuietPcClockDeviceIsNoFailedStart) {
    struct Case {
        const char* Name;
        int IniType;
        quint8 Type;
    };
    const Case cases[] = {{"Kyosho IC-Tag", 5, 6}, {"GiroZ", 6, 7}};
    for (const Case& c : cases) {
        TKyoshoIcTagSimulator quiet;
        quiet.Answer = false;
        WriteIni(QStringLiteral("[Quiet]\r\nActive=1\r\nDecoderType=%1\r\nInterfaceType=0\r\nComPort=%2\r\n"
                                "BaudRate=38400\r\nWatchDog=1\r\n")
                     .arg(c.IniType)
                     .arg(quiet.PortPath()));
        const int before = host.Notices().size();
        auto manager = MakeManager();
        manager->StartDecoder();
        ASSERT_TRUE(manager->WaitIdle()) << c.Name;
        EXPECT_EQ(host.Notices().size(), before) << c.Name;
        EXPECT_EQ(manager->CurrentType(), c.Type) << c.Name;
        ASSERT_NE(manager->Decoder(), nullptr) << c.Name;
        EXPECT_NE(manager->Decoder()->TimeBase(), 0) << c.Name;
    }
}

// A decoder that went offline and is heard again: the offline notice is taken back, each time.
TEST_F(DecoderManagerTest, OfflineNoticeIsTakenBackWhenTheDecoderIsOnlineAgain) {
    TFakeClock clock;
    TClockScope scope{clock};
    TAmbBinarySimulator device;
    const quint16 port = device.ListenTcp();
    ASSERT_NE(port, 0);
    WriteIni(AmbRC3TcpSection(port) + QStringLiteral("WatchDog=1\r\n"));
    auto manager = MakeManager();
    manager->StartDecoder();
    ASSERT_TRUE(manager->WaitIdle());
    ASSERT_TRUE(WaitUntil([&] { return statusTexts.contains(" T16531 : Online"); }));
    // The start asks for the time twice (its start and its clock reset): both answers are read
    // before the clock moves on, or a late one would be the device heard after the silence.
    auto* decoder = dynamic_cast<TAmbRC3_NetDecoder*>(manager->Decoder());
    ASSERT_NE(decoder, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return device.TimeRequests == 2 && decoder->Link().Handled() == 2; }));
    const QString offline = "T21028 T16531";
    for (int silence = 1; silence <= 2; ++silence) {
        clock.Advance(20001);
        clock.Advance(5001); // the next watchdog turn
        ASSERT_TRUE(WaitUntil([&] { return host.CountNotices(offline) == silence; })) << silence;
        EXPECT_TRUE(host.NoticeOpen(TBase_Decoder::kTitle, offline)) << silence;
        device.Send(TAmbBinarySimulator::Status(3));
        EXPECT_TRUE(WaitUntil([&] { return !host.NoticeOpen(TBase_Decoder::kTitle, offline); })) << silence;
        ASSERT_TRUE(WaitUntil([&] { return manager->Decoder()->Online(); })) << silence;
    }
}

// A start that the device never answers, or a restart with port settings that cannot be opened, is
// told once: the silence that follows adds no offline notice.
TEST_F(DecoderManagerTest, FailedStartOrReconnectIsToldOnceAndNotAgainAsOffline) {
    struct Case {
        const char* Name;
        bool Reconnect;
        const char* Notice;
    };
    for (const Case& c : {Case{"start", false, "T11033 T16530"}, Case{"reconnect", true, "T11017"}}) {
        TFakeClock clock;
        TClockScope scope{clock};
        TAmbRCSimulator device;
        device.Identify = c.Reconnect;
        host.CloseNotices();
        const int before = host.Notices().size();
        WriteIni(QStringLiteral("[AMBrc]\r\nActive=1\r\nDecoderType=1\r\nInterfaceType=0\r\nComPort=%1\r\n"
                                "BaudRate=9600\r\nWatchDog=1\r\n")
                     .arg(device.PortPath()));
        auto manager = MakeManager();
        manager->StartDecoder();
        ASSERT_TRUE(manager->WaitIdle()) << c.Name;
        ASSERT_NE(manager->Decoder(), nullptr) << c.Name;
        if (c.Reconnect) {
            ASSERT_TRUE(WaitUntil([&] { return manager->Decoder()->Online(); }));
            manager->DecoderList().FirstActive()->SetComDevice(device.PortPath() + QStringLiteral("-gone"));
            manager->RestartDecoder();
            ASSERT_TRUE(manager->WaitIdle());
        } else {
            ASSERT_TRUE(manager->Decoder()->isRunning()); // it asks the device again every 6 s
        }
        for (int i = 0; i < 6; ++i) {
            clock.Advance(5001);
            WaitUntil([] { return false; }, 60);
        }
        QStringList texts;
        for (const TFakeNotice& n : host.Notices().mid(before)) {
            EXPECT_EQ(n.Title, TBase_Decoder::kTitle);
            texts << n.Text;
        }
        EXPECT_EQ(texts, QStringList({c.Notice})) << c.Name;
    }
}

// The port name of a serial device does not exist when the manager opens it (the device is plugged
// in after the program started) and appears 2 s into the heat. The start's failure is told once;
// the decoder keeps trying the port, takes the device up once it opens, shows it online, and every
// passing the device sends then is one row at its true time in the heat.
TEST_F(DecoderManagerTest, SerialPortMissingAtTheStartIsTakenUpWhenItAppears) {
    using TMake = std::function<std::unique_ptr<TPtyDevice>()>;
    // The device's record of its i-th passing, made at deviceMs on its own clock.
    using TPassing = std::function<QByteArray(int i, qint64 deviceMs)>;
    struct Case {
        const char* Name;
        int IniType;
        const char* DecoderName;
        TMake Make;
        TPassing Passing;
        qint64 DeviceZeroMs; // the device's clock when it is plugged
        QByteArray Hello;    // sent once the port is open, for a device that speaks only unasked
        bool Answers;        // the take-up makes it speak: online before its first passing
    };
    const Case cases[] = {
        {"AMBrc",
         1,
         "T16530",
         [] { return std::make_unique<TAmbRCSimulator>(); },
         [](int i, qint64 ms) {
             return TAmbRCSimulator::Passing(quint32(i + 1), QByteArray::number(7 + i),
                                             QByteArray::number(double(ms) / 1000, 'f', 3), 1, 1);
         },
         0,
         {},
         true},
        {"AMB 20",
         0,
         "T16529",
         [] { return std::make_unique<TAmb20Simulator>(); },
         [](int i, qint64 ms) { return TAmb20Simulator::Passing(QByteArray::number(11 + i), ms, 1); },
         10 * 3600000,
         {},
         false},
        {"AMBrc3",
         3,
         "T16531",
         [] { return std::make_unique<TAmbBinarySimulator>(); },
         [](int i, qint64 ms) { return TAmbBinarySimulator::Passing(quint32(i + 1), quint32(7 + i), ms * 1000, 1, 1); },
         0,
         {},
         true},
        {"Kyosho IC-Tag",
         5,
         "T16534",
         [] { return std::make_unique<TKyoshoIcTagSimulator>(); },
         [](int i, qint64) { return TKyoshoIcTagSimulator::TagRecord(quint32(7 + i)); },
         0,
         {},
         true},
        {"GiroZ", 6, "T1202", [] { return std::make_unique<TGiroZSimulator>(); },
         [](int i, qint64) { return TGiroZSimulator::TagRecord(7 + i); }, 0, TGiroZSimulator::Heartbeat(), true},
    };
    for (const Case& c : cases) {
        TFakeClock clock;
        TClockScope scope{clock};
        std::unique_ptr<TPtyDevice> device = c.Make();
        TFakeDecoderHost passings;
        device->Unplug();
        WriteIni(QStringLiteral("[Late]\r\nActive=1\r\nDecoderType=%1\r\nInterfaceType=0\r\nComPort=%2\r\n"
                                "BaudRate=9600\r\nWatchDog=1\r\n")
                     .arg(c.IniType)
                     .arg(device->PortPath()));
        QStringList status;
        auto manager = std::make_unique<TCore_DecoderManager>(passings);
        manager->OnStatusText = [&](const QString& text) { status << text; };
        manager->StartDecoder();
        ASSERT_TRUE(manager->WaitIdle()) << c.Name;
        auto* decoder = dynamic_cast<TBase_ComDecoder*>(manager->Decoder());
        ASSERT_NE(decoder, nullptr) << c.Name;
        EXPECT_FALSE(decoder->Connected()) << c.Name;
        const QString failed = QStringLiteral("T11017");
        EXPECT_EQ(passings.CountNotices(failed), 1) << c.Name;

        passings.State = 0;
        const qint64 heatStart = clock.SteadyMs();
        manager->ResetDecoderTime(heatStart);
        ASSERT_TRUE(manager->WaitIdle()) << c.Name;
        clock.Advance(TBase_ComDecoder::kReopenPeriodMs); // still missing: tried again and failed
        WaitUntil([] { return false; }, 50);
        clock.Advance(heatStart + 2000 - clock.SteadyMs());
        ASSERT_TRUE(device->Plug()) << c.Name;
        const auto deviceMs = [&] { return c.DeviceZeroMs + clock.SteadyMs() - (heatStart + 2000); };
        clock.Advance(TBase_ComDecoder::kReopenPeriodMs);
        if (auto* amb = dynamic_cast<TAmbBinarySimulator*>(device.get()))
            amb->ClockUs = deviceMs() * 1000; // the answer to the time request of the take-up
        ASSERT_TRUE(WaitUntil([&] { return decoder->Connected(); })) << c.Name;
        if (!c.Hello.isEmpty())
            device->Send(c.Hello);
        const QString online = QStringLiteral(" %1 : Online").arg(c.DecoderName);
        if (c.Answers) {
            ASSERT_TRUE(WaitUntil([&] { return status.contains(online); })) << c.Name;
        }
        ASSERT_TRUE(WaitTaken(*device, *decoder)) << c.Name;

        const qint64 heatMs[] = {3000, 3600, 20000};
        for (size_t i = 0; i < std::size(heatMs); ++i) {
            clock.Advance(heatStart + heatMs[i] - clock.SteadyMs());
            device->Send(c.Passing(int(i), deviceMs()));
            ASSERT_TRUE(WaitTaken(*device, *decoder)) << c.Name << " " << heatMs[i];
            ASSERT_TRUE(WaitUntil([&] { return passings.RowCount() == int(i + 1); })) << c.Name << " " << heatMs[i];
        }
        EXPECT_TRUE(WaitUntil([&] { return status.contains(online); })) << c.Name;
        manager->DecideWaitingTimes(); // the heat ends
        ASSERT_TRUE(WaitUntil([&] { return AllCounted(passings.Rows(), std::size(heatMs)); })) << c.Name;
        const std::vector<TPassingRow> rows = passings.Rows();
        for (size_t i = 0; i < std::size(heatMs); ++i)
            EXPECT_NEAR(double(rows[i].Time), double(heatMs[i]), 100.0) << c.Name << " " << heatMs[i];
        EXPECT_EQ(passings.CountNotices(failed), 1) << c.Name;
        EXPECT_EQ(passings.Notices().size(), 1) << c.Name;
        manager.reset();
    }
}
