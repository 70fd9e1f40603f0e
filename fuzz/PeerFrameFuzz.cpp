// Peer receive stream: frames cut at the chunk sizes the input's first byte picks are the frames of
// the whole stream at once, the receive buffer never holds more than one frame can need, and a bad
// header ends the stream the same way. Read head first, as a connection is read before its login
// is accepted, the same stream gives the same frames with their payloads cut to the bytes kept,
// and the reader never asks for a byte past the frame at hand. Text frames are read as text
// messages; a message made of the pairs read (names and values without the escape character)
// reads back to the same pairs. Then a clean stream drawn from the input (frames a peer could
// send, cut anywhere): both readers give every frame, in order.

#include "Base_Client.h"
#include "FuzzSupport.h"
#include "MemoryBuffer.h"
#include "NetFrameHeads.h"
#include "NetMessage.h"
#include "Net_TextMessage.h"
#include "Platform_CodePage.h"

#include <QList>
#include <QtEndian>

#include <iterator>

namespace {

constexpr int kKeep = TBase_Client::kLoginBytes;

struct TStream {
    QList<QByteArray> Frames;
    bool Bad = false;
};

// As a peer connection reads once logged in: never more than the room left for one frame at a
// time.
TStream Feed(const QList<QByteArray>& pieces) {
    TStream result;
    TMemoryBuffer buffer;
    qsizetype piece = 0;
    qsizetype at = 0;
    while (!result.Bad) {
        const int room = TNetMessage::kMaxFrameBytes - buffer.Size();
        if (room > 0 && piece < pieces.size()) {
            const QByteArray part = pieces[piece].mid(at, room);
            buffer.Append(part.constData(), int(part.size()));
            at += part.size();
            if (at >= pieces[piece].size()) {
                ++piece;
                at = 0;
            }
        }
        FUZZ_CHECK(buffer.Size() <= TNetMessage::kMaxFrameBytes);
        TNetMessage frame;
        const TNetMessage::TTake take = TNetMessage::TakeFrame(buffer, frame);
        if (take == TNetMessage::kBadStream)
            result.Bad = true;
        else if (take == TNetMessage::kFrame)
            result.Frames.append(frame.Bytes);
        else if (piece >= pieces.size())
            break;
    }
    return result;
}

// As a connection reads before its login is accepted: each piece offered as far as the reader
// wants it.
TStream FeedHeads(const QList<QByteArray>& pieces) {
    TStream result;
    TNetFrameHeads heads(kKeep);
    for (const QByteArray& piece : pieces) {
        for (qsizetype at = 0; at < piece.size() && !result.Bad;) {
            const qint64 wanted = heads.Wanted();
            const qint64 taken = heads.Feed(piece.constData() + at, piece.size() - at);
            FUZZ_CHECK(taken == qMin<qint64>(wanted, piece.size() - at));
            FUZZ_CHECK(heads.Size() <= TNetMessage::kHeaderSize + kKeep);
            at += taken;
            TNetMessage frame;
            const TNetMessage::TTake take = heads.Take(frame);
            if (take == TNetMessage::kBadStream)
                result.Bad = true;
            else if (take == TNetMessage::kFrame)
                result.Frames.append(frame.Bytes);
            else
                FUZZ_CHECK(taken > 0);
        }
    }
    return result;
}

// A whole frame as the head reader gives it: the payload cut to the bytes kept, and the length
// saying so.
QByteArray Head(const QByteArray& frame) {
    const qint32 kept = qMin<qint32>(qint32(frame.size()) - TNetMessage::kHeaderSize, kKeep);
    QByteArray head = frame.left(TNetMessage::kHeaderSize + kept);
    qToLittleEndian<qint32>(kept, head.data() + 4);
    return head;
}

QList<QByteArray> Heads(const QList<QByteArray>& frames) {
    QList<QByteArray> heads;
    for (const QByteArray& frame : frames)
        heads.append(Head(frame));
    return heads;
}

QList<QByteArray> Cut(const QByteArray& stream, int chunk) {
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        pieces.append(stream.mid(at, chunk));
    return pieces;
}

void CheckText(const QByteArray& payload) {
    TNet_TextMessage message;
    message.Parse(TCodePage::Decode(payload));
    TNet_TextMessage plain;
    plain.Clear();
    for (int i = 0; i < message.Count(); ++i) {
        const QString& name = message.Name(i);
        const QString& value = message.Value(i);
        if (name.contains('/') || value.contains('/') ||
            name.compare(QLatin1String("ENCODE"), Qt::CaseInsensitive) == 0)
            continue;
        plain.Add(name, value);
    }
    TNet_TextMessage again;
    again.Parse(plain.ToText());
    FUZZ_CHECK(again.Count() == plain.Count());
    for (int i = 0; i < plain.Count(); ++i) {
        FUZZ_CHECK(again.Name(i) == plain.Name(i));
        FUZZ_CHECK(again.Value(i) == plain.Value(i));
    }
}

// Frames a peer could send: every command a conversation has, now and then one no server knows,
// payloads of the lengths they carry, a large one (up to the cap) once in a while.
void CheckCleanStream(FuzzSupport::TDraw& draw) {
    static const qint16 kCommands[] = {TNetMessage::kLogin,    TNetMessage::kGoodbye, TNetMessage::kClose,
                                       TNetMessage::kText,     TNetMessage::kLogo,    TNetMessage::kKeepAlive,
                                       TNetMessage::kAccepted, TNetMessage::kRefused};
    QList<QByteArray> sent;
    QByteArray stream;
    const int frames = 1 + draw.Below(24);
    for (int i = 0; i < frames; ++i) {
        const int pick = draw.Below(int(std::size(kCommands)) + 1);
        const qint16 command = pick < int(std::size(kCommands)) ? kCommands[pick] : qint16(draw.Word());
        int length = 0;
        switch (command) {
        case TNetMessage::kKeepAlive:
        case TNetMessage::kAccepted:
            break;
        case TNetMessage::kLogin:
            length = kKeep + (draw.Below(4) == 3 ? draw.Below(64) : 0);
            break;
        case TNetMessage::kClose:
            length = 2;
            break;
        case TNetMessage::kRefused:
            length = 8;
            break;
        default:
            length = draw.Below(16) == 15 ? draw.Below(TNetMessage::kMaxPayload + 1) : draw.Below(200);
            break;
        }
        QByteArray payload(length, '\0');
        for (int k = 0; k < qMin(length, 256); ++k)
            payload[k] = char(draw.Byte());
        sent.append(NewNetMessage(command, payload)->Bytes);
        stream += sent.back();
    }
    // Cut anywhere; a stream with large frames in steps of a few KiB, as a socket hands them over.
    const QList<QByteArray> pieces =
        stream.size() <= 8192 ? FuzzSupport::Pieces(stream, draw) : Cut(stream, 256 + draw.Below(4096));
    const TStream whole = Feed(pieces);
    FUZZ_CHECK(!whole.Bad);
    FUZZ_CHECK(whole.Frames == sent);
    const TStream heads = FeedHeads(pieces);
    FUZZ_CHECK(!heads.Bad);
    FUZZ_CHECK(heads.Frames == Heads(sent));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray stream = FuzzSupport::Bytes(data + 1, size - 1);
    const TStream whole = Feed({stream});
    const QList<QByteArray> pieces = Cut(stream, 1 + data[0] % 40);
    const TStream parts = Feed(pieces);
    FUZZ_CHECK(parts.Frames == whole.Frames);
    FUZZ_CHECK(parts.Bad == whole.Bad);
    for (const QByteArray& bytes : whole.Frames) {
        const auto* raw = reinterpret_cast<const quint8*>(bytes.constData());
        const TNetMessage::THeader header = TNetMessage::ReadHeader(raw);
        FUZZ_CHECK(header.Valid());
        FUZZ_CHECK(bytes.size() == TNetMessage::kHeaderSize + header.Length);
        if (header.Command == TNetMessage::kText)
            CheckText(bytes.mid(TNetMessage::kHeaderSize));
    }
    const TStream heads = FeedHeads(pieces);
    FUZZ_CHECK(heads.Frames == Heads(whole.Frames));
    FUZZ_CHECK(heads.Bad == whole.Bad);
    CheckText(stream);

    FuzzSupport::TDraw draw(data, size);
    CheckCleanStream(draw);
    return 0;
}
