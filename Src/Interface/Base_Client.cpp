#include "Base_Client.h"

#include "Base_Interface.h"
#include "Core.h"
#include "Core_LockList.h"
#include "Core_Logfile.h"
#include "Core_Parameter.h"
#include "Net_TextMessage.h"
#include "Platform_CodePage.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {
constexpr qint64 kMaxFrameBytes = TNetMessage::kMaxFrameBytes; // the most one receive may hold
}

TBase_Client::TBase_Client(TBase_Interface* server) : FServer(server) {}

TBase_Client::~TBase_Client() {
    if (!FSocket)
        return;
    if (FConnected && FLoggedIn && FSocket->state() == QAbstractSocket::ConnectedState) {
        QByteArray payload;
        PutInt16(payload, 1);
        QueueFrame(*NewNetMessage(TNetMessage::kClose, payload));
        FSocket->write(reinterpret_cast<const char*>(FSendBuffer.Data()), FSendBuffer.Size());
        FSocket->flush();
    }
    QObject::disconnect(FSocket.get(), nullptr, nullptr, nullptr);
    FSocket->close();
}

void TBase_Client::Attach(QTcpSocket* socket) {
    FSocket.reset(socket);
    FSocket->setParent(nullptr);
    // Qt stops reading from the network once this much waits unread, so a flooding peer is held
    // back by TCP instead of filling memory. Until the login is accepted that is little, and it
    // is read as it comes, as far as the frame at hand wants.
    FSocket->setReadBufferSize(kWaitingReadBytes);
    QObject::connect(FSocket.get(), &QIODevice::readyRead, FSocket.get(), [this] { ReadHeads(); });
    FKeepAliveWatch.Start();
    FReceiveWatch.Start();
    FLoginWatch.Start();
    FTakenWatch.Start();
}

QString TBase_Client::RemoteAddress() const {
    if (!FSocket)
        return {};
    const QHostAddress peer = FSocket->peerAddress();
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}

qint32 TBase_Client::PortForVersion(qint16 version) {
    const TCore_Parameter* parameter = Core ? Core->Parameter() : nullptr;
    if (!parameter)
        return 0;
    switch (version) {
    case 50:
    case 51:
        return parameter->Interface(TCore_Parameter::kPublisher).ListenerPort;
    case 60:
    case 61:
        return parameter->Interface(TCore_Parameter::kSignal).ListenerPort;
    case 70:
    case 71:
        return parameter->Interface(TCore_Parameter::kBoard).ListenerPort;
    case 100:
    case 101:
        return parameter->Interface(TCore_Parameter::kVoice).ListenerPort;
    default:
        return 0;
    }
}

bool TBase_Client::Silent() const {
    if (FLoggedIn || FHeldLogin || !FHeads.Idle())
        return false;
    if (!FSocket)
        return true;
    if (FSocket->bytesAvailable() > 0)
        return false;
    // What the network has delivered and the socket has not taken in yet counts as come.
    int pending = 0;
    const qintptr descriptor = FSocket->socketDescriptor();
    return descriptor < 0 || ::ioctl(int(descriptor), FIONREAD, &pending) != 0 || pending == 0;
}

qint64 TBase_Client::Buffered() const {
    return (FSocket ? FSocket->bytesAvailable() : 0) + FReceiveBuffer.Size() + FHeads.Size() +
           (FHeldLogin ? FHeldLogin->Bytes.size() : 0);
}

