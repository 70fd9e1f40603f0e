#include "Base_Interface.h"

#include "Core.h"
#include "Core_LockList.h"
#include "Core_LogManager.h"
#include "Core_SecurityManager.h"
#include "Core_SystemMessage.h"
#include "Data_Interface.h"
#include "PeerClient.h"
#include "PeerServerFixture.h"
#include "StuckPeer.h"
#include "TestFiles.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr auto kVoice = TCore_Parameter::kVoice;

qint16 Int16At(const QByteArray& bytes, int at) {
    return qFromLittleEndian<qint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}
qint32 Int32At(const QByteArray& bytes, int at) {
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

// A running Voice server on an ephemeral loopback port. The other servers are off, on the
// ports a refusal names: Publisher 30000, Board 30001, Signal 30002.
class Base_InterfaceTest : public ::testing::Test {
protected:
    TPeerServerFixture FPeers;

    void SetUp() override {
        auto publisher = FPeers.Parameter().Interface(TCore_Parameter::kPublisher);
        publisher.ListenerPort = 30000;
        FPeers.Parameter().SetInterface(TCore_Parameter::kPublisher, publisher);
        FPeers.Enable(kVoice);
        FPeers.Start();
    }
    TBase_Interface& Server() { return *FPeers.Server(kVoice); }
    quint16 Port() { return FPeers.Port(kVoice); }
    bool WaitForClients(int count) {
        return TPeerServerFixture::WaitFor([&] { return Server().ClientCount() == count; });
    }
    bool WaitForWaiting(int count) {
        return TPeerServerFixture::WaitFor([&] { return Server().WaitingCount() == count; });
    }
    // A logged-in peer that has also taken the frames the server sends right after the login.
    std::unique_ptr<TPeerClient> LoggedInPeer() {
        auto peer = std::make_unique<TPeerClient>();
        EXPECT_TRUE(peer->ConnectAndLogin(Port(), 100));
        return peer;
    }
};

TEST_F(Base_InterfaceTest, LoginIsAnsweredByVersion) {
    struct Case {
        qint16 version;
        bool accepted;
        qint32 port; // named in the refusal
    };
    const Case cases[] = {
        {100, true, 0},  {101, true, 0},     {50, false, 30000}, {51, false, 30000}, {130, false, 0},
        {131, false, 0}, {60, false, 30002}, {61, false, 30002}, {70, false, 30001}, {71, false, 30001},
        {102, false, 0}, {0, false, 0},      {-1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TPeerClient peer;
        ASSERT_TRUE(peer.Connect(Port()));
        peer.Login(c.version);
        const auto answer = peer.ReadFrame();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->Magic, 0xA2A0);
        if (c.accepted) {
            EXPECT_EQ(answer->Command, 2);
            EXPECT_TRUE(answer->Payload.isEmpty());
            peer.SendFrame(4);
            EXPECT_TRUE(peer.WaitClosed());
        } else {
            EXPECT_EQ(answer->Command, 3);
            ASSERT_EQ(answer->Payload.size(), 8);
            EXPECT_EQ(Int16At(answer->Payload, 0), 0);
            EXPECT_EQ(Int16At(answer->Payload, 2), 1);
            EXPECT_EQ(Int32At(answer->Payload, 4), c.port);
            EXPECT_TRUE(peer.WaitClosed());
        }
        ASSERT_TRUE(WaitForClients(0));
    }
}

TEST_F(Base_InterfaceTest, LockedAddressIsRefusedWithReasonTwo) {
    FPeers.CoreObject().SecurityManager()->VoiceLockList().Add("127.0.0.1", true);
    TPeerClient peer;
    ASSERT_TRUE(peer.Connect(Port()));
    peer.Login(100);
    const auto answer = peer.ReadFrame();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Command, 3);
    EXPECT_EQ(Int16At(answer->Payload, 0), 2);
    EXPECT_EQ(Int32At(answer->Payload, 4), 0);
    EXPECT_TRUE(peer.WaitClosed());
}

TEST_F(Base_InterfaceTest, ShortLoginIsRefusedAndClosed) {
    for (int length = 0; length < 6; ++length) {
        SCOPED_TRACE(length);
        TPeerClient peer;
        ASSERT_TRUE(peer.Connect(Port()));
        peer.SendFrame(1, TPeerClient::LoginPayload(100).left(length));
        const auto answer = peer.ReadFrame();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->Command, 3);
        EXPECT_TRUE(peer.WaitClosed());
    }
}

