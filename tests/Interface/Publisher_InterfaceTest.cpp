/*
 * Drives the publisher peer server end to end through TPeerServerFixture, which runs it on a local
 * port with a virtual clock, a blackboard that feeds race data, configuration, a program folder
 * and a collector of shown messages. Each test logs in TPeerClient connections, changes blackboard
 * data or advances the clock, then reads what arrives: text frames such as EVENT_DATA,
 * GRID_UPDATE, CLOCK_UPDATE and CONFIG_UPDATE, and logo frames with command 50 that answer
 * requests sent as command 49. Logo size limits, missing files, paths and links leading out of the
 * images folder, the connection limit and the backlog of a peer that reads nothing are covered,
 * plus the static StateMessage texts.
 */
#include "Publisher_Interface.h"

#include "App_Config.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_LogManager.h"
#include "Core_SystemMessage.h"
#include "Data_Interface.h"
#include "PeerClient.h"
#include "PeerServerFixture.h"
#include "StuckPeer.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr auto kPublisher = TCore_Parameter::kPublisher;

class Publisher_InterfaceTest : public ::testing::Test {
protected:
    TPeerServerFixture FPeers;

    // Enable comes before Start so the publisher comes up with this connection limit; Server() and
    // Port() ask the fixture for the publisher, so tests call them after Start.
    void Start(int maxConnections = 10) {
        FPeers.Enable(kPublisher, maxConnections);
        FPeers.Start();
    }
    TBase_Interface& Server() { return *FPeers.Server(kPublisher); }
    quint16 Port() { return FPeers.Port(kPublisher); }
    // EXPECT_TRUE is used because gtest's ASSERT macros only work in functions returning void; a
    // failed login is recorded and the peer is still returned.
    std::unique_ptr<TPeerClient> LoggedInPeer(qint16 version = 50) {
        auto peer = std::make_unique<TPeerClient>();
        EXPECT_TRUE(peer->ConnectAndLogin(Port(), version));
        return peer;
    }
    // Lets the server's passes run; what arrived meanwhile is returned.
    std::vector<TPeerFrame> Settle(TPeerClient& peer) { return peer.Collect(3 * Server().PeriodMs()); }
    // Counts collected messages titled "Publisher Interface" whose text matches exactly; each
    // comparison adds 1 or 0, so two identical notices give 2.
    int Notices(const QString& text) {
        int n = 0;
        for (const auto& [title, shown] : FPeers.Messages().Snapshot())
            n += title == "Publisher Interface" && shown == text;
        return n;
    }
    static std::vector<TPeerText> Texts(const std::vector<TPeerFrame>& frames, const QString& command) {
        return TPeerClient::Texts(frames, command);
    }
    // Builds n rows numbered from 1: Rows(2) gives Driver 1 with Laps 10 and Driver 2 with Laps
    // 11, which is where G2 == "11" below comes from.
    static std::vector<TInterfaceData> Rows(int n) {
        std::vector<TInterfaceData> rows(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            rows[size_t(i)].Position = quint8(i + 1);
            rows[size_t(i)].Driver = QString("Driver %1").arg(i + 1);
            rows[size_t(i)].Laps = quint16(10 + i);
            rows[size_t(i)].BestTime = 4000000000u; // unsigned values stay positive
        }
        return rows;
    }
};

// Event data, three rows and the clock are all set before the peer connects, so each must reach it
// as part of the login.
TEST_F(Publisher_InterfaceTest, LateClientGetsEventDataGridAndClockAtLogin) {
    Start();
    FPeers.Blackboard().UpdateEventData(0);
    FPeers.Blackboard().PublishRows(Rows(3));
    FPeers.Blackboard().UpdateClock(0, 42, 78);
    auto peer = LoggedInPeer();
    const auto event = peer->WaitText("EVENT_DATA");
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->Value("IdentKey"), "0");
    const auto grid = peer->WaitText("GRID_UPDATE");
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->Value("RecordCount"), "3");
    EXPECT_EQ(grid->Value("D3"), "Driver 3");
    const auto clock = peer->WaitText("CLOCK_UPDATE");
    ASSERT_TRUE(clock.has_value());
    // UpdateClock(0, 42, 78) arrives as A=0, C=42 and B=78: the second argument goes to C and the
    // third to B.
    EXPECT_EQ(clock->Value("A"), "0");
    EXPECT_EQ(clock->Value("B"), "78");
    EXPECT_EQ(clock->Value("C"), "42");
}

