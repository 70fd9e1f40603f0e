// Kyosho IC-Tag stream: cut at the chunk sizes the input's first byte picks, the parser reads the
// same tags and alive bytes as for the whole stream at once, every tag comes from a record start
// with a length a record can have, at most an unfinished record waits in the buffer, and the tag
// text is eight hexadecimal digits. Then a clean stream drawn from the input (alive bytes and
// records of distinct tags, any lengths and fill bytes, cut anywhere), with stray bytes around its
// units or without: the decoder hands over every tag in order, each with the time its last byte
// came, and so does the parser.

#include "ByteBuffer.h"
#include "FuzzDecoder.h"
#include "FuzzSupport.h"
#include "KyoshoIcTag_ComDecoder.h"
#include "KyoshoIcTag_Protocol.h"

#include <QList>
#include <set>

namespace {

struct TTags : TKyoshoIcTag_RecordHandler {
    int Alive = 0;
    QList<quint32> Tags;
    void OnAlive() override { ++Alive; }
    void OnTag(quint32 tag) override { Tags.append(tag); }
};

TTags Feed(const uint8_t* stream, int n, int chunk) {
    TTags handler;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        TKyoshoIcTag_Protocol::Parse(buffer, handler);
        FUZZ_CHECK(buffer.Count() < TKyoshoIcTag_Protocol::kMaxRecord);
    });
    return handler;
}

// The decoder's receive path.
struct TKyoshoReceiver : TKyoshoIcTag_ComDecoder {
    using TKyoshoIcTag_ComDecoder::DoRxChar;
    using TKyoshoIcTag_ComDecoder::OnTransportLost;
    using TKyoshoIcTag_ComDecoder::TKyoshoIcTag_ComDecoder;
};

// Stray bytes as the input draws them, none of them starting a record: a record start followed by
// a length a record can have is a record on the wire.
void AddStrayBytes(QByteArray& stream, FuzzSupport::TDraw& draw) {
    for (int n = draw.Below(41); n > 0; --n) {
        char b = char(draw.Byte());
        if (stream.endsWith(char(TKyoshoIcTag_Protocol::kRecordStart)) &&
            quint8(b) >= TKyoshoIcTag_Protocol::kMinRecord && quint8(b) <= TKyoshoIcTag_Protocol::kMaxRecord)
            b = char(TKyoshoIcTag_Protocol::kRecordStart);
        stream += b;
    }
}

void CheckCleanStream(FuzzSupport::TDraw& draw, bool stray) {
    QByteArray stream(1, char(TKyoshoIcTag_Protocol::kAlive));
    QList<quint32> tags;
    QList<qsizetype> ends;
    std::set<quint32> used;
    const int units = 1 + draw.Below(32);
    for (int i = 0; i < units; ++i) {
        if (stray)
            AddStrayBytes(stream, draw);
        if (draw.Below(4) == 0) {
            stream += char(TKyoshoIcTag_Protocol::kAlive);
            continue;
        }
        const quint32 tag = draw.DWord();
        if (!used.insert(tag).second)
            continue;
        const int length = TKyoshoIcTag_Protocol::kMinRecord +
                           draw.Below(TKyoshoIcTag_Protocol::kMaxRecord - TKyoshoIcTag_Protocol::kMinRecord + 1);
        stream += char(TKyoshoIcTag_Protocol::kRecordStart);
        stream += char(length);
        for (int b = 0; b < 4; ++b)
            stream += char(tag >> (8 * b));
        for (int b = TKyoshoIcTag_Protocol::kMinRecord; b < length; ++b)
            stream += char(draw.Byte());
        tags.append(tag);
        ends.append(stream.size());
    }
    if (stray)
        AddStrayBytes(stream, draw);
    const QList<QByteArray> pieces = FuzzSupport::Pieces(stream, draw);

    // Each record is timed by the arrival of the piece that completed it.
    const TReceived received = ReceivedPassings<TKyoshoReceiver>(pieces);
    const QList<int> pieceOf = FuzzSupport::PieceOf(pieces, ends);
    QList<QPair<QString, quint32>> expected;
    for (qsizetype i = 0; i < tags.size(); ++i)
        expected.append({TKyoshoIcTag_Protocol::TagText(tags[i]),
                         quint32(qMax<qint64>(0, received.Arrivals[pieceOf[i]] - received.TimeBase))});
    QList<QPair<QString, quint32>> handedOver;
    for (const TDecoderPassing& p : received.Passings)
        handedOver.append({p.TxNr, p.Time});
    FUZZ_CHECK(handedOver == expected);

    TTags parsed;
    TByteBuffer buffer;
    for (const QByteArray& piece : pieces) {
        buffer.Append(piece);
        TKyoshoIcTag_Protocol::Parse(buffer, parsed);
    }
    FUZZ_CHECK(parsed.Tags == tags);
    FUZZ_CHECK(stray ? buffer.Count() < TKyoshoIcTag_Protocol::kMaxRecord : buffer.Count() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t* stream = data + 1;
    const int n = int(size - 1);
    const TTags whole = Feed(stream, n, qMax(n, 1));
    const TTags parts = Feed(stream, n, 1 + data[0] % 40);
    FUZZ_CHECK(parts.Tags == whole.Tags);
    FUZZ_CHECK(parts.Alive == whole.Alive);
    int starts = 0;
    for (int i = 0; i + 1 < n; ++i)
        if (stream[i] == TKyoshoIcTag_Protocol::kRecordStart && stream[i + 1] >= TKyoshoIcTag_Protocol::kMinRecord &&
            stream[i + 1] <= TKyoshoIcTag_Protocol::kMaxRecord)
            ++starts;
    FUZZ_CHECK(whole.Tags.size() <= starts);
    for (quint32 tag : whole.Tags) {
        const QString text = TKyoshoIcTag_Protocol::TagText(tag);
        FUZZ_CHECK(text.size() == 8 && text.toUInt(nullptr, 16) == tag);
    }

    FuzzSupport::TDraw draw(data, size);
    CheckCleanStream(draw, false);
    CheckCleanStream(draw, true);
    return 0;
}
