/*
 * Checks the voice peer server: laps, off time, discharge and reset set on the blackboard must
 * reach a logged-in peer as text messages, each once and in order, and laps from before the login
 * must not be replayed. The fixture enables only the voice server for each test; the heat test
 * builds its own fixture on a race engine's core object and runs the publisher beside it.
 */
#include "Voice_Interface.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "Data_Interface.h"
#include "PeerClient.h"
#include "PeerServerFixture.h"
#include "RaceFixture.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr auto kVoice = TCore_Parameter::kVoice;

std::vector<TPeerText> TextsOf(const std::vector<TPeerFrame>& frames, const QString& command) {
    return TPeerClient::Texts(frames, command);
}

class Voice_InterfaceTest : public ::testing::Test {
protected:
    TPeerServerFixture FPeers;

    void SetUp() override {
        FPeers.Enable(kVoice);
        FPeers.Start();
    }
    int Period() { return FPeers.Server(kVoice)->PeriodMs(); }
};

TEST_F(Voice_InterfaceTest, EveryLapReachesThePeerInOrderExactlyOnce) {
    TPeerClient peer;
    ASSERT_TRUE(peer.ConnectAndLogin(FPeers.Port(kVoice), 100));
    // Draining what the login brought means only the laps below are counted.
    peer.Collect(3 * Period());
    // Five laps within one tick, then five more while the server passes.
    for (quint32 lap = 1; lap <= 5; ++lap)
        FPeers.Blackboard().UpdateLapData("Muster", "Max", 7, 70368 + lap, 23456, lap);
    // The sleeps grow from 42 to 70 ms, so these laps land at different points of the server's
    // passes.
    for (quint32 lap = 6; lap <= 10; ++lap) {
        QThread::msleep(lap * 7);
        FPeers.Blackboard().UpdateLapData("Muster", "Max", 7, 70368 + lap, 23456, lap);
    }
    // WaitTexts returns once ten laps arrived; three more periods of collecting would catch any
    // duplicate, which the size check then rejects.
    auto laps = peer.WaitTexts("LAPDATA", 10);
    for (const auto& more : TextsOf(peer.Collect(3 * Period()), "LAPDATA"))
        laps.push_back(more);
    ASSERT_EQ(laps.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(laps[size_t(i)].Value("LapNumber"), QString::number(i + 1));
    const TPeerText& third = laps[2];
    QStringList names;
    // The message id's value is left out since it differs per message.
    for (const auto& pair : third.Pairs)
        names << pair.first + "=" + (pair.first == "@MessageId" ? "" : pair.second);
    // The third lap's AbsoluteTime is 70368 + 3 = 70371.
    EXPECT_EQ(names, QStringList({"@MessageId=", "Command=LAPDATA", "CarNumber=7", "LapNumber=3", "LapTime=23456",
                                  "AbsoluteTime=70371", "Name=Muster", "Prename=Max"}));
}

TEST_F(Voice_InterfaceTest, LapsFromBeforeTheLoginAreNotReplayed) {
    FPeers.Blackboard().UpdateLapData("Old", "Lap", 1, 1000, 1000, 1);
    // Three periods give the server time to pass over the old lap before the peer exists.
    QThread::msleep(3 * Period());
    TPeerClient peer;
    ASSERT_TRUE(peer.ConnectAndLogin(FPeers.Port(kVoice), 101));
    FPeers.Blackboard().UpdateLapData("New", "Lap", 2, 2000, 1000, 1);
    const auto lap = peer.WaitText("LAPDATA");
    ASSERT_TRUE(lap.has_value());
    EXPECT_EQ(lap->Value("Name"), "New");
    // Neither the awaited text nor peer.Skipped holds the old lap.
    EXPECT_TRUE(TextsOf(peer.Skipped, "LAPDATA").empty());
}

TEST_F(Voice_InterfaceTest, MinimumLapTimeRemovalAndResetAreAnnounced) {
    TPeerClient peer;
    ASSERT_TRUE(peer.ConnectAndLogin(FPeers.Port(kVoice), 100));
    peer.Collect(3 * Period());
    FPeers.Blackboard().SetOffTime(70000);
    FPeers.Blackboard().SetDischarge(12);
    FPeers.Blackboard().SignalReset();
    const auto offTime = peer.WaitText("OFFTIME");
    ASSERT_TRUE(offTime.has_value());
    // 70000 does not fit 16 bits; the peer hears 65535, the largest 16-bit value.
    EXPECT_EQ(offTime->Value("Value"), "65535");
    const auto discharge = peer.WaitText("DISCHARGE");
    ASSERT_TRUE(discharge.has_value());
    EXPECT_EQ(discharge->Value("Value"), "12");
    EXPECT_TRUE(peer.WaitText("RESET").has_value());
}

// A heat run by the race engine: the Voice peer hears every counted lap and the real time left.
TEST(Voice_InterfaceHeatTest, HeatFeedsLapsAndTheRealRemainingTime) {
    TRaceFixture race;
    TPeerServerFixture peers(&race.Db().CoreObject());
    peers.Enable(kVoice);
    peers.Enable(TCore_Parameter::kPublisher, 10);
    peers.Start();
    TPeerClient voice;
    ASSERT_TRUE(voice.ConnectAndLogin(peers.Port(kVoice), 100));
    TPeerClient publisher;
    ASSERT_TRUE(publisher.ConnectAndLogin(peers.Port(TCore_Parameter::kPublisher), 51));

    race.Prepare(70);
    race.Start();
    std::vector<TPeerFrame> heard;
    const int period = peers.Server(kVoice)->PeriodMs();
    // Each second the race moves to half a second before it, lets 1001 pass and 1002 100 ms later
    // every seventh second, then moves to the full second. Passings at seconds 7, 14, ..., 70 are
    // 10 per car; the first of each starts its run, leaving 9 counted laps per car, 18 in all.
    for (int second = 1; second <= 70; ++second) {
        race.AdvanceTo(qint64(second) * 1000 - 500);
        if (second % 7 == 0) {
            race.Pass("1001", qint64(second) * 1000 - 500);
            race.Pass("1002", qint64(second) * 1000 - 400);
        }
        race.AdvanceTo(qint64(second) * 1000);
        if (second % 10 == 0) { // peers keep their connections alive in virtual time too
            voice.SendFrame(65);
            publisher.SendFrame(65);
        }
        for (const auto& frame : voice.Collect(period + 20))
            heard.push_back(frame);
    }
    // The last messages may still be on their way on a busy machine.
    for (const auto& frame : voice.Collect(3 * period))
        heard.push_back(frame);
    // lastCall turns true once the final REMAINING-SEC with value 0 and all 18 laps are in; the
    // wait below gives up after 20 rounds of 250 ms.
    const auto lastCall = [&] {
        const auto calls = TextsOf(heard, "REMAINING-SEC");
        return !calls.empty() && calls.back().Value("Value") == "0" && TextsOf(heard, "LAPDATA").size() >= 18;
    };
    for (int wait = 0; wait < 20 && !lastCall(); ++wait)
        for (const auto& frame : voice.Collect(250))
            heard.push_back(frame);
    QStringList seconds;
    for (const auto& text : TextsOf(heard, "REMAINING-SEC"))
        seconds << text.Value("Value");
    // Seconds left are announced at 50, 40, 30, 20, 10 and 0, and minutes only once, at 1.
    EXPECT_EQ(seconds, QStringList({"50", "40", "30", "20", "10", "0"}));
    const auto minutes = TextsOf(heard, "REMAINING-MIN");
    ASSERT_EQ(minutes.size(), 1u);
    EXPECT_EQ(minutes[0].Value("Value"), "1");

    // First passings start each run; every later one is a counted lap.
    const auto laps = TextsOf(heard, "LAPDATA");
    ASSERT_EQ(laps.size(), 18u);
    EXPECT_EQ(laps[0].Value("LapNumber"), "1");
    EXPECT_EQ(laps[0].Value("Name"), "Driver 1001");
    EXPECT_EQ(laps[1].Value("Name"), "Driver 1002");
    EXPECT_EQ(laps[17].Value("LapNumber"), "9");
    EXPECT_EQ(TextsOf(heard, "OFFTIME").size(), 0u); // the fixture prepares without the race window

    // The Publisher peer read nothing during the heat: its clock messages wait in order.
    std::optional<TPeerText> clock;
    // WaitText returns nothing once no more CLOCK_UPDATE comes, which ends the loop if C never
    // reaches 70.
    while (auto next = publisher.WaitText("CLOCK_UPDATE")) {
        clock = next;
        if (clock->Value("C") == "70")
            break;
    }
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(clock->Value("C"), "70");
    EXPECT_EQ(clock->Value("B"), "0");
}

} // namespace