// Login and goodbye cut in two at every byte; the server must put the frames together again.
TEST_F(Base_InterfaceTest, FramesAreReassembledAtEverySplit) {
    const QByteArray stream = TPeerClient::Frame(1, TPeerClient::LoginPayload(101)) + TPeerClient::Frame(4);
    for (int split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(split);
        TPeerClient peer;
        ASSERT_TRUE(peer.Connect(Port()));
        peer.Socket().setSocketOption(QAbstractSocket::LowDelayOption, 1);
        peer.Send(stream.left(split));
        QThread::msleep(Server().PeriodMs() + 20); // at least one pass sees the first part alone
        peer.Send(stream.mid(split));
        const auto accepted = peer.ReadFrame();
        ASSERT_TRUE(accepted.has_value());
        EXPECT_EQ(accepted->Command, 2);
        const auto close = peer.WaitFrame(5);
        ASSERT_TRUE(close.has_value());
        EXPECT_EQ(close->Payload, QByteArray("\x00\x00", 2)); // the answer to a goodbye
        EXPECT_TRUE(peer.WaitClosed());
    }
}

TEST_F(Base_InterfaceTest, BadHeadersDropTheClient) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"wrong magic", TPeerClient::RawFrame(0x1234, 65, 0, {})},
        {"negative length", TPeerClient::RawFrame(0xA2A0, 49, -1, {})},
        {"length over the cap", TPeerClient::RawFrame(0xA2A0, 49, 0x7FFFFFFF, QByteArray(100, 'x'))},
        {"plain garbage", QByteArray("GET / HTTP/1.0\r\n\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool loggedIn : {false, true}) {
            TPeerClient peer;
            ASSERT_TRUE(peer.Connect(Port()));
            if (loggedIn) {
                peer.Login(100);
                ASSERT_TRUE(peer.WaitFrame(2).has_value());
            }
            peer.Send(c.bytes);
            // Dropped at once: the fake clock stands still, so no time-out can be the reason.
            EXPECT_TRUE(peer.WaitClosed());
            ASSERT_TRUE(WaitForClients(0));
        }
    }
}

TEST_F(Base_InterfaceTest, NothingIsSentOrActedOnBeforeTheLogin) {
    TPeerClient early;
    ASSERT_TRUE(early.Connect(Port()));
    ASSERT_TRUE(WaitForWaiting(1));
    early.SendFrame(65); // a keep-alive before the login is no sign of life
    early.SendFrame(49, TPeerClient::TextPayload({{"Command", "RequestLogo"}}));
    FPeers.Blackboard().SetOffTime(3000);
    FPeers.Blackboard().UpdateLapData("Muster", "Max", 7, 70368, 23456, 3);
    FPeers.Clock().Advance(21000); // a logged-in peer would get a keep-alive now
    EXPECT_TRUE(early.Collect(3 * Server().PeriodMs() + 100).empty());
    FPeers.Clock().Advance(10000);
    EXPECT_TRUE(early.WaitClosed());
}

TEST_F(Base_InterfaceTest, KeepAliveAndTimeOutRunInVirtualTime) {
    auto peer = LoggedInPeer();
    peer->Collect(2 * Server().PeriodMs());
    FPeers.Clock().Advance(19000);
    EXPECT_TRUE(peer->Collect(2 * Server().PeriodMs()).empty());
    FPeers.Clock().Advance(1500);
    const auto keepAlive = peer->ReadFrame();
    ASSERT_TRUE(keepAlive.has_value());
    EXPECT_EQ(keepAlive->Command, 65);
    EXPECT_TRUE(keepAlive->Payload.isEmpty());

    peer->SendFrame(65); // at 20.5 s: the time-out now counts from here
    // A second login is answered again; frames are taken in order, so the keep-alive was read.
    peer->Login(100);
    ASSERT_TRUE(peer->WaitFrame(2).has_value());
    FPeers.Clock().Advance(20000); // 40.5 s, 20 s after its keep-alive
    EXPECT_FALSE(peer->WaitClosed(3 * Server().PeriodMs()));
    FPeers.Clock().Advance(10100); // 30.1 s without one
    EXPECT_TRUE(peer->WaitClosed());
}