// The expected key list is "@MessageId", "Command", "RecordCount" followed, per row, by the
// letters A to U with the row number, 21 keys each: for two rows A1..U1 then A2..U2, 45 names in
// all. K carries BestTime and G carries Laps, so G2 is row 2's 11.
TEST_F(Publisher_InterfaceTest, GridUpdateCarriesTwentyOneKeysPerRowInOrder) {
    Start();
    auto peer = LoggedInPeer();
    // Draining the login's own messages means the grid waited for next comes from PublishRows.
    Settle(*peer);
    FPeers.Blackboard().PublishRows(Rows(2));
    // Advancing the virtual clock by 300 ms, more than the quarter-second gap, lets a server pass
    // send the pending grid.
    FPeers.Clock().Advance(300);
    const auto grid = peer->WaitText("GRID_UPDATE");
    ASSERT_TRUE(grid.has_value());
    QStringList names;
    for (const auto& pair : grid->Pairs)
        names << pair.first;
    QStringList expected = {"@MessageId", "Command", "RecordCount"};
    for (int row = 1; row <= 2; ++row)
        for (char key = 'A'; key <= 'U'; ++key)
            expected << QString(QChar(key)) + QString::number(row);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(grid->Value("K1"), "4000000000");
    EXPECT_EQ(grid->Value("G2"), "11");
}

TEST_F(Publisher_InterfaceTest, GridGoesOutAtMostOncePerQuarterSecond) {
    Start();
    auto peer = LoggedInPeer();
    // The 300 ms step and Settle clear what the login brought, so the only grid left to come is
    // the one from the publishes below.
    FPeers.Clock().Advance(300);
    Settle(*peer);
    FPeers.Blackboard().PublishRows(Rows(1));
    FPeers.Blackboard().PublishRows(Rows(2)); // same tick: both are changes, one message carries the last
    EXPECT_TRUE(Texts(Settle(*peer), "GRID_UPDATE").empty()); // virtual time stands still
    // 251 ms is just over a quarter second: one pass finds the change and sends a single message
    // holding the latest rows, so RecordCount is 2, not 1.
    FPeers.Clock().Advance(251);
    const auto grid = peer->WaitText("GRID_UPDATE");
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->Value("RecordCount"), "2");
    // That message used up the change, so further passes without a new publish send no grid.
    EXPECT_TRUE(Texts(Settle(*peer), "GRID_UPDATE").empty());
}

