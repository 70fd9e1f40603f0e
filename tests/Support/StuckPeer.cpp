/*
 * Acts as a raw loopback TCP client that logs in to a peer server and then reads only when told,
 * letting the server's sending back up. Its receive buffer is shrunk before connecting, so the
 * window it advertises stays small. Arrived adds the bytes ReadOnce has consumed to those still
 * waiting in the socket. Ended checks the TCP state instead of reading.
 */
#include "StuckPeer.h"

#include "PeerClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

TStuckPeer::TStuckPeer(quint16 port, qint16 version) {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    int window = 4096;
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // FConnected holds only if the connect succeeded and the whole login frame went out in a
    // single send.
    FConnected = ::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 Send(TPeerClient::Frame(1, TPeerClient::LoginPayload(version)));
}

TStuckPeer::~TStuckPeer() {
    ::close(FSocket);
}

bool TStuckPeer::Send(const QByteArray& bytes) {
    return ::send(FSocket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

qint64 TStuckPeer::Arrived() const {
    int waiting = 0;
    ::ioctl(FSocket, FIONREAD, &waiting);
    return FRead + waiting;
}

void TStuckPeer::ReadOnce() {
    char chunk[4096];
    // MSG_DONTWAIT drains only what is already queued and returns without blocking.
    for (ssize_t n; (n = ::recv(FSocket, chunk, sizeof(chunk), MSG_DONTWAIT)) > 0;)
        FRead += n;
}

bool TStuckPeer::Ended() const {
    // Told by the connection's state: unread bytes come before the end when reading.
    tcp_info info{};
    socklen_t size = sizeof(info);
    return ::getsockopt(FSocket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != TCP_ESTABLISHED;
}