TEST_F(Base_InterfaceTest, TextFramesAreNoSignOfLife) {
    auto peer = LoggedInPeer();
    FPeers.Clock().Advance(29000);
    peer->SendFrame(49, TPeerClient::TextPayload({{"Command", "Hello"}}));
    peer->Login(100);
    ASSERT_TRUE(peer->WaitFrame(2).has_value()); // the text before it has been read
    FPeers.Clock().Advance(1100);
    EXPECT_TRUE(peer->WaitClosed());
}

TEST_F(Base_InterfaceTest, GoodbyeGetsCloseZeroAndCloseGetsNoAnswer) {
    auto polite = LoggedInPeer();
    polite->SendFrame(4, "anything");
    const auto close = polite->WaitFrame(5);
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->Payload, QByteArray("\x00\x00", 2));
    EXPECT_TRUE(polite->WaitClosed());

    auto abrupt = LoggedInPeer();
    abrupt->SendFrame(5, QByteArray("\x00\x00", 2));
    EXPECT_TRUE(abrupt->WaitClosed());
    EXPECT_TRUE(abrupt->Skipped.empty() || abrupt->Skipped.back().Command != 5);
    EXPECT_TRUE(WaitForClients(0));
}

TEST_F(Base_InterfaceTest, ClosedPeerIsNoticedAtOnce) {
    auto peer = LoggedInPeer();
    ASSERT_TRUE(WaitForClients(1));
    peer->Socket().disconnectFromHost();
    // The fake clock stands still: only the end of the stream can free the slot.
    EXPECT_TRUE(WaitForClients(0));
}

TEST_F(Base_InterfaceTest, SecondPeerWaitsForTheOnlySlot) {
    auto first = LoggedInPeer();
    TPeerClient second;
    ASSERT_TRUE(second.Connect(Port()));
    second.Login(100);
    EXPECT_FALSE(second.ReadFrame(5 * Server().PeriodMs()).has_value());
    EXPECT_EQ(Server().ClientCount(), 1);
    // A login that waits for a slot is past its login time: it waits for one up to 30 s.
    FPeers.Clock().Advance(10000);
    EXPECT_FALSE(second.WaitClosed(3 * Server().PeriodMs()));
    first->SendFrame(4);
    ASSERT_TRUE(first->WaitClosed());
    const auto answer = second.ReadFrame();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Command, 2);
}

TEST_F(Base_InterfaceTest, BurstOfEndedConnectionsDoesNotDelayTheNextPeer) {
    for (int i = 0; i < 60; ++i) {
        QTcpSocket gone;
        gone.connectToHost(QHostAddress::LocalHost, Port());
        ASSERT_TRUE(gone.waitForConnected(2000));
        if (i % 2 == 0)
            gone.abort();
        else
            gone.disconnectFromHost();
    }
    QElapsedTimer watch;
    watch.start();
    TPeerClient peer;
    ASSERT_TRUE(peer.ConnectAndLogin(Port(), 100, 3000));
    EXPECT_LT(watch.elapsed(), 1000);
    EXPECT_TRUE(WaitForClients(1));
}

TEST_F(Base_InterfaceTest, ConnectionWithoutALoginHoldsNoSlotAndIsDroppedAfterFiveSeconds) {
    TPeerClient idle;
    ASSERT_TRUE(idle.Connect(Port()));
    ASSERT_TRUE(WaitForWaiting(1));
    FPeers.Clock().Advance(4900);
    auto peer = LoggedInPeer(); // the only slot is free for it
    EXPECT_TRUE(WaitForClients(1));
    EXPECT_FALSE(idle.WaitClosed(3 * Server().PeriodMs()));
    FPeers.Clock().Advance(200);
    EXPECT_TRUE(idle.WaitClosed());
    EXPECT_TRUE(WaitForWaiting(0));
    for (const auto& frame : idle.Skipped)
        ADD_FAILURE() << "sent before a login: command " << frame.Command;
    FPeers.Clock().Advance(10000);
    EXPECT_FALSE(peer->WaitClosed(3 * Server().PeriodMs()));
}