// Each case sets up a logo file or none, logs in a fresh peer and asks twice for the logo, naming
// askedSize. A peer naming the file's own size (1200 against 1200) gets nothing; 14999 bytes are
// sent while 15000 are refused with the too-large notice. With no file, a peer naming size 0 gets
// nothing and no notice, while one naming 77 raises the not-found notice.
TEST_F(Publisher_InterfaceTest, LogoRequestTable) {
    struct Case {
        const char* name;
        int logoBytes; // -1: no logo file
        int askedSize;
        bool logoSent;
        // The checks at the end read 21016 as the too-large text and 21017 as the not-found text.
        int noticeId; // 0: none
    };
    const Case cases[] = {
        {"peer holds the same logo", 1200, 1200, false, 0}, {"peer holds another logo", 1200, 0, true, 0},
        {"largest logo that is sent", 14999, 0, true, 0},   {"logo too large", 15000, 0, false, 21016},
        {"no logo and peer holds none", -1, 0, false, 0},   {"no logo but peer holds one", -1, 77, false, 21017},
    };
    Start();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file name per case keeps an earlier case's file from being found, and n also
        // changes the fill byte so each case's payload differs.
        const QString name = QString("logo%1.gif").arg(++n);
        const QString path = FPeers.FolderFile("Template/Layout/Images/" + name);
        // No file is written for the no-logo cases, so the configured name points at nothing.
        if (c.logoBytes >= 0)
            WriteFile(path, QByteArray(c.logoBytes, char('a' + n)));
        FPeers.Config().SetLogoFileName(name);
        auto peer = LoggedInPeer();
        Settle(*peer);
        // Asked twice: a second notice for the same cause while the first is open is not raised.
        for (int ask = 0; ask < 2; ++ask)
            peer->SendFrame(
                49, TPeerClient::TextPayload({{"Command", "requestlogo"}, {"Size", QString::number(c.askedSize)}}));
        int logos = 0;
        // Each of the two requests is answered with a full logo frame holding exactly the written
        // bytes.
        if (c.logoSent)
            for (; logos < 2; ++logos) {
                const auto logo = peer->WaitFrame(50);
                ASSERT_TRUE(logo.has_value());
                EXPECT_EQ(logo->Payload, QByteArray(c.logoBytes, char('a' + n)));
            }
        const QString missing = QString("Logo file %1 not found.").arg(path);
        const QString tooLarge = QString("The logo has %1 bytes; only logos below 15 KB can be sent.").arg(c.logoBytes);
        // Waiting for the notice shows the requests were served before the remaining frames are
        // collected.
        if (c.noticeId != 0) {
            EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return Notices(missing) + Notices(tooLarge) > 0; }));
        }
        // Four more periods catch any extra logo frame, so the count must come to exactly 2 or
        // exactly 0.
        for (const auto& frame : peer->Collect(4 * Server().PeriodMs()))
            logos += frame.Command == 50;
        EXPECT_EQ(logos, c.logoSent ? 2 : 0);
        // Two requests with the same cause raise the notice only once.
        EXPECT_EQ(Notices(missing), c.noticeId == 21017 ? 1 : 0);
        EXPECT_EQ(Notices(tooLarge), c.noticeId == 21016 ? 1 : 0);
    }
}

// The INI file names a path climbing three levels from the images folder to secret.txt in the
// program folder; after loading it, the logo that arrives is the images folder's logo.gif, never
// the named file.
TEST_F(Publisher_InterfaceTest, ConfiguredLogoOutsideTheLogoFolderIsNeverSent) {
    WriteFile(FPeers.FolderFile("secret.txt"), "not for peers");
    WriteFile(FPeers.FolderFile("Template/Layout/Images/logo.gif"), "GIF89a the logo");
    const QString ini = FPeers.FolderFile("Config/config.ini");
    WriteFile(ini, "[Report]\r\nLogo=../../../secret.txt\r\n");
    // Loading before Start means the server begins with the climbing path already set.
    FPeers.Config().LoadFromFile(ini, nullptr);
    Start();
    auto peer = LoggedInPeer();
    Settle(*peer);
    peer->SendFrame(49, TPeerClient::TextPayload({{"Command", "RequestLogo"}, {"Size", "0"}}));
    const auto logo = peer->WaitFrame(50);
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->Payload, QByteArray("GIF89a the logo"));
}

