/*
 * Builds AMB binary records and plays the decoder. IntField makes little-endian field values,
 * Unescaped lays out the header, type-length-value fields and end byte, Seal fills in the record,
 * and Record escapes it. An instance sits on its pty. Once a TCP client connects, Output goes to
 * that client instead of the pty, and HandleHostBytes answers the host's time requests.
 */
#include "AmbBinarySimulator.h"

#include "DataRecord.h"

// Value 0x0102 with width 2 gives bytes 02 01. Bytes above the width are dropped.
TAmbBinarySimulator::TField TAmbBinarySimulator::IntField(quint8 type, quint64 value, int width) {
    QByteArray v(width, '\0');
    for (int i = 0; i < width; ++i)
        v[i] = char((value >> (8 * i)) & 0xFF);
    return {type, v};
}

QByteArray TAmbBinarySimulator::Unescaped(quint16 recordType, const QList<TField>& fields, quint16 flags) {
    // Flags go in bytes 6 and 7 and the record type in bytes 8 and 9, both little-endian.
    // HandleHostBytes reads the CRC from bytes 4 and 5.
    QByteArray r(TDataRecord::kHeaderSize, '\0');
    r[0] = char(TDataRecord::kStart);
    r[1] = 0x02;
    r[6] = char(flags & 0xFF);
    r[7] = char(flags >> 8);
    r[8] = char(recordType & 0xFF);
    r[9] = char(recordType >> 8);
    for (const TField& f : fields) {
        r += char(f.first);
        // Each field is written as its type byte, then one length byte, then the value.
        r += char(f.second.size());
        r += f.second;
    }
    r += char(TDataRecord::kEnd);
    // Seal runs after the end byte is appended, so it sees the complete record.
    TDataRecord::Seal(r);
    return r;
}

QByteArray TAmbBinarySimulator::Record(quint16 recordType, const QList<TField>& fields, quint16 flags) {
    return TDataRecord::Escape(Unescaped(recordType, fields, flags));
}

QByteArray TAmbBinarySimulator::Passing(quint32 seq, quint32 tx, qint64 timeUs, quint16 strength, quint16 hits,
                                        quint16 flags) {
    return Record(TDataRecord::kPassing,
                  {IntField(0x01, seq, 4), IntField(0x03, tx, 4), IntField(0x04, quint64(timeUs), 8),
                   IntField(0x05, strength, 2), IntField(0x06, hits, 2), IntField(0x08, flags, 2)});
}

QByteArray TAmbBinarySimulator::Status(quint16 value) {
    // quint16(-12) wraps to 65524 and is stored as F4 FF.
    return Record(TDataRecord::kStatus, {IntField(0x01, value, 2), IntField(0x07, quint16(-12), 2)});
}

QByteArray TAmbBinarySimulator::Time(qint64 timeUs) {
    return Record(TDataRecord::kTime, {IntField(0x01, quint64(timeUs), 8)});
}

QByteArray TAmbBinarySimulator::Error(const QByteArray& text) {
    return Record(TDataRecord::kError, {IntField(0x01, 7, 2), {0x02, text}});
}

TAmbBinarySimulator::TAmbBinarySimulator() : TPtyDevice(QStringLiteral("ttyAmbBinary")) {
    // The pty's Output is kept so that bytes still go to the pty whenever no client is connected.
    const auto ptyOutput = Output;
    Output = [this, ptyOutput](const QByteArray& bytes) {
        if (FClient && FClient->state() == QAbstractSocket::ConnectedState) {
            FClient->write(bytes);
            FClient->flush();
        } else {
            ptyOutput(bytes);
        }
    };
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
        // A new connection replaces the previous client, which is deleted later. Connections
        // counts every accepted socket.
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            if (FClient)
                FClient->deleteLater();
            FClient = socket;
            ++Connections;
            // Socket bytes take the same HostBytes path as pty input.
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { HostBytes(socket->readAll()); });
        }
    });
}

TAmbBinarySimulator::~TAmbBinarySimulator() {
    DropClient();
    FServer.close();
}

quint16 TAmbBinarySimulator::ListenTcp() {
    // Listening starts only once, so repeated calls return the same port.
    if (!FServer.isListening() && !FServer.listen(QHostAddress::LocalHost, 0))
        return 0;
    return FServer.serverPort();
}

void TAmbBinarySimulator::DropClient() {
    if (FClient) {
        FClient->abort();
        FClient->deleteLater();
    }
    FClient = nullptr;
}

bool TAmbBinarySimulator::ClientConnected() const {
    return FClient && FClient->state() == QAbstractSocket::ConnectedState;
}

void TAmbBinarySimulator::HandleHostBytes(const QByteArray& bytes) {
    FPending += bytes;
    for (qsizetype end = FPending.indexOf(char(TDataRecord::kEnd)); end >= 0;
         end = FPending.indexOf(char(TDataRecord::kEnd))) {
        QByteArray request = FPending.left(end + 1);
        FPending.remove(0, end + 1);
        // Bytes before the last start byte in the chunk are dropped. Chunks that fail to unescape,
        // are too short, or carry a CRC that does not match are skipped without an answer.
        const qsizetype start = request.lastIndexOf(char(TDataRecord::kStart));
        if (start < 0)
            continue;
        request = request.mid(start);
        QByteArray unescaped;
        if (!TDataRecord::Unescape(reinterpret_cast<const quint8*>(request.constData()), int(request.size()),
                                   unescaped) ||
            unescaped.size() < TDataRecord::kMinSize)
            continue;
        if (TDataRecord::RecordCrc(unescaped) != quint16(quint8(unescaped[4]) | (quint8(unescaped[5]) << 8)))
            continue;
        const quint16 type = quint16(quint8(unescaped[8]) | (quint8(unescaped[9]) << 8));
        // Time requests are counted even when AnswerTime is off, so a test can see requests that
        // went unanswered.
        if (type == TDataRecord::kTime) {
            ++TimeRequests;
            if (AnswerTime)
                Send(Time(ClockUs));
        }
    }
}