// Connections that open and send nothing, more than ever fit the slots, on a clock that stands
// still: a peer that logs in after them is answered at once, and the login time still ends them.
TEST(Base_InterfaceIdleTest, SilentConnectionsDelayNoLogin) {
    struct Case {
        TCore_Parameter::TInterfaceKind kind;
        int maxConnections;
        qint16 version;
    };
    const Case cases[] = {{TCore_Parameter::kVoice, 1, 100}, {TCore_Parameter::kPublisher, 4, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TPeerServerFixture peers;
        peers.Enable(c.kind, c.maxConnections);
        peers.Start();
        TBase_Interface& server = *peers.Server(c.kind);
        const quint16 port = peers.Port(c.kind);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 200; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            silent.back()->connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(silent.back()->waitForConnected(2000));
        }
        ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return server.WaitingCount() == 200; }));
        QElapsedTimer watch;
        watch.start();
        TPeerClient peer;
        ASSERT_TRUE(peer.ConnectAndLogin(port, c.version, 3000));
        EXPECT_LT(watch.elapsed(), 1000);
        EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return server.ClientCount() == 1; }));

        peers.Clock().Advance(5100);
        EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return server.WaitingCount() == 0; }));
        EXPECT_TRUE(TPeerServerFixture::WaitFor([&] {
            return std::all_of(silent.begin(), silent.end(),
                               [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
        }));
        EXPECT_EQ(server.ClientCount(), 1);
        EXPECT_FALSE(peer.WaitClosed(300));
    }
}

TEST_F(Base_InterfaceTest, WaitingConnectionsAreCappedByDroppingTheOldestSilentOne) {
    auto first = LoggedInPeer();
    TPeerClient next; // logs in while the only slot is taken: it waits, and is never dropped
    ASSERT_TRUE(next.Connect(Port()));
    next.Login(100);
    EXPECT_FALSE(next.ReadFrame(3 * Server().PeriodMs()).has_value());
    constexpr int kOver = 10;
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < TBase_Interface::kMaxWaiting + kOver; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, Port());
        ASSERT_TRUE(silent.back()->waitForConnected(2000));
    }
    ASSERT_TRUE(WaitForWaiting(TBase_Interface::kMaxWaiting));
    // The oldest silent ones went (the waiting login keeps its place), the newest wait.
    const int dropped = kOver + 1;
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] {
        return std::all_of(silent.begin(), silent.begin() + dropped,
                           [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }));
    EXPECT_TRUE(std::none_of(silent.begin() + dropped, silent.end(),
                             [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; }));
    first->SendFrame(4);
    const auto answer = next.ReadFrame();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Command, 2);
}

// A refusal because every slot is taken: reason 1, then 1, port 0.
bool ToldTheServerIsFull(TPeerClient& peer) {
    const auto answer = peer.ReadFrame();
    if (!answer || answer->Command != 3 || answer->Payload.size() != 8)
        return false;
    const bool full =
        Int16At(answer->Payload, 0) == 1 && Int16At(answer->Payload, 2) == 1 && Int32At(answer->Payload, 4) == 0;
    return full && peer.WaitClosed();
}

// While every slot is taken, as many logins wait for one as the server has slots, each for 30 s
// at most; a login beyond them, and one whose wait is over, is told that the server is full.
TEST(Base_InterfaceFullTest, LoginsThatFindEverySlotTakenWaitABoundedTimeOrAreToldTheServerIsFull) {
    struct Case {
        TCore_Parameter::TInterfaceKind kind;
        int slotCount;
        qint16 version;
    };
    const Case cases[] = {{TCore_Parameter::kVoice, 1, 100}, {TCore_Parameter::kPublisher, 3, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TPeerServerFixture peers;
        peers.Enable(c.kind, c.slotCount);
        peers.Start();
        TBase_Interface& server = *peers.Server(c.kind);
        const quint16 port = peers.Port(c.kind);
        std::vector<std::unique_ptr<TPeerClient>> in;
        std::vector<std::unique_ptr<TPeerClient>> waiting;
        for (int i = 0; i < c.slotCount; ++i) {
            in.push_back(std::make_unique<TPeerClient>());
            ASSERT_TRUE(in.back()->ConnectAndLogin(port, c.version));
        }
        for (int i = 0; i < c.slotCount; ++i) {
            waiting.push_back(std::make_unique<TPeerClient>());
            ASSERT_TRUE(waiting.back()->Connect(port));
            waiting.back()->Login(c.version);
            ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return server.HeldLoginCount() == i + 1; }));
        }
        TPeerClient beyond;
        ASSERT_TRUE(beyond.Connect(port));
        beyond.Login(c.version);
        EXPECT_TRUE(ToldTheServerIsFull(beyond));

        // The peers logged in keep their slots: their keep-alives are read (a second login is
        // answered after them).
        peers.Clock().Advance(20000);
        for (auto& peer : in) {
            peer->SendFrame(65);
            peer->Login(c.version);
            ASSERT_TRUE(peer->WaitFrame(2).has_value());
        }
        peers.Clock().Advance(9900);
        for (auto& peer : waiting)
            EXPECT_FALSE(peer->ReadFrame(2 * server.PeriodMs()).has_value());
        peers.Clock().Advance(200);
        for (auto& peer : waiting)
            EXPECT_TRUE(ToldTheServerIsFull(*peer));
        EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return server.HeldLoginCount() == 0; }));
        EXPECT_EQ(server.ClientCount(), c.slotCount);
    }
}

