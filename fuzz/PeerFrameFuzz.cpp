// Peer receive stream: frames cut at the chunk sizes the input's first byte picks are the frames of
// the whole stream at once, the receive buffer never holds more than one frame can need, and a bad
// header ends the stream the same way. Text frames are read as text messages; a message made of the
// pairs read (names and values without the escape character) reads back to the same pairs.

#include "FuzzSupport.h"
#include "MemoryBuffer.h"
#include "NetMessage.h"
#include "Net_TextMessage.h"
#include "Platform_CodePage.h"

#include <QList>

namespace {

struct TStream {
    QList<QByteArray> Frames;
    bool Bad = false;
};

// As a peer connection reads: never more than the room left for one frame at a time.
TStream Feed(const QByteArray& stream, int chunk) {
    TStream result;
    TMemoryBuffer buffer;
    qsizetype at = 0;
    while (!result.Bad) {
        const int room = TNetMessage::kMaxFrameBytes - buffer.Size();
        if (room > 0 && at < stream.size()) {
            const QByteArray part = stream.mid(at, qMin<qsizetype>(chunk, room));
            buffer.Append(part.constData(), int(part.size()));
            at += part.size();
        }
        FUZZ_CHECK(buffer.Size() <= TNetMessage::kMaxFrameBytes);
        TNetMessage frame;
        const TNetMessage::TTake take = TNetMessage::TakeFrame(buffer, frame);
        if (take == TNetMessage::kBadStream)
            result.Bad = true;
        else if (take == TNetMessage::kFrame)
            result.Frames.append(frame.Bytes);
        else if (at >= stream.size())
            break;
    }
    return result;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray stream = FuzzSupport::Bytes(data + 1, size - 1);
    const TStream whole = Feed(stream, int(stream.size()) + 1);
    const TStream parts = Feed(stream, 1 + data[0] % 40);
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
    CheckText(stream);
    return 0;
}
