#pragma once
// An AMB binary-record timing decoder (AMBrc3, AMBrc4) for tests, built from the record layout:
// it answers the time request with a time record of its clock, counts the requests and sends
// passing, status and error records, escaped and sealed with length and CRC. It sits on a
// pseudo-terminal (PtyDevice) and, after ListenTcp, serves one TCP client on loopback; the
// device's bytes go to the TCP client while one is connected.

#include "PtyDevice.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>

class TAmbBinarySimulator : public TPtyDevice {
public:
    using TField = QPair<quint8, QByteArray>;
    // A field with an integer value of width bytes, little-endian.
    static TField IntField(quint8 type, quint64 value, int width);
    // The unescaped record with its length and CRC filled in.
    static QByteArray Unescaped(quint16 recordType, const QList<TField>& fields, quint16 flags = 0);
    static QByteArray Record(quint16 recordType, const QList<TField>& fields, quint16 flags = 0);
    static QByteArray Passing(quint32 seq, quint32 tx, qint64 timeUs, quint16 strength, quint16 hits,
                              quint16 flags = 0);
    static QByteArray Status(quint16 value);
    static QByteArray Time(qint64 timeUs);
    static QByteArray Error(const QByteArray& text);

    TAmbBinarySimulator();
    ~TAmbBinarySimulator() override;

    // Listens on an ephemeral loopback port; 0 on failure.
    quint16 ListenTcp();
    // Drops the connected client (the device goes away; it keeps listening).
    void DropClient();
    bool ClientConnected() const;

    std::atomic<qint64> ClockUs{5000000};
    std::atomic<bool> AnswerTime{true};
    std::atomic<int> TimeRequests{0};
    std::atomic<int> Connections{0};

protected:
    void HandleHostBytes(const QByteArray& bytes) override;

private:
    QByteArray FPending;
    QTcpServer FServer;
    QPointer<QTcpSocket> FClient;
};