// A waiting connection holds its login and no more: logins of 64 KiB with 200 KB behind them,
// and logins cut off inside their payload, leave a few KiB each in memory. A login kept that way
// still takes the slot that frees.
TEST(Base_InterfaceFullTest, WaitingConnectionsHoldTheirLoginAndNoMore) {
    constexpr int kSlots = 4;
    constexpr int kCut = 8;
    TPeerServerFixture peers;
    peers.Enable(TCore_Parameter::kPublisher, kSlots);
    peers.Start();
    TBase_Interface& server = *peers.Server(TCore_Parameter::kPublisher);
    const quint16 port = peers.Port(TCore_Parameter::kPublisher);
    std::vector<std::unique_ptr<TPeerClient>> in;
    for (int i = 0; i < kSlots; ++i) {
        in.push_back(std::make_unique<TPeerClient>());
        ASSERT_TRUE(in.back()->ConnectAndLogin(port, 50));
    }
    const QByteArray bigLogin =
        TPeerClient::Frame(1, TPeerClient::LoginPayload(50) + QByteArray(TNetMessage::kMaxPayload - 6, 'x'));
    QByteArray more;
    while (more.size() < 200 * 1024)
        more += TPeerClient::Frame(65);
    std::vector<std::unique_ptr<TPeerClient>> hostile;
    for (int i = 0; i < kSlots + kCut; ++i) {
        hostile.push_back(std::make_unique<TPeerClient>());
        ASSERT_TRUE(hostile.back()->Connect(port));
        hostile.back()->Socket().write(i < kSlots ? bigLogin + more : bigLogin.left(60000));
    }
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return server.HeldLoginCount() == kSlots; }));
    ASSERT_EQ(server.WaitingCount(), kSlots + kCut);
    const qint64 perConnection = TBase_Client::kWaitingReadBytes + TNetMessage::kHeaderSize + TBase_Client::kLoginBytes;
    EXPECT_LE(server.WaitingBytes(), (kSlots + kCut) * perConnection);
    for (auto& peer : hostile)
        EXPECT_FALSE(peer->Socket().state() == QAbstractSocket::UnconnectedState);

    in.front()->SendFrame(4);
    const auto answer = hostile.front()->WaitFrame(2);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return server.HeldLoginCount() == kSlots - 1; }));
}