// Logos named through symbolic links: one that stays in the images folder is sent; one that
// leads out of it is never read, whatever size the peer names, and counts as missing.
TEST_F(Publisher_InterfaceTest, LogoLinkOutOfTheImagesFolderIsNeverRead) {
    const QString images = FPeers.FolderFile("Template/Layout/Images/");
    WriteFile(FPeers.FolderFile("secret.txt"), "secret, not for peers");
    WriteFile(images + "real.gif", "GIF89a inside");
    // out.gif links to secret.txt outside the images folder; alias.gif is a relative link to
    // real.gif beside it.
    ASSERT_TRUE(QFile::link(FPeers.FolderFile("secret.txt"), images + "out.gif"));
    ASSERT_TRUE(QFile::link("real.gif", images + "alias.gif"));
    struct Case {
        const char* name;
        QByteArray sent; // empty: nothing sent
    };
    const Case cases[] = {{"alias.gif", "GIF89a inside"}, {"out.gif", {}}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FPeers.Config().SetLogoFileName(c.name);
        // GetLogoFileSize already follows the rule: 13 bytes for alias.gif, the size of "GIF89a
        // inside", and 0 for out.gif although its target has 21.
        EXPECT_EQ(FPeers.Config().GetLogoFileSize(), c.sent.size());
        auto peer = LoggedInPeer();
        Settle(*peer);
        for (const char* size : {"0", "21"}) // 21: the outside file's size
            peer->SendFrame(49, TPeerClient::TextPayload({{"Command", "RequestLogo"}, {"Size", size}}));
        const QString missing = QString("Logo file %1 not found.").arg(images + c.name);
        std::vector<QByteArray> logos;
        // For the link that leads out, no logo frame is waited for; the notice is the sign the
        // requests were handled.
        if (c.sent.isEmpty()) {
            // The notice tells the requests were served; the passes after it bring no logo.
            EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return Notices(missing) > 0; }));
        } else {
            for (int n = 0; n < 2; ++n)
                if (const auto logo = peer->WaitFrame(50))
                    logos.push_back(logo->Payload);
        }
        // Further passes must bring no logo for out.gif and no third copy for alias.gif.
        for (const auto& frame : peer->Collect(2 * Server().PeriodMs()))
            if (frame.Command == 50)
                logos.push_back(frame.Payload);
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(logos.empty());
            // Two requests, one notice.
            EXPECT_EQ(Notices(missing), 1);
        } else {
            EXPECT_EQ(logos, std::vector<QByteArray>(2, c.sent));
        }
    }
}

// The images folder itself a link out of the program folder: the logo there is never read.
TEST_F(Publisher_InterfaceTest, ImagesFolderLinkedOutOfTheProgramFolderIsNeverRead) {
    // The temporary folder lies outside the program folder and is removed with its contents when
    // the test ends.
    QTemporaryDir outside;
    WriteFile(outside.filePath("logo.gif"), "GIF89a from outside");
    const QString images = FPeers.FolderFile("Template/Layout/Images");
    // The real images folder is removed so a link to the outside folder can take its place at the
    // same path.
    ASSERT_TRUE(QDir(images).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), images));
    FPeers.Config().SetLogoFileName("logo.gif");
    // The size reads 0 though logo.gif exists behind the link; the not-found notice below shows it
    // is handled as no logo.
    EXPECT_EQ(FPeers.Config().GetLogoFileSize(), 0);
    Start();
    auto peer = LoggedInPeer();
    Settle(*peer);
    for (const char* size : {"0", "19"}) // 19: the outside file's size
        peer->SendFrame(49, TPeerClient::TextPayload({{"Command", "RequestLogo"}, {"Size", size}}));
    const QString missing = QString("Logo file %1 not found.").arg(images + "/logo.gif");
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return Notices(missing) > 0; }));
    // No logo frame arrives, whichever size was named.
    for (const auto& frame : peer->Collect(2 * Server().PeriodMs()))
        EXPECT_NE(frame.Command, 50);
    EXPECT_EQ(Notices(missing), 1);
}

// A connection that never logs in gets no answer at all to five logo requests, and no message is
// raised although absent.gif is missing, which for a logged-in peer raises the not-found notice.
TEST_F(Publisher_InterfaceTest, PeerThatIsNotLoggedInCannotAskForTheLogo) {
    Start();
    FPeers.Config().SetLogoFileName("absent.gif");
    TPeerClient peer;
    ASSERT_TRUE(peer.Connect(Port()));
    for (int i = 0; i < 5; ++i)
        peer.SendFrame(49, TPeerClient::TextPayload({{"Command", "RequestLogo"}, {"Size", "1"}}));
    EXPECT_TRUE(peer.Collect(4 * Server().PeriodMs()).empty());
    EXPECT_EQ(FPeers.Messages().Count(), 0);
}