qint64 TBase_Client::SystemQueued() const {
    int queued = 0;
    const qintptr descriptor = FSocket ? FSocket->socketDescriptor() : -1;
    if (descriptor < 0 || ::ioctl(int(descriptor), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

qint64 TBase_Client::Backlog() const {
    return (FSocket ? FSocket->bytesToWrite() : 0) + SystemQueued() + FSendBuffer.Size();
}

void TBase_Client::CheckTaken() {
    if (!FConnected || !FSocket)
        return;
    // The system's send buffer takes a lot from a peer that reads nothing, so what the peer has
    // taken is what it acknowledged: a peer that reads nothing stops acknowledging once its own
    // receive buffer is full. The time counts from the check that first found bytes waiting, so
    // a late pass does not count the time before they were sent.
    const qint64 socketQueued = FSocket->bytesToWrite();
    const qint64 systemQueued = SystemQueued();
    const qint64 waiting = socketQueued + systemQueued + FSendBuffer.Size();
    const qint64 taken = FHandedBytes - socketQueued - systemQueued;
    if (taken > FTakenBytes || waiting == 0 || !FWaiting) {
        FTakenBytes = std::max(FTakenBytes, taken);
        FTakenWatch.Restart();
        FWaiting = waiting > 0;
    } else if (FTakenWatch.ElapsedMs() > kStallMs) {
        Drop(QStringLiteral("it has taken nothing for %1 s, %2 bytes wait for it").arg(kStallMs / 1000).arg(waiting));
    }
}

void TBase_Client::Drop(const QString& why) {
    if (Core && Core->MainLog())
        Core->MainLog()->Info(
            QStringLiteral("%1: the peer at %2 is dropped: %3")
                .arg(FServer ? FServer->DisplayName() : QStringLiteral("Peer server"), RemoteAddress(), why));
    FSendBuffer.Clear();
    SetClosed(true);
    if (!FSocket)
        return;
    // A reset, so the system lets go of what the peer left untaken too.
    const qintptr descriptor = FSocket->socketDescriptor();
    if (descriptor >= 0) {
        const linger reset{1, 0};
        ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    }
    FSocket->abort();
}

void TBase_Client::Poll() {
    if (!FConnected || !FSocket)
        return;
    // A peer that closed its side is gone now, not when a keep-alive is missed.
    if (FSocket->state() != QAbstractSocket::ConnectedState) {
        SetClosed(true);
        return;
    }
    if (FHeldLogin) {
        // Nothing more is read until the held login is answered.
        if (FServer && !FServer->HasFreeSlot()) {
            if (FLoginWatch.ElapsedMs() > kSlotWaitMs) {
                FHeldLogin.reset();
                Refuse(kRefusedFull, 0);
            }
            return;
        }
        const TNetMessage login = std::move(*FHeldLogin);
        FHeldLogin.reset();
        // Its time-outs count from the moment a slot is free for it.
        FKeepAliveWatch.Restart();
        FReceiveWatch.Restart();
        HandleLogin(login);
        Flush();
        return;
    }
    if (FLoggedIn && FKeepAliveWatch.ElapsedMs() > kKeepAliveMs) {
        QueueFrame(*NewNetMessage(TNetMessage::kKeepAlive));
        FKeepAliveWatch.Restart();
    }
    if (FReceiveWatch.ElapsedMs() > kTimeoutMs) {
        SetClosed(true);
        return;
    }
    ReceiveFrames();
    // A login that has arrived counts, however late this pass runs.
    if (!FLoggedIn && !FHeldLogin && FLoginWatch.ElapsedMs() > kLoginTimeoutMs) {
        SetClosed(true);
        return;
    }
    Flush();
    CheckTaken();
}

void TBase_Client::ReadHeads() {
    if (!FSocket || FLoggedIn || FHeldLogin)
        return;
    char chunk[4096];
    for (qint64 wanted = FHeads.Wanted(); wanted > 0 && FSocket->bytesAvailable() > 0; wanted = FHeads.Wanted()) {
        const qint64 read = FSocket->read(chunk, std::min<qint64>(wanted, sizeof(chunk)));
        if (read <= 0)
            break;
        FHeads.Feed(chunk, read);
    }
}

bool TBase_Client::ReceiveFrames() {
    if (!FSocket)
        return false;
    TNetMessage frame;
    TNetMessage::TTake take = TNetMessage::kNeedMore;
    if (FLoggedIn) {
        const qint64 room = kMaxFrameBytes - FReceiveBuffer.Size();
        if (room > 0 && FSocket->bytesAvailable() > 0) {
            const QByteArray data = FSocket->read(room);
            FReceiveBuffer.Append(data.constData(), int(data.size()));
        }
        take = TNetMessage::TakeFrame(FReceiveBuffer, frame);
    } else {
        ReadHeads();
        take = FHeads.Take(frame);
    }
    switch (take) {
    case TNetMessage::kBadStream:
        SetClosed(true);
        return false;
    case TNetMessage::kFrame:
        HandleMessage(frame);
        return true;
    case TNetMessage::kNeedMore:
        break;
    }
    return true;
}

void TBase_Client::Flush() {
    if (!FConnected || !FSocket || FSendBuffer.Size() == 0)
        return;
    if (const qint64 backlog = Backlog(); backlog > kBacklogCap) {
        Drop(QStringLiteral("%1 bytes wait for it, more than %2").arg(backlog).arg(kBacklogCap));
        return;
    }
    const qint64 written = FSocket->write(reinterpret_cast<const char*>(FSendBuffer.Data()), FSendBuffer.Size());
    FSendBuffer.Clear();
    if (written < 0) {
        SetClosed(true);
        return;
    }
    FHandedBytes += written;
    FSocket->flush();
}

void TBase_Client::QueueFrame(const TNetMessage& frame) {
    if (FConnected)
        FSendBuffer.Append(frame.Bytes.constData(), NetMessageSize(frame));
}

void TBase_Client::SendText(const QByteArray& text) {
    QueueFrame(*NewNetMessage(TNetMessage::kText, text));
}

void TBase_Client::Refuse(qint16 reason, qint32 port) {
    QByteArray payload;
    PutInt16(payload, reason);
    PutInt16(payload, 1);
    PutInt32(payload, port);
    QueueFrame(*NewNetMessage(TNetMessage::kRefused, payload));
    Flush();
    SetClosed(true);
}

void TBase_Client::HandleLogin(const TNetMessage& frame) {
    const quint8* data = NetMessageData(frame);
    if (!data || NetMessageDataLen(frame) < kLoginBytes) {
        Refuse(kRefusedVersion, 0);
        return;
    }
    const qint16 version = GetInt16(data);
    const TCore_LockList* locks = LockList();
    if (locks && locks->IsLocked(RemoteAddress())) {
        Refuse(kRefusedLocked, 0);
    } else if (IsSupportedVersion(version)) {
        const bool first = !FLoggedIn;
        if (first && FServer && !FServer->HasFreeSlot()) {
            // It waits for a slot while its server lets it, from now on.
            if (FServer->MayHoldLogin()) {
                FHeldLogin = frame;
                FLoginWatch.Restart();
            } else {
                Refuse(kRefusedFull, 0);
            }
            return;
        }
        FLoggedIn = true;
        if (first && FSocket) {
            // From here on frames are read whole, through the receive buffer.
            QObject::disconnect(FSocket.get(), &QIODevice::readyRead, nullptr, nullptr);
            FSocket->setReadBufferSize(kMaxFrameBytes);
        }
        QueueFrame(*NewNetMessage(TNetMessage::kAccepted));
        if (first && FServer)
            FServer->ClientLoggedIn(*this);
    } else {
        Refuse(kRefusedVersion, PortForVersion(version));
    }
}

void TBase_Client::HandleMessage(const TNetMessage& frame) {
    const qint16 command = NetMessageCommand(frame);
    if (!FLoggedIn) {
        // Until the login is accepted only the login is read; a peer that says goodbye first is
        // let go without an answer.
        if (command == TNetMessage::kLogin)
            HandleLogin(frame);
        else if (command == TNetMessage::kGoodbye || command == TNetMessage::kClose)
            SetClosed(true);
        return;
    }
    switch (command) {
    case TNetMessage::kLogin:
        HandleLogin(frame);
        break;
    case TNetMessage::kGoodbye: {
        QByteArray payload;
        PutInt16(payload, 0);
        QueueFrame(*NewNetMessage(TNetMessage::kClose, payload));
        Flush();
        SetClosed(true);
        break;
    }
    case TNetMessage::kClose:
        SetClosed(true);
        break;
    case TNetMessage::kText: {
        const quint8* data = NetMessageData(frame);
        if (!data) { // a text frame without text is a broken peer
            SetClosed(true);
            break;
        }
        TNet_TextMessage message;
        message.Parse(TCodePage::Decode(QByteArray(reinterpret_cast<const char*>(data), NetMessageDataLen(frame))));
        HandleText(message);
        break;
    }
    case TNetMessage::kKeepAlive:
        FReceiveWatch.Restart();
        break;
    default:
        break;
    }
}