// Connections that send nothing, opened without waiting for the server to take them.
class TSilentFlood {
public:
    explicit TSilentFlood(quint16 port) : FPort(port) {}
    ~TSilentFlood() {
        for (int fd : FSockets)
            ::close(fd);
    }
    void Open(int count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(FPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ASSERT_GE(fd, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            FSockets.push_back(fd);
        }
    }

private:
    quint16 FPort;
    std::vector<int> FSockets;
};

// A flood of connections that send nothing, each login followed at once by more new connections
// than the waiting list holds: a login that has come is something sent, however new its
// connection and whether or not a pass has read it yet, and it is answered.
TEST(Base_InterfaceFloodTest, LoginsAmidAFloodOfSilentConnectionsAreAllAnswered) {
    constexpr int kLogins = 10;
    TPeerServerFixture peers;
    peers.Enable(TCore_Parameter::kPublisher, kLogins);
    peers.Start();
    TBase_Interface& server = *peers.Server(TCore_Parameter::kPublisher);
    const quint16 port = peers.Port(TCore_Parameter::kPublisher);
    // A loaded machine may take its time to take in thousands of connections (the kernel delays
    // a handshake while the listen queue is full): each wait lasts as long as only a hang takes.
    // A login the server drops ends the wait for its answer at once.
    constexpr int kHangMs = 60000;
    TSilentFlood flood(port);
    flood.Open(TBase_Interface::kMaxWaiting);
    ASSERT_TRUE(
        TPeerServerFixture::WaitFor([&] { return server.WaitingCount() == TBase_Interface::kMaxWaiting; }, kHangMs));
    std::vector<std::unique_ptr<TPeerClient>> logins;
    for (int i = 0; i < kLogins; ++i) {
        logins.push_back(std::make_unique<TPeerClient>());
        ASSERT_TRUE(logins.back()->Connect(port, "127.0.0.1", kHangMs));
        logins.back()->Login(50);
        flood.Open(TBase_Interface::kMaxWaiting + 50);
    }
    for (size_t i = 0; i < logins.size(); ++i) {
        const auto answer = logins[i]->ReadFrame(kHangMs);
        ASSERT_TRUE(answer.has_value()) << "login " << i
                                        << (logins[i]->Socket().state() == QAbstractSocket::ConnectedState
                                                ? " unanswered"
                                                : " closed unanswered");
        EXPECT_EQ(answer->Command, 2);
    }
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return server.ClientCount() == kLogins; }, kHangMs));
}

TEST_F(Base_InterfaceTest, StoppingSendsCloseOneToEveryPeer) {
    auto peer = LoggedInPeer();
    TPeerClient notLoggedIn;
    ASSERT_TRUE(notLoggedIn.Connect(Port()));
    auto off = FPeers.Parameter().Interface(kVoice);
    off.Activated = false;
    FPeers.Parameter().SetInterface(kVoice, off);
    FPeers.Blackboard().ApplySettings();
    const auto close = peer->WaitFrame(5);
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->Payload, QByteArray("\x01\x00", 2));
    EXPECT_TRUE(peer->WaitClosed());
    EXPECT_TRUE(notLoggedIn.WaitClosed());
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return !Server().IsListening(); }));
    for (const auto& frame : notLoggedIn.Skipped)
        EXPECT_NE(frame.Command, 5);
}

TEST_F(Base_InterfaceTest, ApplySettingsMovesTheServerToItsNewPort) {
    const quint16 before = Port();
    auto peer = LoggedInPeer();
    QTcpServer taken; // a fixed free port of our own for the new setting
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const quint16 next = taken.serverPort();
    taken.close();
    auto settings = FPeers.Parameter().Interface(kVoice);
    settings.ListenerPort = next;
    FPeers.Parameter().SetInterface(kVoice, settings);
    FPeers.Blackboard().ApplySettings();
    ASSERT_TRUE(peer->WaitClosed());
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return Port() == next; }));
    EXPECT_NE(before, next);
    TPeerClient moved;
    EXPECT_TRUE(moved.ConnectAndLogin(next, 100));
}

TEST_F(Base_InterfaceTest, ConfiguredLoopbackAddressIsListenedOn) {
    TPeerClient peer;
    ASSERT_TRUE(peer.Connect(Port(), "127.0.0.1"));
    peer.Login(100);
    const auto answer = peer.ReadFrame();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Command, 2);
    EXPECT_TRUE(WaitForClients(1));
}

TEST_F(Base_InterfaceTest, StatusPanelsShowTheClientCounts) {
    const std::map<int, QString>& panels = FPeers.StatusTexts;
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return panels.size() == 4; }));
    EXPECT_EQ(panels.at(1), " Publishers: 0");
    EXPECT_EQ(panels.at(2), " Signals: 0");
    EXPECT_EQ(panels.at(3), " Boards: 0");
    EXPECT_EQ(panels.at(4), " Voices: 0");
    auto peer = LoggedInPeer();
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return panels.at(4) == " Voices: 1"; }));
    peer->SendFrame(4);
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return panels.at(4) == " Voices: 0"; }));
}

} // namespace

