/*
 * Runs a peer server on a thread of its own. Launch starts the thread, and run() sets up a context
 * object and a pass timer there. StartServer, StopServer, ApplySettings, Resume and Terminate only
 * post their work to that context, so it runs on the server thread in the order posted. Each Pass
 * takes new connections into the waiting list and broadcasts changes when a peer is logged in. It
 * then serves the waiting list, moving accepted logins to FClients, polls every client and erases
 * the closed ones. Counts are published through atomics for other threads, and the message helpers
 * build the text messages subclasses broadcast.
 */
#include "Base_Interface.h"

#include "Core.h"
#include "Core_Language.h"
#include "Core_Logfile.h"
#include "Core_SystemMessage.h"
#include "Core_TextIds.h"
#include "Data_Interface.h"
#include "Net_TextMessage.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

TBase_Interface::TBase_Interface(TData_Interface& blackboard, const QString& displayName, int panelNumber, int periodMs,
                                 QThread::Priority priority)
    : FBlackboard(blackboard), FDisplayName(displayName), FPanelNumber(panelNumber), FPeriodMs(periodMs),
      FPriority(priority) {
    setObjectName(displayName); // names the thread, so it can be told apart in a process listing
}

TBase_Interface::~TBase_Interface() {
    // Joins the thread before the members it uses are destroyed.
    Terminate();
}

void TBase_Interface::Launch() {
    if (isRunning())
        return;
    start(FPriority);
    // Blocks until run() has set FContext and queued the first pass, so a Post made after Launch
    // returns is not lost.
    FReady.acquire();
}

void TBase_Interface::Post(std::function<void()> work) {
    // The lock keeps run() from clearing FContext while a call is queued; once the thread has
    // ended, work posted here is silently dropped.
    QMutexLocker lock(&FContextLock);
    if (FContext)
        QMetaObject::invokeMethod(FContext, std::move(work), Qt::QueuedConnection);
}

void TBase_Interface::StartServer() {
    Post([this] { DoStartServer(); });
}

void TBase_Interface::StopServer() {
    Post([this] { DoStopServer(); });
}

void TBase_Interface::ApplySettings() {
    // Settings() is read on the server thread, as its comment requires.
    Post([this] {
        if (Settings().Activated)
            DoStartServer();
        else
            DoStopServer();
    });
}

void TBase_Interface::Resume() {
    Post([this] { Pass(); });
}

void TBase_Interface::Terminate() {
    if (!isRunning())
        return;
    // The stop runs on the server thread before quit(), so the listener and clients are destroyed
    // there; wait() then joins.
    Post([this] {
        DoStopServer();
        quit();
    });
    wait();
}

void TBase_Interface::run() {
    // Both live on the thread's stack, so they belong to the server thread and every queued call
    // to the context runs inside exec().
    QObject context;
    QTimer loop;
    {
        QMutexLocker lock(&FContextLock);
        FContext = &context;
    }
    ThreadStarted();
    loop.setInterval(kIdlePeriodMs);
    QObject::connect(&loop, &QTimer::timeout, &context, [this] { Pass(); });
    FLoop = &loop;
    loop.start();
    // The first pass at once: the status panel shows the server from the start.
    QMetaObject::invokeMethod(
        &context, [this] { Pass(); }, Qt::QueuedConnection);
    // Released only after FContext is set, which is what Launch waits for.
    FReady.release();
    exec();
    loop.stop();
    FLoop = nullptr;
    // Runs the stop on every way out of exec(); it returns at once when the server no longer
    // listens.
    DoStopServer();
    QMutexLocker lock(&FContextLock);
    FContext = nullptr;
    // Requests still queued for the context are dropped with it.
}

void TBase_Interface::SetClientCount(int count) {
    // ShowStatus posts a text only when it differs from the one shown, so calling this each pass
    // costs no posts.
    FClientCount.store(count);
    ShowStatus();
}