// Publishing event data sends each logged-in peer, whatever version it logged in with, the event
// data followed by the logo, compared with logo.gif as read from the program folder.
TEST_F(Publisher_InterfaceTest, EventDataSendsItAndTheLogoToEveryPeer) {
    Start();
    auto first = LoggedInPeer();
    auto second = LoggedInPeer(131);
    Settle(*first);
    Settle(*second);
    FPeers.Blackboard().UpdateEventData(0);
    for (TPeerClient* peer : {first.get(), second.get()}) {
        const auto event = peer->WaitText("EVENT_DATA");
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->Value("IdentKey"), "0");
        const auto logo = peer->WaitFrame(50);
        ASSERT_TRUE(logo.has_value());
        EXPECT_EQ(logo->Payload, ReadAll(FPeers.FolderFile("Template/Layout/Images/logo.gif")));
    }
}

// A connection takes its slot when its login is accepted: then the others get event data again.
TEST_F(Publisher_InterfaceTest, NewPeerSendsEventDataAgainToThePeersLoggedIn) {
    Start();
    FPeers.Blackboard().UpdateEventData(0);
    auto first = LoggedInPeer();
    Settle(*first);
    TPeerClient second;
    ASSERT_TRUE(second.Connect(Port()));
    EXPECT_TRUE(second.Collect(2 * Server().PeriodMs()).empty()); // not logged in: nothing
    // Meanwhile the logged-in peer gets no new event data: a bare connection does not trigger a
    // resend.
    EXPECT_TRUE(Texts(Settle(*first), "EVENT_DATA").empty());
    // Only after this login does the first peer receive EVENT_DATA again.
    second.Login(50);
    const auto again = first->WaitText("EVENT_DATA");
    EXPECT_TRUE(again.has_value());
}

TEST_F(Publisher_InterfaceTest, LanguageChangeSendsConfigUpdate) {
    Start();
    auto peer = LoggedInPeer();
    Settle(*peer);
    // The language is loaded before the blackboard's LanguageChanged, so the CONFIG_UPDATE it
    // causes carries language 1.
    FPeers.CoreObject().Language()->LoadBuiltIn(1);
    FPeers.Blackboard().LanguageChanged();
    const auto update = peer->WaitText("CONFIG_UPDATE");
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->Value("Language"), "1");
}

// With a limit of ten, ten peers fill every slot; the eleventh connects and logs in but gets no
// frame within four periods.
TEST_F(Publisher_InterfaceTest, TenPeersAtOnceAndTheEleventhWaits) {
    Start(10);
    std::vector<std::unique_ptr<TPeerClient>> peers;
    for (int i = 0; i < 10; ++i)
        peers.push_back(LoggedInPeer());
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return Server().ClientCount() == 10; }));
    TPeerClient eleventh;
    ASSERT_TRUE(eleventh.Connect(Port()));
    eleventh.Login(50);
    EXPECT_FALSE(eleventh.ReadFrame(4 * Server().PeriodMs()).has_value());
    // Once the first peer sends a command 4 frame, the eleventh receives a command 2 frame,
    // showing it was waiting rather than refused.
    peers.front()->SendFrame(4);
    const auto answer = eleventh.WaitFrame(2);
    EXPECT_TRUE(answer.has_value());
}

// A stuck peer that reads nothing shares the server with one that reads; each step publishes 50
// rows with 2000-character Info texts, so the stuck peer's unsent data grows fast while the
// reading peer must still get every grid.
TEST_F(Publisher_InterfaceTest, PeerThatReadsNothingIsDroppedWhileTheOthersKeepUp) {
    Start();
    auto good = LoggedInPeer();
    Settle(*good);
    TStuckPeer slow(Port(), 50);
    ASSERT_TRUE(slow.Connected());
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return Server().ClientCount() == 2; }));
    std::vector<TInterfaceData> rows = Rows(50);
    for (auto& row : rows)
        row.Info = QString(2000, QChar(0x69));
    bool dropped = false;
    int updates = 0;
    for (int step = 0; step < 300 && !dropped; ++step) {
        // Changing row 1's Laps each step makes each publish a change, and G1 tells which step's
        // grid arrived.
        rows[0].Laps = quint16(step);
        FPeers.Blackboard().PublishRows(rows);
        FPeers.Clock().Advance(300);
        // The peer that reads gets every grid within a couple of passes, however full the other is.
        const auto grid = good->WaitText("GRID_UPDATE");
        ASSERT_TRUE(grid.has_value()) << "step " << step;
        EXPECT_EQ(grid->Value("G1"), QString::number(step));
        ++updates;
        // The loop ends once the stuck peer is gone and one client is left, or after 300 steps.
        dropped = Server().ClientCount() == 1;
        // Every 50 steps the reading peer sends command 65, the frame the heat test sends to keep
        // connections alive in virtual time.
        if (step % 50 == 49)
            good->SendFrame(65);
    }
    EXPECT_TRUE(dropped) << updates << " grids sent";
}