namespace {

// A server switched on whose port is taken tells the director which server and port, writes it
// to the main log and shows in its panel that it does not listen; once the port is free, applying
// the settings again brings the normal panel back.
TEST(Base_InterfaceBusyPortTest, BusyPortIsToldLoggedAndShown) {
    TPeerServerFixture peers;
    peers.CoreObject().SetLogManager(std::make_unique<TCore_LogManager>());
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const quint16 port = taken.serverPort();
    peers.Enable(kVoice);
    auto voice = peers.Parameter().Interface(kVoice);
    voice.ListenerPort = port;
    peers.Parameter().SetInterface(kVoice, voice);
    peers.Blackboard().StartInterfaces();
    TBase_Interface& server = *peers.Server(kVoice);
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return server.ListenFailed(); }));
    EXPECT_FALSE(server.IsListening());

    const QString portText = QString::number(port);
    const std::map<int, QString>& panels = peers.StatusTexts;
    EXPECT_TRUE(
        TPeerServerFixture::WaitFor([&] { return panels.count(4) && panels.at(4) == " Voices: not listening"; }));
    int notices = 0;
    for (const auto& [title, text] : peers.Messages().Snapshot()) {
        if (title != "Voice Interface")
            continue;
        ++notices;
        EXPECT_TRUE(text.startsWith("Voice Interface could not listen on port " + portText + " of 127.0.0.1"))
            << text.toStdString();
    }
    EXPECT_EQ(notices, 1);
    const QByteArray log = ReadAll(peers.FolderFile("Logfile/LogFile.txt"));
    EXPECT_TRUE(log.contains(("Voice Interface could not listen on 127.0.0.1:" + portText).toLatin1()))
        << log.toStdString();
    EXPECT_TRUE(log.contains("[E]"));

    taken.close();
    peers.Blackboard().ApplySettings();
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return server.IsListening(); }));
    EXPECT_FALSE(server.ListenFailed());
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return panels.at(4) == " Voices: 0"; }));
    TPeerClient peer;
    EXPECT_TRUE(peer.ConnectAndLogin(port, 100));

    // Switched off, it shows the normal panel with no clients.
    auto off = peers.Parameter().Interface(kVoice);
    off.Activated = false;
    peers.Parameter().SetInterface(kVoice, off);
    peers.Blackboard().ApplySettings();
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return panels.at(4) == " Voices: 0"; }));
}

// Restarts and stops while peers log in, talk and get broadcasts: the server thread alone frees
// its clients, so nothing is used after it was freed (AddressSanitizer watches) and every stop
// still reaches the peers that are logged in.
TEST(Base_InterfaceStopTest, RestartsAndStopsWhileServingFreeNothingInUse) {
    TPeerServerFixture peers;
    peers.Enable(TCore_Parameter::kVoice, 4);
    peers.Enable(TCore_Parameter::kPublisher, 4);
    peers.Start();
    for (int round = 0; round < 5; ++round) {
        std::vector<std::unique_ptr<TPeerClient>> clients;
        for (auto kind : {TCore_Parameter::kVoice, TCore_Parameter::kPublisher}) {
            ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return peers.Server(kind)->IsListening(); }));
            for (int i = 0; i < 3; ++i) {
                auto client = std::make_unique<TPeerClient>();
                ASSERT_TRUE(client->Connect(peers.Port(kind)));
                client->Login(kind == TCore_Parameter::kVoice ? 100 : 50);
                client->SendFrame(49, TPeerClient::TextPayload({{"Command", "RequestLogo"}, {"Size", "1"}}));
                clients.push_back(std::move(client));
            }
        }
        for (int i = 0; i < 20; ++i) {
            peers.Blackboard().UpdateLapData("N", "F", quint32(i), 1, 1, quint32(i));
            peers.Blackboard().PublishRows(std::vector<TInterfaceData>(size_t(i % 50)));
            peers.Blackboard().ApplySettings(); // nothing changed: keeps listening
            QThread::msleep(5);
        }
        if (round % 2 == 0) {
            for (auto kind : {TCore_Parameter::kVoice, TCore_Parameter::kPublisher})
                peers.Server(kind)->StopServer();
            peers.Blackboard().StartInterfaces(); // starts what is not listening, after the stops
        } else {
            peers.Blackboard().StopInterfaces();
            peers.Blackboard().StartInterfaces();
        }
        for (auto& client : clients)
            EXPECT_TRUE(client->WaitClosed());
    }
}