void TBase_Interface::ShowStatus() {
    QString text;
    if (FListenFailed.load()) {
        // A failed listen replaces the count in the status; without a language the fallback reads
        // "name: -".
        const TCore_Language* language = Core ? Core->Language() : nullptr;
        text = " " + SafeFormat(language ? language->GetText(TextId::kPeerNotListening) : QStringLiteral("%s: -"),
                                {FDisplayName});
    } else {
        text = SafeFormat(" %s: %d", {FDisplayName, FClientCount.load()});
    }
    if (text == FShownStatus)
        return;
    FShownStatus = text;
    // Panel numbers start at 1 and -1 means no panel; panel 3 posts to index 2.
    if (FPanelNumber != -1)
        FBlackboard.PostStatusText(FPanelNumber - 1, text);
}

void TBase_Interface::ReportListenFailure(const TSettings& settings, const QString& reason) {
    // An empty configured title falls back to the display name.
    const QString title = settings.Title.isEmpty() ? FDisplayName : settings.Title;
    const TCore_Language* language = Core ? Core->Language() : nullptr;
    const QString text = SafeFormat(language ? language->GetText(TextId::kPeerListenFailed) : QString(),
                                    {title, settings.Port, settings.Address, reason});
    if (Core && Core->MainLog())
        Core->MainLog()->Error(
            SafeFormat("%s could not listen on %s:%d: %s", {title, settings.Address, settings.Port, reason}));
    if (Core && Core->SystemMessage())
        Core->SystemMessage()->Add(TSystemMessage::kError, title, text);
}

void TBase_Interface::AdjustPeriod() {
    const int period = FClients.empty() && FWaiting.empty() ? kIdlePeriodMs : FPeriodMs;
    // start(period) resets the countdown, so it is called only when the period changes. With a 100
    // ms period, a pass runs every 100 ms while anyone waits or is logged in, and every 1000 ms
    // otherwise.
    if (FLoop && FLoop->interval() != period)
        FLoop->start(period);
    FCurrentPeriodMs.store(period);
}

void TBase_Interface::Pass() {
    // Not listening: the status shows 0 and the idle period is kept, with no stamp taken.
    if (!FListening.load()) {
        SetClientCount(0);
        AdjustPeriod();
        return;
    }
    // Taken before the work, so the stamp marks the start of the pass even if it then fails.
    FLoopStamp.store(TClock::Current().SteadyMs());
    try {
        TakeWaiting();
        // Messages are built only for peers that can receive them: logged-in ones. A peer that
        // logs in during this pass gets what changes from the next one on.
        const bool anyLoggedIn = std::any_of(FClients.begin(), FClients.end(),
                                             [](const auto& c) { return c->LoggedIn() && !c->IsClosed(); });
        if (anyLoggedIn) {
            try {
                CheckChanges();
            } catch (...) {
                // The next pass compares again.
            }
        } else {
            NoClients();
        }
        ServeWaiting();
        // Each Poll is guarded on its own, so a client that throws is closed and the others are
        // still served.
        for (auto it = FClients.rbegin(); it != FClients.rend(); ++it) {
            try {
                (*it)->Poll();
            } catch (...) {
                (*it)->SetClosed(true);
            }
        }
        // Erased after the loop so its iterators stay valid; destroying a client sends close to a
        // logged-in peer.
        std::erase_if(FClients, [](const std::unique_ptr<TBase_Client>& c) { return c->IsClosed(); });
        SetClientCount(int(FClients.size()));
    } catch (...) {
        // A failed pass leaves the loop going.
    }
    AdjustPeriod();
}

void TBase_Interface::TakeWaiting() {
    while (FListener && FListener->hasPendingConnections()) {
        // The socket is detached from the listener so the unique_ptr, and then the client, owns
        // it.
        std::unique_ptr<QTcpSocket> socket(FListener->nextPendingConnection());
        if (!socket)
            break;
        socket->setParent(nullptr);
        // With the list full and nothing that could go, the new connection is aborted.
        if (FWaiting.size() >= size_t(kMaxWaiting) && !DropOneWaiting()) {
            socket->abort();
            continue;
        }
        auto client = NewClient();
        client->Attach(socket.release());
        FWaiting.push_back(std::move(client));
    }
    FWaitingCount.store(int(FWaiting.size()));
}