// A peer that asks for the logo again and again and reads nothing. The clock stands still, so
// only what waits for it can drop it: once that passes the backlog cap, counting what the
// system's send buffer holds, which alone could take all of it. Meanwhile every login of the
// other peer is answered.
TEST_F(Publisher_InterfaceTest, PeerThatFloodsLogoRequestsAndReadsNothingIsDroppedAtTheBacklogCap) {
    // A log manager is installed so the drop is written to Logfile/LogFile.txt, which the end of
    // the test reads.
    FPeers.CoreObject().SetLogManager(std::make_unique<TCore_LogManager>());
    // 14000 bytes is below the 15000-byte limit, so every request is answered with the whole logo.
    WriteFile(FPeers.FolderFile("Template/Layout/Images/flood.gif"), QByteArray(14000, 'g'));
    FPeers.Config().SetLogoFileName("flood.gif");
    Start();
    auto good = LoggedInPeer();
    TStuckPeer flood(Port(), 50);
    ASSERT_TRUE(flood.Connected());
    ASSERT_TRUE(TPeerServerFixture::WaitFor([&] { return Server().ClientCount() == 2; }));
    const QByteArray request =
        TPeerClient::Frame(49, TPeerClient::TextPayload({{"Command", "RequestLogo"}, {"Size", "0"}}));
    // Twice the logos the cap holds; each is read in a pass of its own.
    const int requests = int(2 * TBase_Client::kBacklogCap / 14000);
    // All requests go out in one write, and TStuckPeer never reads the answers.
    ASSERT_TRUE(flood.Send(request.repeated(requests)));
    int answered = 0;
    // Each login of the good peer is answered with a command 2 frame, one pass each; the loop ends
    // when the flooding peer is dropped or after twice as many passes as requests.
    while (Server().ClientCount() == 2 && answered < 2 * requests) {
        good->Login(50);
        ASSERT_TRUE(good->WaitFrame(2).has_value()) << answered;
        ++answered;
    }
    EXPECT_EQ(Server().ClientCount(), 1) << answered << " passes";
    EXPECT_TRUE(TPeerServerFixture::WaitFor([&] { return flood.Ended(); }));
    // The flooding peer received less than the cap before its connection ended.
    EXPECT_LT(flood.Arrived(), TBase_Client::kBacklogCap);
    const QByteArray log = ReadAll(FPeers.FolderFile("Logfile/LogFile.txt"));
    EXPECT_TRUE(log.contains("Publishers: the peer at 127.0.0.1 is dropped: "));
    EXPECT_TRUE(log.contains(" bytes wait for it, more than 524288")) << log.toStdString();
}

// StateMessage is static, so no server is started; states 0, 1, 3, 4 and 5 give a text while 2 and
// 6 give no A pair, which GetValue's "none" default makes visible.
TEST_F(Publisher_InterfaceTest, StateTextsFollowTheRaceState) {
    struct Case {
        quint8 state;
        QString text; // empty: no "A" pair
    };
    const Case cases[] = {{0, "Heat running"},
                          {1, "Heat paused"},
                          {3, "Heat ready"},
                          {4, "Time over"},
                          {5, "No heat ready"},
                          {2, ""},
                          {6, ""}};
    for (const Case& c : cases) {
        const TNet_TextMessage message = TPublisher_Interface::StateMessage(c.state);
        EXPECT_EQ(message.GetValue("Command"), "STATE_UPDATE");
        EXPECT_EQ(message.GetValue("A", "none"), c.text.isEmpty() ? "none" : c.text) << int(c.state);
    }
}

} // namespace