// A peer that logs in and stops reading, beside one that reads: laps go to both, the clock moves
// a second a step. The one that stopped is dropped a keep-alive period after it last took a byte
// (taking in once what it holds gives it a new period), with a line in the main log; the other
// gets every lap meanwhile. Its system's buffers take in far less than the backlog cap here, so
// only the time can drop it.
TEST(Base_InterfaceStallTest, PeerThatTakesNothingForAKeepAlivePeriodIsDroppedAndLogged) {
    TPeerServerFixture peers;
    peers.CoreObject().SetLogManager(std::make_unique<TCore_LogManager>());
    peers.Enable(kVoice, 2);
    peers.Start();
    TBase_Interface& server = *peers.Server(kVoice);
    TPeerClient good;
    ASSERT_TRUE(good.ConnectAndLogin(peers.Port(kVoice), 100));
    TStuckPeer stuck(peers.Port(kVoice), 100);
    ASSERT_TRUE(stuck.Connected());
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return server.ClientCount() == 2; }));
    // Two answers to the peer that reads: a whole pass ran at the clock's time.
    const auto wholePass = [&] {
        for (int i = 0; i < 2; ++i) {
            good.Login(100);
            if (!good.WaitFrame(2))
                return false;
        }
        return true;
    };

    constexpr qint64 kStepMs = 1000;
    const QString name(200, QChar('n'));
    quint32 lap = 0;
    qint64 now = 0;
    qint64 lastTaken = 0;
    qint64 droppedAt = -1;
    qint64 arrived = stuck.Arrived();
    for (int step = 0; step < 80 && droppedAt < 0; ++step) {
        if (step > 0) {
            peers.Clock().Advance(kStepMs);
            now += kStepMs;
        }
        if (step % 10 == 0) {
            good.SendFrame(65);
            stuck.Send(TPeerClient::Frame(65));
        }
        for (int i = 0; i < 20; ++i, ++lap)
            peers.Blackboard().UpdateLapData(name, "F", 7, lap * 1000, 1000, lap + 1);
        ASSERT_TRUE(wholePass()) << "step " << step;
        const auto laps = TPeerClient::Texts(good.Skipped, "LAPDATA");
        ASSERT_FALSE(laps.empty()) << "step " << step;
        EXPECT_EQ(laps.back().Value("LapNumber"), QString::number(lap)) << "step " << step;
        good.Skipped.clear();
        if (step == 12)
            stuck.ReadOnce();
        if (const qint64 sum = stuck.Arrived(); sum > arrived) {
            arrived = sum;
            lastTaken = now;
        }
        if (server.ClientCount() == 1)
            droppedAt = now;
    }
    ASSERT_GE(droppedAt, 0) << "still served after " << now << " ms, last took at " << lastTaken;
    EXPECT_GT(lastTaken, 12 * kStepMs);
    // The server sees a byte taken at most a step away from where the peer sees it.
    EXPECT_GE(droppedAt - lastTaken, TBase_Client::kStallMs - kStepMs) << droppedAt << " " << lastTaken;
    EXPECT_LE(droppedAt - lastTaken, TBase_Client::kStallMs + 2 * kStepMs) << droppedAt << " " << lastTaken;
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return stuck.Ended(); }));
    EXPECT_TRUE(wholePass());
    EXPECT_EQ(server.ClientCount(), 1);
    const QByteArray log = ReadAll(peers.FolderFile("Logfile/LogFile.txt"));
    EXPECT_TRUE(log.contains("Voices: the peer at 127.0.0.1 is dropped: it has taken nothing for 20 s"))
        << log.toStdString();
}

TEST_F(Base_InterfaceTest, AServerNobodyUsesSleepsUntilAPeerConnects) {
    const auto periodIs = [this](int ms) {
        return TPeerServerFixture::WaitFor([&] { return Server().CurrentPeriodMs() == ms; });
    };
    EXPECT_TRUE(periodIs(TBase_Interface::kIdlePeriodMs));
    {
        TPeerClient waiting;
        ASSERT_TRUE(waiting.Connect(Port())); // not logged in yet: it waits, and is served at once
        EXPECT_TRUE(periodIs(Server().PeriodMs()));
    }
    EXPECT_TRUE(periodIs(TBase_Interface::kIdlePeriodMs));
    auto peer = LoggedInPeer();
    EXPECT_TRUE(periodIs(Server().PeriodMs()));
    peer.reset();
    ASSERT_TRUE(WaitForClients(0));
    EXPECT_TRUE(periodIs(TBase_Interface::kIdlePeriodMs));
}

} // namespace