bool TBase_Interface::MayHoldLogin() const {
    const auto held = std::count_if(FWaiting.begin(), FWaiting.end(), [](const auto& c) { return c->HoldsLogin(); });
    // With 10 slots, min(10, 256/4 = 64) lets 10 logins wait; with 100 slots the cap is 64.
    return held < std::min(FMaxConnections, kMaxWaiting / 4);
}

bool TBase_Interface::ServeWaitingAt(size_t index) {
    TBase_Client& client = *FWaiting[index];
    try {
        client.Poll();
    } catch (...) {
        client.SetClosed(true);
    }
    if (client.IsClosed()) {
        // Erasing destroys the client and its socket.
        FWaiting.erase(FWaiting.begin() + qsizetype(index));
    } else if (client.LoggedIn()) {
        // The list is served from the front in acceptance order, so logins take slots in the order
        // they arrived.
        FClients.push_back(std::move(FWaiting[index]));
        FWaiting.erase(FWaiting.begin() + qsizetype(index));
        ConnectionAccepted();
        SetClientCount(int(FClients.size()));
    } else {
        return false;
    }
    FWaitingCount.store(int(FWaiting.size()));
    return true;
}

void TBase_Interface::ServeWaiting() {
    // The index moves on only when the client stayed; an erase shifts the next one into place i.
    for (size_t i = 0; i < FWaiting.size();)
        if (!ServeWaitingAt(i))
            ++i;
    NoteWaiting();
}

void TBase_Interface::NoteWaiting() {
    int held = 0;
    qint64 bytes = 0;
    for (const auto& client : FWaiting) {
        held += client->HoldsLogin();
        bytes += client->Buffered();
    }
    FWaitingCount.store(int(FWaiting.size()));
    FHeldLoginCount.store(held);
    FWaitingBytes.store(bytes);
}

bool TBase_Interface::DropOneWaiting() {
    const auto dropFirst = [this](auto which) {
        const auto it = std::find_if(FWaiting.begin(), FWaiting.end(), [&](const auto& c) { return which(*c); });
        if (it == FWaiting.end())
            return false;
        FWaiting.erase(it);
        return true;
    };
    // find_if finds the oldest match because the deque keeps acceptance order.
    if (dropFirst([](const TBase_Client& c) { return c.Silent(); }) ||
        dropFirst([](const TBase_Client& c) { return c.InFrame(); }))
        return true;
    // Every one has something in or waits for a slot. A whole frame is served first: a login
    // is answered, and a connection whose frame was something else goes.
    for (size_t i = 0; i < FWaiting.size(); ++i) {
        if (!FWaiting[i]->FrameReady())
            continue;
        // True means it was erased, closed or moved to the clients, which freed room.
        if (ServeWaitingAt(i))
            return true;
        // Served, still waiting and holding no login: its frame was not a login that waits for a
        // slot, so it goes.
        if (!FWaiting[i]->HoldsLogin()) {
            FWaiting.erase(FWaiting.begin() + qsizetype(i));
            return true;
        }
    }
    // Last resort: the oldest not holding a login; when every one holds a login, nothing goes and
    // the caller aborts the new socket.
    return dropFirst([](const TBase_Client& c) { return !c.HoldsLogin(); });
}

bool TBase_Interface::SettingsChanged(const QString& address, int port) const {
    return address != FBoundAddress || port != FBoundPort;
}

void TBase_Interface::DoStartServer() {
    const TSettings settings = Settings();
    // Taken before the early return, so a new connection limit applies without listening again.
    FMaxConnections = settings.MaxConnections;
    if (!SettingsChanged(settings.Address, settings.Port))
        return;
    if (FListening.load())
        DoStopServer();
    FListenFailed.store(false);
    if (!settings.Activated) {
        ShowStatus();
        return;
    }
    auto listener = std::make_unique<QTcpServer>();
    // Every connection is taken as it arrives (TakeWaiting), so the listen queue stays empty.
    listener->setMaxPendingConnections(1);
    listener->setListenBacklogSize(kListenBacklog);
    // Checked before the cast to quint16, which would turn 70000 into 4464.
    const bool portValid = settings.Port >= 0 && settings.Port <= 0xFFFF;
    if (!portValid || !listener->listen(QHostAddress(settings.Address), quint16(settings.Port))) {
        // A later start tries again: nothing is bound, so the same settings count as new. The
        // director is told before ListenFailed() says so.
        ReportListenFailure(settings, portValid ? listener->errorString() : QStringLiteral("invalid port"));
        FListenFailed.store(true);
        ShowStatus();
        return;
    }
    // The port actually bound, which is an ephemeral one when the setting is 0.
    FListeningPort.store(listener->serverPort());
    // Taken at once, so each waiting connection's time is known from its acceptance.
    QObject::connect(listener.get(), &QTcpServer::newConnection, listener.get(), [this] {
        TakeWaiting();
        AdjustPeriod();
    });
    FListener = std::move(listener);
    // Recorded only on success, so after a failure the same settings still count as changed.
    FBoundAddress = settings.Address;
    FBoundPort = settings.Port;
    FListening.store(true);
}

