#pragma once
// A peer program for tests, written from the peer frame layout alone: little-endian magic
// 0xA2A0, signed 16-bit command, signed 32-bit payload length, payload; text payloads are
// name=value| pairs ending in CR LF with "/s", "/e", "/i", "/c", "/n" standing for "/", "=", "|",
// LF and CR. Blocking, on the test thread, every wait bounded.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpSocket>
#include <optional>
#include <vector>

struct TPeerFrame {
    quint16 Magic = 0;
    qint16 Command = 0;
    QByteArray Payload;
};

struct TPeerText {
    QList<QPair<QString, QString>> Pairs;
    // The first value of the name, or a null string.
    QString Value(const QString& name) const;
    bool Has(const QString& name) const;
    QString Command() const { return Value("Command"); }
};

class TPeerClient {
public:
    static constexpr int kWaitMs = 5000;

    TPeerClient() = default;
    ~TPeerClient();

    bool Connect(quint16 port, const QString& host = "127.0.0.1", int timeoutMs = kWaitMs);
    // Connects and logs in; true when the server answered accepted.
    bool ConnectAndLogin(quint16 port, qint16 version, int timeoutMs = kWaitMs);

    static QByteArray Frame(qint16 command, const QByteArray& payload = {});
    // A frame with a header of one's own choosing.
    static QByteArray RawFrame(quint16 magic, qint16 command, qint32 length, const QByteArray& payload);
    static QByteArray LoginPayload(qint16 version);
    static TPeerText ParseText(const QByteArray& payload);
    // The texts among the frames whose "Command" is the name, in order.
    static std::vector<TPeerText> Texts(const std::vector<TPeerFrame>& frames, const QString& command);
    static QByteArray TextPayload(const QList<QPair<QString, QString>>& pairs);

    void Send(const QByteArray& bytes);
    void SendFrame(qint16 command, const QByteArray& payload = {}) { Send(Frame(command, payload)); }
    void Login(qint16 version) { SendFrame(1, LoginPayload(version)); }

    // The next frame, from what is buffered or arrives within the time.
    std::optional<TPeerFrame> ReadFrame(int timeoutMs = kWaitMs);
    // Reads frames until one of the command arrives; the others are kept in Skipped.
    std::optional<TPeerFrame> WaitFrame(qint16 command, int timeoutMs = kWaitMs);
    // Reads frames until a text whose "Command" is the name arrives.
    std::optional<TPeerText> WaitText(const QString& command, int timeoutMs = kWaitMs);
    // Reads frames until count texts whose "Command" is the name have arrived (or the time ran
    // out) and returns them in order; other frames are kept in Skipped.
    std::vector<TPeerText> WaitTexts(const QString& command, int count, int timeoutMs = kWaitMs);
    // True when the server ends the connection within the time (frames before the end are kept
    // in Skipped).
    bool WaitClosed(int timeoutMs = kWaitMs);
    // Every frame that arrives within the time.
    std::vector<TPeerFrame> Collect(int timeoutMs);

    QTcpSocket& Socket() { return FSocket; }
    std::vector<TPeerFrame> Skipped;

private:
    std::optional<TPeerFrame> TakeBuffered();

    QTcpSocket FSocket;
    QByteArray FBuffer;
};
