// GiroZ stream: cut at the chunk sizes the input's first byte picks, the parser hands over the same
// pulse records as for the whole stream at once, each within the record buffer and framed by its
// markers, and holds back no more than a record; the vote over each record gives tags 1 to 24
// only, in rising order, each with enough votes. Then a clean stream drawn from the input (heartbeats and pulse
// records of distinct tags, cut anywhere): the decoder hands over every tag in order, each with
// the time its record's last byte came, and the parser reads each record's tag.

#include "ByteBuffer.h"
#include "FuzzDecoder.h"
#include "FuzzSupport.h"
#include "GiroZ_ComDecoder.h"
#include "GiroZ_Protocol.h"

#include <cmath>

#include <QList>

namespace {

struct TRecords : TGiroZ_RecordHandler {
    bool Online = false;
    int Alive = 0;
    QList<QByteArray> Records;
    bool IsOnline() const override { return Online; }
    void OnAlive() override {
        Online = true;
        ++Alive;
    }
    void OnPulseRecord(const quint8* record, int d) override {
        FUZZ_CHECK(d >= 4 && d <= TGiroZ_Protocol::kMaxRecord);
        Records.append(QByteArray(reinterpret_cast<const char*>(record), d));
    }
};

TRecords Feed(const uint8_t* stream, int n, int chunk) {
    TRecords handler;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        TGiroZ_Protocol::Parse(buffer, handler);
        FUZZ_CHECK(buffer.Count() <= TGiroZ_Protocol::kMaxRecord);
    });
    return handler;
}

// The decoder's receive path.
struct TGiroZReceiver : TGiroZ_ComDecoder {
    using TGiroZ_ComDecoder::DoRxChar;
    using TGiroZ_ComDecoder::OnTransportLost;
    using TGiroZ_ComDecoder::TGiroZ_ComDecoder;
};

void PutWord(QByteArray& bytes, quint16 value) {
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

// A pulse record of tag k: stamps apart by the interval that votes for k, none of them an end
// marker, none wrapping.
QByteArray PulseRecord(int k, FuzzSupport::TDraw& draw) {
    const int interval = int(std::lround(std::exp((346.0 - k) / 41.5)));
    const int stamps = TGiroZ_Protocol::kVotesForPassing + 1 + draw.Below((TGiroZ_Protocol::kMaxRecord - 8) / 2 - 6);
    int base = draw.Below(0x10000 - (stamps - 1) * interval);
    for (int i = 0; i < stamps; ++i)
        if (base + i * interval == TGiroZ_Protocol::kRecordEnd)
            base = base > 0 ? base - 1 : base + 1;
    QByteArray record;
    PutWord(record, TGiroZ_Protocol::kRecordStart);
    record += QByteArray(4, '\0');
    for (int i = 0; i < stamps; ++i)
        PutWord(record, quint16(base + i * interval));
    PutWord(record, TGiroZ_Protocol::kRecordEnd);
    return record;
}

void CheckCleanStream(FuzzSupport::TDraw& draw) {
    QList<int> tags;
    for (int k = 1; k <= TGiroZ_Protocol::kMaxTag; ++k)
        tags.insert(draw.Below(int(tags.size()) + 1), k);
    tags = tags.mid(0, 1 + draw.Below(TGiroZ_Protocol::kMaxTag));
    QByteArray stream;
    QList<qsizetype> ends;
    for (int k : tags) {
        if (draw.Below(3) == 0) {
            PutWord(stream, TGiroZ_Protocol::kHeartbeat);
            for (int i = 0; i < 4; ++i)
                stream += char(draw.Byte());
        }
        stream += PulseRecord(k, draw);
        ends.append(stream.size());
    }
    const QList<QByteArray> pieces = FuzzSupport::Pieces(stream, draw);

    // Each record is timed by the arrival of the piece that completed it.
    const TReceived received = ReceivedPassings<TGiroZReceiver>(pieces);
    const QList<int> pieceOf = FuzzSupport::PieceOf(pieces, ends);
    QList<QPair<int, quint32>> expected;
    for (qsizetype i = 0; i < tags.size(); ++i)
        expected.append({tags[i], quint32(qMax<qint64>(0, received.Arrivals[pieceOf[i]] - received.TimeBase))});
    QList<QPair<int, quint32>> handedOver;
    for (const TDecoderPassing& p : received.Passings)
        handedOver.append({p.TxNr.toInt(), p.Time});
    FUZZ_CHECK(handedOver == expected);

    TRecords parsed;
    TByteBuffer buffer;
    for (const QByteArray& piece : pieces) {
        buffer.Append(piece);
        TGiroZ_Protocol::Parse(buffer, parsed);
    }
    QList<int> read;
    for (const QByteArray& r : parsed.Records)
        read += TGiroZ_Protocol::Tags(reinterpret_cast<const quint8*>(r.constData()), int(r.size()));
    FUZZ_CHECK(read == tags);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int n = int(size - 1);
    const TRecords whole = Feed(data + 1, n, qMax(n, 1));
    const TRecords parts = Feed(data + 1, n, 1 + data[0] % 40);
    FUZZ_CHECK(parts.Records == whole.Records);
    for (const QByteArray& r : whole.Records) {
        const auto* record = reinterpret_cast<const quint8*>(r.constData());
        const int d = int(r.size());
        FUZZ_CHECK(record[0] == 0x33 && record[1] == 0x33 && record[d - 2] == 0x44 && record[d - 1] == 0x44);
        const auto votes = TGiroZ_Protocol::Votes(record, d);
        int previous = 0;
        for (int tag : TGiroZ_Protocol::Tags(record, d)) {
            FUZZ_CHECK(tag > previous && tag <= TGiroZ_Protocol::kMaxTag);
            FUZZ_CHECK(votes[size_t(tag)] >= TGiroZ_Protocol::kVotesForPassing);
            previous = tag;
        }
    }

    FuzzSupport::TDraw draw(data, size);
    CheckCleanStream(draw);
    return 0;
}
