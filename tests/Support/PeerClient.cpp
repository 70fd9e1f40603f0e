/*
 * Implements the blocking test peer. Static helpers build frames and text payloads and parse them
 * back. The reading methods share FBuffer, from which TakeBuffered cuts whole frames. ReadFrame
 * fills it from the socket until a frame is complete or time runs out. WaitFrame, WaitText,
 * WaitTexts, Collect and WaitClosed each loop under one deadline and keep the frames they pass
 * over in Skipped. Frames of command 49 are read as texts.
 */
#include "PeerClient.h"

#include <QDeadlineTimer>
#include <QtEndian>

namespace {
QString Unescape(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A slash followed by s, e, i, c or n becomes the character at the same index of chars.
        // Any other slash, including a trailing one, is kept, so "a/eb/x" gives "a=b/x".
        if (text[i] == '/' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            const QString map = "seicn";
            const QString chars = QString("/=|") + QChar('\n') + QChar('\r');
            const qsizetype k = map.indexOf(next);
            if (k >= 0) {
                out += chars[k];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Unescape undoes this, so "a/b" becomes "a/sb" and turns back into "a/b".
QString Escape(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == '/')
            out += "/s";
        else if (c == '=')
            out += "/e";
        else if (c == '|')
            out += "/i";
        else if (c == '\n')
            out += "/c";
        else if (c == '\r')
            out += "/n";
        else
            out += c;
    }
    return out;
}
} // namespace

QString TPeerText::Value(const QString& name) const {
    for (const auto& pair : Pairs)
        if (pair.first == name)
            return pair.second;
    return {};
}

bool TPeerText::Has(const QString& name) const {
    for (const auto& pair : Pairs)
        if (pair.first == name)
            return true;
    return false;
}

TPeerClient::~TPeerClient() {
    // abort drops the connection at once, without flushing unwritten bytes.
    FSocket.abort();
}

bool TPeerClient::Connect(quint16 port, const QString& host, int timeoutMs) {
    FSocket.connectToHost(host, port);
    return FSocket.waitForConnected(timeoutMs);
}

bool TPeerClient::ConnectAndLogin(quint16 port, qint16 version, int timeoutMs) {
    if (!Connect(port, "127.0.0.1", timeoutMs))
        return false;
    Login(version);
    // Only one frame is read, so any other frame arriving before the answer makes the login count
    // as failed.
    const auto answer = ReadFrame(timeoutMs);
    return answer && answer->Command == 2;
}

QByteArray TPeerClient::RawFrame(quint16 magic, qint16 command, qint32 length, const QByteArray& payload) {
    // The header is eight bytes: magic at offset 0, command at 2 and length at 4. The length need
    // not match the payload, so tests can send inconsistent headers.
    QByteArray out(8, '\0');
    qToLittleEndian<quint16>(magic, out.data());
    qToLittleEndian<qint16>(command, out.data() + 2);
    qToLittleEndian<qint32>(length, out.data() + 4);
    return out + payload;
}

QByteArray TPeerClient::Frame(qint16 command, const QByteArray& payload) {
    // Frame(1, LoginPayload(v)) is 14 bytes with length 6.
    return RawFrame(0xA2A0, command, qint32(payload.size()), payload);
}

QByteArray TPeerClient::LoginPayload(qint16 version) {
    // The version fills the first two bytes, and the other four stay zero.
    QByteArray out(6, '\0');
    qToLittleEndian<qint16>(version, out.data());
    return out;
}

TPeerText TPeerClient::ParseText(const QByteArray& payload) {
    TPeerText text;
    QString body = QString::fromLatin1(payload);
    if (body.endsWith("\r\n"))
        body.chop(2);
    // Splitting happens before unescaping, so an escaped "|" or "=" inside a value survives. The
    // empty part after the final "|" is skipped, and a part without "=" is dropped.
    for (const QString& part : body.split('|', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf('=');
        if (eq >= 0)
            text.Pairs.append({Unescape(part.left(eq)), Unescape(part.mid(eq + 1))});
    }
    return text;
}

std::vector<TPeerText> TPeerClient::Texts(const std::vector<TPeerFrame>& frames, const QString& command) {
    std::vector<TPeerText> texts;
    for (const auto& frame : frames)
        if (frame.Command == 49 && ParseText(frame.Payload).Command() == command)
            texts.push_back(ParseText(frame.Payload));
    return texts;
}

QByteArray TPeerClient::TextPayload(const QList<QPair<QString, QString>>& pairs) {
    QString out;
    for (const auto& pair : pairs)
        out += Escape(pair.first) + "=" + Escape(pair.second) + "|";
    // For example, {"Command", "Hello"} gives "Command=Hello|\r\n".
    return (out + "\r\n").toLatin1();
}

void TPeerClient::Send(const QByteArray& bytes) {
    FSocket.write(bytes);
    // This waits up to kWaitMs for the write, but its result is not checked.
    FSocket.waitForBytesWritten(kWaitMs);
}

std::optional<TPeerFrame> TPeerClient::TakeBuffered() {
    // The whole 8-byte header must be buffered before the length can be read.
    if (FBuffer.size() < 8)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(FBuffer.constData());
    TPeerFrame frame;
    frame.Magic = qFromLittleEndian<quint16>(p);
    frame.Command = qFromLittleEndian<qint16>(p + 2);
    const qint32 length = qFromLittleEndian<qint32>(p + 4);
    // A negative length or a partial payload takes nothing, and the buffer stays as it is until
    // more bytes arrive.
    if (length < 0 || FBuffer.size() < 8 + length)
        return std::nullopt;
    frame.Payload = FBuffer.mid(8, length);
    FBuffer.remove(0, 8 + length);
    return frame;
}

std::optional<TPeerFrame> TPeerClient::ReadFrame(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (auto frame = TakeBuffered())
            return frame;
        // Bytes already received are moved into the buffer before any wait, then parsing is tried
        // again.
        if (FSocket.bytesAvailable() > 0) {
            FBuffer += FSocket.readAll();
            continue;
        }
        // Once the socket is no longer connected and no whole frame is buffered, the read ends at
        // once instead of waiting out the time.
        if (deadline.hasExpired() || FSocket.state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        // The wait is at least 1 ms, so an almost expired deadline still polls the socket once.
        FSocket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

std::optional<TPeerFrame> TPeerClient::WaitFrame(qint16 command, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Each read gets what remains of one deadline, so the whole wait stays within timeoutMs.
    // Clamping to 0 matters because a negative timeout would make QDeadlineTimer wait forever.
    while (auto frame = ReadFrame(int(std::max<qint64>(0, deadline.remainingTime())))) {
        if (frame->Command == command)
            return frame;
        Skipped.push_back(*frame);
    }
    return std::nullopt;
}

std::optional<TPeerText> TPeerClient::WaitText(const QString& command, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (auto frame = ReadFrame(int(std::max<qint64>(0, deadline.remainingTime())))) {
        if (frame->Command == 49) {
            TPeerText text = ParseText(frame->Payload);
            if (text.Command() == command)
                return text;
        }
        // Texts with another Command land in Skipped as well.
        Skipped.push_back(*frame);
    }
    return std::nullopt;
}

std::vector<TPeerText> TPeerClient::WaitTexts(const QString& command, int count, int timeoutMs) {
    std::vector<TPeerText> texts;
    QDeadlineTimer deadline(timeoutMs);
    while (int(texts.size()) < count) {
        // All calls share one deadline, so a late first text leaves less time for the rest. Fewer
        // than count texts are returned when time runs out.
        auto text = WaitText(command, int(std::max<qint64>(0, deadline.remainingTime())));
        if (!text)
            break;
        texts.push_back(*text);
    }
    return texts;
}

bool TPeerClient::WaitClosed(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Frames are drained, and unread bytes buffered, before the closed state is checked, so
        // frames sent just before the close still reach Skipped.
        while (auto frame = TakeBuffered())
            Skipped.push_back(*frame);
        if (FSocket.bytesAvailable() > 0) {
            FBuffer += FSocket.readAll();
            continue;
        }
        if (FSocket.state() != QAbstractSocket::ConnectedState)
            return true;
        if (deadline.hasExpired())
            return false;
        FSocket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

std::vector<TPeerFrame> TPeerClient::Collect(int timeoutMs) {
    std::vector<TPeerFrame> frames;
    QDeadlineTimer deadline(timeoutMs);
    // With the connection open this always waits out the full time. It ends earlier only when the
    // connection is gone and nothing whole is buffered.
    while (auto frame = ReadFrame(int(std::max<qint64>(0, deadline.remainingTime()))))
        frames.push_back(*frame);
    return frames;
}
