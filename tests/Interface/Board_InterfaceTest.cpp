/*
 * Tests the board interface: the text message built from the shared race data, the state and mode
 * texts, and a server peer that stays off under the built-in settings. A subclass switches the
 * board on so that a real client can log in. The client is either turned away with a port in the
 * answer, or it receives grid, clock, rating-scheme and lap messages pushed from the shared
 * blackboard. Every wait is bounded by the fixture's polling helpers, so a missing message fails
 * the test instead of hanging it.
 */
#include "Board_Interface.h"

#include "Data_Interface.h"
#include "PeerClient.h"
#include "PeerServerFixture.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Reads a little-endian 32-bit port starting four bytes into the answer payload, so the payload
// must hold at least eight bytes.
qint32 RefusedPort(const TPeerFrame& frame) {
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(frame.Payload.constData()) + 4);
}

TEST(Board_InterfaceTest, RaceDataHasTwentyRowsAndCountsAtMostTwenty) {
    struct Case {
        int rows;
        int recordCount;
    };
    // Rows beyond twenty are not sent, so 35 published rows still give RecordCount 20, while 0 or
    // 3 rows leave the remaining slots at their empty values.
    const Case cases[] = {{0, 0}, {3, 3}, {20, 20}, {35, 20}};
    for (const Case& c : cases) {
        TData_Interface board;
        std::vector<TInterfaceData> rows(static_cast<size_t>(c.rows));
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].Position = quint8(i + 1);
            rows[i].Driver = "D";
            // 3000000000 is above the signed 32-bit maximum, so the E field shows whether the lap
            // time is written as unsigned.
            rows[i].LastLapTime = 3000000000u;
        }
        board.PublishRows(rows);
        const TNet_TextMessage message = TBoard_Interface::RaceDataMessage(board);
        EXPECT_EQ(message.GetInt("RecordCount", -1), c.recordCount) << c.rows;
        // The pair count stays at three plus 20 rows of 21 fields each, 423 in all, whatever the
        // number of filled rows.
        EXPECT_EQ(message.Count(), 3 + 20 * 21) << c.rows;
        for (int n = 1; n <= 20; ++n) {
            const bool filled = n <= c.recordCount;
            // Unfilled slots carry 0 for numbers and an empty string for text.
            EXPECT_EQ(message.GetValue("B" + QString::number(n)), filled ? QString::number(n) : "0");
            EXPECT_EQ(message.GetValue("H" + QString::number(n)), filled ? "D" : "");
            EXPECT_EQ(message.GetValue("E" + QString::number(n)), filled ? "3000000000" : "0");
        }
    }
}

TEST(Board_InterfaceTest, StateAndModeTexts) {
    struct Case {
        quint8 value;
        QString state;
        QString mode;
    };
    // A value with no text in a column expects an empty string: 2 and 6 have no state, and 4 to 6
    // have no mode.
    const Case cases[] = {{0, "1", "0"}, {1, "3", "1"}, {2, "", "0"}, {3, "2", "0"},
                          {4, "4", ""},  {5, "0", ""},  {6, "", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(TBoard_Interface::StateText(c.value), c.state) << int(c.value);
        EXPECT_EQ(TBoard_Interface::ModeText(c.value), c.mode) << int(c.value);
    }
}

TEST(Board_InterfaceTest, BuiltInSettingsLeaveBoardAndSignalOffShowingZero) {
    TPeerServerFixture peers;
    peers.Start();
    // Start reports four status texts; board and signal each report zero peers, and neither of
    // their servers listens.
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return peers.StatusTexts.size() == 4; }));
    EXPECT_EQ(peers.StatusTexts.at(3), " Boards: 0");
    EXPECT_EQ(peers.StatusTexts.at(2), " Signals: 0");
    EXPECT_FALSE(peers.Server(TCore_Parameter::kBoard)->IsListening());
    EXPECT_FALSE(peers.Server(TCore_Parameter::kSignal)->IsListening());
}

// The built-in settings cannot switch the board on; a setting that does is given here.
class TSwitchedOnBoard : public TBoard_Interface {
public:
    using TBoard_Interface::TBoard_Interface;
    // Terminate is called here, before the base destructor runs, while this object's overrides are
    // still in effect.
    ~TSwitchedOnBoard() override { Terminate(); }

protected:
    // The board is on here whatever the stored parameters say.
    TSettings Settings() const override { return {true, "127.0.0.1", 0, 1, "Board Interface"}; }
};

TEST(Board_InterfaceTest, SwitchedOnBoardServesGridClockLapsAndRatingScheme) {
    TPeerServerFixture peers;
    auto voice = peers.Parameter().Interface(TCore_Parameter::kVoice);
    // The voice listener port is set to a known number so that the refused login's answer can be
    // checked against it.
    voice.ListenerPort = 30003;
    peers.Parameter().SetInterface(TCore_Parameter::kVoice, voice);
    TSwitchedOnBoard server(peers.Blackboard());
    server.Launch();
    server.StartServer();
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return server.IsListening(); }));
    // Two default rows and a clock with 50 remaining give the values the client waits for below.
    peers.Blackboard().PublishRows(std::vector<TInterfaceData>(2));
    peers.Blackboard().UpdateClock(0, 10, 50);

    TPeerClient refused;
    ASSERT_TRUE(refused.Connect(server.ListeningPort()));
    // This login gets a single frame carrying the voice port, and then the server closes the
    // connection.
    refused.Login(100);
    const auto answer = refused.WaitFrame(3);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(RefusedPort(*answer), 30003);
    ASSERT_TRUE(refused.WaitClosed());

    TPeerClient board;
    // A login with 71 stays open and receives the pushed text messages in turn.
    ASSERT_TRUE(board.ConnectAndLogin(server.ListeningPort(), 71));
    const auto grid = board.WaitText("RACEDATA");
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->Value("RecordCount"), "2");
    const auto time = board.WaitText("RACETIME");
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(time->Value("RemainingTime"), "50");
    const auto rating = board.WaitText("RATINGSCHEME");
    ASSERT_TRUE(rating.has_value());
    EXPECT_EQ(rating->Value("Rating"), "0");
    // A lap written after login reaches the connected board as a LAPDATA message.
    peers.Blackboard().UpdateLapData("Muster", "Max", 7, 70368, 23456, 3);
    const auto lap = board.WaitText("LAPDATA");
    ASSERT_TRUE(lap.has_value());
    EXPECT_EQ(lap->Value("CarNumber"), "7");
    // The rating scheme goes out once in the server's life.
    for (const auto& frame : board.Collect(4 * server.PeriodMs()))
        EXPECT_NE(TPeerClient::ParseText(frame.Payload).Command(), "RATINGSCHEME");
}

// A signal login at the publisher port is answered with port 30002 and is not served there.
TEST(Board_InterfaceTest, SignalPeerAtThePublisherIsSentToTheSignalPort) {
    TPeerServerFixture peers;
    peers.Enable(TCore_Parameter::kPublisher, 10);
    peers.Start();
    TPeerClient signal;
    ASSERT_TRUE(signal.Connect(peers.Port(TCore_Parameter::kPublisher)));
    signal.Login(61);
    const auto answer = signal.WaitFrame(3);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(RefusedPort(*answer), 30002);
}

} // namespace
