#pragma once
// A peer on loopback that logs in and then reads nothing, on a plain socket with a small receive
// buffer, so what the server sends soon waits in the server's queues. It can still send (its
// keep-alives), take in once what its system holds for it, and tell what has reached it.

#include <QByteArray>
#include <QtGlobal>

class TStuckPeer {
public:
    // Connects to 127.0.0.1 and sends a login with the version.
    TStuckPeer(quint16 port, qint16 version);
    ~TStuckPeer();
    TStuckPeer(const TStuckPeer&) = delete;
    TStuckPeer& operator=(const TStuckPeer&) = delete;

    bool Connected() const { return FConnected; }
    bool Send(const QByteArray& bytes);
    // Bytes its system has taken for it: those read and those waiting to be read.
    qint64 Arrived() const;
    // Reads what its system holds for it, once.
    void ReadOnce();
    // The server has ended the connection.
    bool Ended() const;

private:
    int FSocket = -1;
    bool FConnected = false;
    qint64 FRead = 0;
};
