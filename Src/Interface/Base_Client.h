#pragma once
// One peer connection of a server: frame reassembly from the receive stream, the login (a
// connection not logged in after 5 s ends; it holds a slot of its server only once its login is
// accepted; a login that finds every slot taken waits up to 30 s for one, as long as its server
// lets it wait, and is otherwise refused as "server full"), the keep-alive (one sent every 20 s,
// the connection ends after 30 s without one received), the closing handshake, and a send
// backlog with a cap.
// Threads: the server thread that accepted it, alone; the socket lives on that thread.
//
// Nothing is sent to a peer, and nothing it sends is acted on, before its login is accepted:
// the login is the only frame read until then. Until then a frame is kept only as far as a
// login is read (its header and 6 payload bytes; the rest is counted off as it arrives), no byte
// past it is read, and nothing at all once a login waits for a slot, so a waiting connection
// holds a few bytes however much its peer sends. A frame with a wrong magic or a length outside
// 0..TNetMessage::kMaxPayload ends the connection. Writes never wait. A peer that does not take
// what is sent to it is dropped, with a line in the main log: once its unsent bytes (queued here,
// in the socket, or in the system's send queue and not yet acknowledged by the peer) pass the
// backlog cap, or once it has taken none of them for a keep-alive period. A peer that closed its
// side is dropped in the next pass.

#include "MemoryBuffer.h"
#include "NetFrameHeads.h"
#include "NetMessage.h"
#include "StopWatch.h"

#include <QString>
#include <memory>
#include <optional>

class QTcpSocket;
class TBase_Interface;
class TCore_LockList;
class TNet_TextMessage;

class TBase_Client {
public:
    static constexpr qint64 kKeepAliveMs = 20000;
    static constexpr qint64 kTimeoutMs = 30000;
    static constexpr qint64 kLoginTimeoutMs = 5000;
    // The longest a login waits for a slot before it is refused as "server full".
    static constexpr qint64 kSlotWaitMs = 30000;
    // The refusal reasons a login answer names.
    static constexpr qint16 kRefusedVersion = 0; // this server does not serve the version
    static constexpr qint16 kRefusedFull = 1;    // every slot is taken
    static constexpr qint16 kRefusedLocked = 2;  // the peer's address is locked
    // The payload bytes of a login the server reads.
    static constexpr int kLoginBytes = 6;
    // What the socket takes in ahead of the reader while the login is not accepted.
    static constexpr qint64 kWaitingReadBytes = 4096;
    // Unsent bytes a peer may hold back before it is dropped: some seconds of the busiest server.
    static constexpr qint64 kBacklogCap = 512 * 1024;
    // How long a peer may leave every byte waiting for it untaken before it is dropped.
    static constexpr qint64 kStallMs = kKeepAliveMs;

    explicit TBase_Client(TBase_Interface* server = nullptr);
    // When still connected: close (payload 1) to a logged-in peer, then the socket is closed.
    virtual ~TBase_Client();
    TBase_Client(const TBase_Client&) = delete;
    TBase_Client& operator=(const TBase_Client&) = delete;

    // Takes the accepted connection (owned from now on) and starts the stopwatches; the login
    // time counts from here. What arrives is read at once, as far as a login is read.
    void Attach(QTcpSocket* socket);
    // One service step: keep-alive, time-out, at most one received frame, flush.
    void Poll();
    // Reads what arrived and handles at most one complete frame; false when the stream is bad
    // (the client is then closed).
    bool ReceiveFrames();
    // Hands the send buffer to the socket without waiting.
    void Flush();
    void QueueFrame(const TNetMessage& frame);
    // A text frame with the bytes of a text message.
    void SendText(const QByteArray& text);
    QString RemoteAddress() const;
    bool IsClosed() const { return !FConnected; }
    void SetClosed(bool closed) { FConnected = !closed; }
    bool LoggedIn() const { return FLoggedIn; }
    // A login the server would accept waits for a free slot.
    bool HoldsLogin() const { return FHeldLogin.has_value(); }
    // Not logged in, and nothing has come since its last frame (none waits unread either): what
    // a full waiting list lets go first.
    bool Silent() const;
    // Not logged in, with part of a frame come and the rest still out.
    bool InFrame() const { return !FLoggedIn && !FHeads.Idle() && !FHeads.FrameReady(); }
    // Not logged in, with a whole frame come and not yet handled.
    bool FrameReady() const { return !FLoggedIn && FHeads.FrameReady(); }
    // Bytes queued and not yet taken by the peer: here, in the socket, and in the system's send
    // queue until the peer acknowledges them.
    qint64 Backlog() const;
    // Bytes received and held in memory: taken in by the socket, buffered, or a waiting login.
    qint64 Buffered() const;

    // The port named in a refusal for a protocol version: the configured port of the server that
    // serves it, 0 when none does.
    static qint32 PortForVersion(qint16 version);

protected:
    virtual void HandleMessage(const TNetMessage& frame);
    // The versions this peer kind speaks; the base accepts every one.
    virtual bool IsSupportedVersion(qint16 version) const { return true; }
    // The access manager's list for this server; null = none.
    virtual const TCore_LockList* LockList() const { return nullptr; }
    // A text of a logged-in peer; the base reads it and does nothing.
    virtual void HandleText(const TNet_TextMessage& message) {}
    TBase_Interface* Server() const { return FServer; }

private:
    void HandleLogin(const TNetMessage& frame);
    void Refuse(qint16 reason, qint32 port);
    // Moves what the socket holds into the frame heads, as far as the frame at hand wants.
    void ReadHeads();
    // Bytes the system holds in the socket's send queue, not yet acknowledged by the peer.
    qint64 SystemQueued() const;
    // Drops a peer that has taken nothing of what waits for it for kStallMs.
    void CheckTaken();
    // Ends the connection at once, discarding what waits for the peer, and logs why.
    void Drop(const QString& why);

    TBase_Interface* FServer = nullptr; // not owned
    std::unique_ptr<QTcpSocket> FSocket;
    TMemoryBuffer FReceiveBuffer;       // once logged in
    TNetFrameHeads FHeads{kLoginBytes}; // until then
    TMemoryBuffer FSendBuffer;
    bool FConnected = true;
    bool FLoggedIn = false;
    TStopWatch FKeepAliveWatch;
    TStopWatch FReceiveWatch;
    TStopWatch FLoginWatch;                // since the connection, then since its login began to wait
    TStopWatch FTakenWatch;                // since the peer last took a byte, or bytes began to wait
    bool FWaiting = false;                 // bytes waited for the peer at the last check
    qint64 FHandedBytes = 0;               // written to the socket, all told
    qint64 FTakenBytes = 0;                // of them, acknowledged by the peer
    std::optional<TNetMessage> FHeldLogin; // read, not yet answered: every slot was taken
};