void TBase_Interface::DoStopServer() {
    // The failure flag is cleared, and the status refreshed, even when nothing listens.
    if (FListenFailed.exchange(false))
        ShowStatus();
    if (!FListening.load())
        return;
    FBoundAddress.clear();
    FBoundPort = 0;
    FListening.store(false);
    FListeningPort.store(0);
    // Waiting connections are dropped without a word; NoteWaiting then publishes the emptied
    // list's counts.
    FWaiting.clear();
    NoteWaiting();
    FListener->close();
    FListener.reset();
    FClients.clear(); // each logged-in peer gets close (1)
    SetClientCount(0);
}

void TBase_Interface::Broadcast(const TNet_TextMessage& message) {
    // One frame is built and queued to every logged-in client.
    const TNetMessagePtr frame = NewNetMessage(TNetMessage::kText, message.ToBytes());
    for (const auto& client : FClients)
        if (client->LoggedIn() && !client->IsClosed())
            client->QueueFrame(*frame);
}

TBase_Interface::TSettings TBase_Interface::ParameterSettings(TCore_Parameter::TInterfaceKind kind) {
    const TCore_Parameter* parameter = Core ? Core->Parameter() : nullptr;
    if (!parameter)
        return {};
    const TCore_Parameter::TInterface values = parameter->Interface(kind);
    QString address;
    switch (kind) {
    case TCore_Parameter::kPublisher:
        address = parameter->GetPublisherAddress();
        break;
    case TCore_Parameter::kVoice:
        address = parameter->GetVoiceAddress();
        break;
    case TCore_Parameter::kBoard:
        address = parameter->GetBoardAddress();
        break;
    case TCore_Parameter::kSignal:
        address = parameter->GetSignalAddress();
        break;
    }
    // Indexed by the kind's value, so the table's order must follow the enum's.
    static const char* const titles[] = {"Publisher Interface", "Voice Interface", "Board Interface",
                                         "Signal Interface"};
    return {values.Activated, address, values.ListenerPort, values.MaxConnections, titles[kind]};
}

TNet_TextMessage TBase_Interface::ValueMessage(const QString& command, qint64 value) {
    TNet_TextMessage message = NewCommand(command);
    message.AddInt64("Value", value);
    return message;
}

void TBase_Interface::BroadcastLaps(quint64& lastSequence) {
    for (const auto& lap : FBlackboard.LapsSince(lastSequence)) {
        // Moved on before each broadcast, so the next call starts after the last lap sent.
        lastSequence = lap.Sequence;
        Broadcast(LapDataMessage(lap));
    }
}

TNet_TextMessage TBase_Interface::NewCommand(const QString& command) {
    TNet_TextMessage message;
    message.Add("Command", command);
    return message;
}

TNet_TextMessage TBase_Interface::LapDataMessage(const TData_Interface::TLapValues& lap) {
    TNet_TextMessage message = NewCommand("LAPDATA");
    message.AddInt64("CarNumber", lap.CarNumber);
    message.AddInt64("LapNumber", lap.LapNumber);
    message.AddInt64("LapTime", lap.LapTime);
    message.AddInt64("AbsoluteTime", lap.AbsoluteTime);
    message.Add("Name", lap.Name);
    // FirstName is sent under the key "Prename".
    message.Add("Prename", lap.FirstName);
    return message;
}
