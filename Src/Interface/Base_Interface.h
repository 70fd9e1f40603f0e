#pragma once
// The machinery every peer server shares: a thread of its own that owns the listening socket
// and the client connections, and runs one pass per loop period: read every waiting
// connection, give a free slot to each whose login is accepted (in the order the logins
// arrive), broadcast what changed on the blackboard, serve every client. A connection holds a
// slot only once it has logged in, so connections that send nothing keep no peer out; they are
// dropped when their login time ends. While every slot is taken, as many logins wait for one as
// the server has slots, each for 30 s at most; any other login is refused as "server full".
// Threads: the operations under "window thread" are called there and only post a request to the
// server thread, where requests run one after the other in the order posted; Terminate also
// joins the thread. The server thread alone touches the listener, the clients and the
// snapshot of what was sent; it never waits for the window thread (status texts are posted).
// A server switched on that cannot listen says so in a notice, in the main log and in its
// status panel.

#include "Base_Client.h"
#include "Core_Parameter.h"
#include "Data_Interface.h"
#include "Net_TextMessage.h"

#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QTcpServer;
class QTcpSocket;
class QTimer;

class TBase_Interface : public QThread {
public:
    // Connections that wait for their login or for a slot. One more makes room, reading before
    // it chooses: it drops the oldest of them that has sent nothing (nothing waits unread
    // either), else the oldest part way through a frame, else it serves the oldest whose frame
    // has come and drops it when that was no login. The listen queue is thus always emptied, and
    // a login that has come is never taken for silence.
    static constexpr int kMaxWaiting = 256;
    // Connections the system queues for the server to take: enough for a flood of them between
    // two turns of the server thread.
    static constexpr int kListenBacklog = 1024;
    // The pass period while nobody is connected: enough to keep the loop stamp fresh. A new
    // connection brings the server's own period back at once.
    static constexpr int kIdlePeriodMs = 1000;

    struct TSettings {
        bool Activated = false;
        QString Address; // the listening address as chosen from the configured one
        int Port = 0;
        int MaxConnections = 1;
        QString Title; // names the server in notices and the log
    };

    TBase_Interface(TData_Interface& blackboard, const QString& displayName, int panelNumber, int periodMs,
                    QThread::Priority priority);
    // Terminates the thread when it still runs.
    ~TBase_Interface() override;

    // Window thread.
    // Starts the thread; returns once it takes requests. Called once the object is complete.
    void Launch();
    // Listens with the current settings when they differ from those it listens with.
    void StartServer();
    // Closes the listener; every logged-in peer gets close (payload 1).
    void StopServer();
    // Switched off: StopServer; switched on: StartServer (MaxConnections is taken up either way).
    void ApplySettings();
    virtual void LanguageChanged() {}
    // Stops the server and ends the thread; returns when it has ended.
    void Terminate();
    // Runs a pass at once (the watchdog's wake-up).
    void Resume();
    // Runs work on the server thread after the requests posted before it.
    void Post(std::function<void()> work);

    // Any thread.
    bool IsListening() const { return FListening.load(); }
    // The last start found the server switched on and could not listen; cleared by the next
    // start that listens and by a stop.
    bool ListenFailed() const { return FListenFailed.load(); }
    // The logged-in peers, each holding a slot.
    int ClientCount() const { return FClientCount.load(); }
    // The connections that wait for their login or for a slot.
    int WaitingCount() const { return FWaitingCount.load(); }
    // Of them, those whose login waits for a slot.
    int HeldLoginCount() const { return FHeldLoginCount.load(); }
    // The received bytes they hold in memory, as of the last time the list was served.
    qint64 WaitingBytes() const { return FWaitingBytes.load(); }
    // The port the listener is bound to (an ephemeral one when the setting is 0); 0 when idle.
    quint16 ListeningPort() const { return FListeningPort.load(); }
    // Steady milliseconds at the start of the last serving pass.
    qint64 LoopStamp() const { return FLoopStamp.load(); }
    // The period passes run at now: PeriodMs while anyone is connected, kIdlePeriodMs otherwise.
    int CurrentPeriodMs() const { return FCurrentPeriodMs.load(); }
    const QString& DisplayName() const { return FDisplayName; }
    int PanelNumber() const { return FPanelNumber; }
    int PeriodMs() const { return FPeriodMs; }

    TData_Interface& Blackboard() const { return FBlackboard; }

    // Server thread: a client's login has just been accepted.
    virtual void ClientLoggedIn(TBase_Client& client) {}
    // Server thread: a login accepted now would get a slot.
    bool HasFreeSlot() const { return int(FClients.size()) < FMaxConnections; }
    // Server thread: one more login may wait for a slot (as many as there are slots, and a
    // quarter of the waiting list at most).
    bool MayHoldLogin() const;

protected:
    // Server thread: the settings to listen with.
    virtual TSettings Settings() const = 0;
    virtual std::unique_ptr<TBase_Client> NewClient() = 0;
    // Compares the blackboard with the snapshot and broadcasts what changed; runs once per pass
    // while the server has a logged-in client.
    virtual void CheckChanges() = 0;
    // A connection has just taken a slot (its login was accepted).
    virtual void ConnectionAccepted() {}
    // Once, on the server thread, before the first pass.
    virtual void ThreadStarted() {}
    // A serving pass found no logged-in client: what the blackboard queued for peers is let go.
    virtual void NoClients() {}

    // The parameter settings of one server kind, with the listening address chosen from them.
    static TSettings ParameterSettings(TCore_Parameter::TInterfaceKind kind);
    // True, taking the new value into the snapshot, when the blackboard's value differs from it.
    template <class T> static bool TakeChange(T& seen, T now) {
        if (now == seen)
            return false;
        seen = now;
        return true;
    }
    // A message with its "Command" pair.
    static TNet_TextMessage NewCommand(const QString& command);
    // A message with its "Command" pair and a decimal "Value".
    static TNet_TextMessage ValueMessage(const QString& command, qint64 value);
    // Broadcasts LAPDATA for every lap counted after the given one, oldest first, and moves it on.
    void BroadcastLaps(quint64& lastSequence);
    // LAPDATA of one counted lap, as the Voice and Board peers read it.
    static TNet_TextMessage LapDataMessage(const TData_Interface::TLapValues& lap);

    // Server thread: queues the message for every logged-in client, in list order.
    void Broadcast(const TNet_TextMessage& message);
    const std::vector<std::unique_ptr<TBase_Client>>& Clients() const { return FClients; }

private:
    void run() override;
    void Pass();
    void TakeWaiting();
    // Serves the waiting connections; those whose login is accepted move to the clients.
    void ServeWaiting();
    // Serves the waiting connection at the index; true when it has left the list (closed, or
    // logged in and moved to the clients).
    bool ServeWaitingAt(size_t index);
    // Makes room for one more waiting connection; false when none could go.
    bool DropOneWaiting();
    // Publishes the waiting list's counts.
    void NoteWaiting();
    void DoStartServer();
    void DoStopServer();
    bool SettingsChanged(const QString& address, int port) const;
    void SetClientCount(int count);
    // Posts the status panel's text when it differs from the one shown.
    void ShowStatus();
    // Tells the director, and the main log, that the server cannot listen.
    void ReportListenFailure(const TSettings& settings, const QString& reason);
    // The pass period that suits who is connected now.
    void AdjustPeriod();

    TData_Interface& FBlackboard;
    const QString FDisplayName;
    const int FPanelNumber;
    const int FPeriodMs;
    const QThread::Priority FPriority;

    QMutex FContextLock;
    QObject* FContext = nullptr; // lives on the server thread while it runs
    QSemaphore FReady;

    std::atomic<bool> FListening{false};
    std::atomic<bool> FListenFailed{false};
    std::atomic<int> FClientCount{0};
    std::atomic<int> FWaitingCount{0};
    std::atomic<int> FHeldLoginCount{0};
    std::atomic<qint64> FWaitingBytes{0};
    std::atomic<quint16> FListeningPort{0};
    std::atomic<qint64> FLoopStamp{0};
    std::atomic<int> FCurrentPeriodMs{kIdlePeriodMs};

    // Server thread only.
    QTimer* FLoop = nullptr; // the pass timer while the thread runs
    std::unique_ptr<QTcpServer> FListener;
    std::vector<std::unique_ptr<TBase_Client>> FClients;
    std::deque<std::unique_ptr<TBase_Client>> FWaiting; // in the order of acceptance
    QString FBoundAddress;
    int FBoundPort = 0;
    int FMaxConnections = 1;
    QString FShownStatus;
};
