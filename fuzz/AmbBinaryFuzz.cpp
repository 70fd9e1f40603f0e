// AMB binary records: cut at the chunk sizes the input's first byte picks, the parser hands over
// the same records as for the whole stream at once; every record handed over carries the CRC of
// its own unescaped bytes and a length that matches them, and escaping it again gives a record
// that parses to the same bytes; what waits in the buffer is never more than a record. A record
// parsed straight from the input obeys the same rules. Then a clean stream drawn from the input
// (passing, status, time and error records, the device's clock running with the PC's, cut
// anywhere): the decoder's link, on the serial and on the TCP path, hands over every passing in
// order with its device time on the heat's base and takes every status value, drops nothing, and
// the parser gives each passing's device time.

#include "AmbBinary_Link.h"
#include "AmbBinary_Protocol.h"
#include "ByteBuffer.h"
#include "DataRecord.h"
#include "FuzzDecoder.h"
#include "FuzzSupport.h"
#include "Platform_FakeClock.h"

#include <QList>

namespace {

void CheckWhole(TDataRecord& record) {
    const QByteArray bytes = record.Unescaped();
    FUZZ_CHECK(TDataRecord::RecordCrc(bytes) == record.Crc());
    FUZZ_CHECK(record.FieldCount() > 0);
    TDataRecord again;
    FUZZ_CHECK(again.Parse(TDataRecord::Escape(bytes)));
    FUZZ_CHECK(again.Unescaped() == bytes);
    for (quint8 type = 0; type < 16; ++type)
        if (record.HasField(type))
            record.FieldByType(type);
}

struct TRecords : TAmbBinary_RecordHandler {
    QList<QByteArray> Records;
    void OnRecord(TDataRecord& record) override {
        CheckWhole(record);
        Records.append(record.Unescaped());
    }
};

TRecords Feed(const uint8_t* stream, int n, int chunk) {
    TRecords handler;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        TAmbBinary_Protocol::Parse(buffer, handler);
        FUZZ_CHECK(buffer.Count() <= TAmbBinary_Protocol::kMaxRecord);
    });
    return handler;
}

using TField = std::pair<quint8, QByteArray>;

QByteArray IntValue(quint64 value, int width) {
    QByteArray v(width, '\0');
    for (int i = 0; i < width; ++i)
        v[i] = char(value >> (8 * i));
    return v;
}

QByteArray Record(quint16 recordType, const QList<TField>& fields) {
    QByteArray r(TDataRecord::kHeaderSize, '\0');
    r[0] = char(TDataRecord::kStart);
    r[1] = 0x02;
    r[8] = char(recordType & 0xFF);
    r[9] = char(recordType >> 8);
    for (const TField& f : fields)
        r += char(f.first) + QByteArray(1, char(f.second.size())) + f.second;
    r += char(TDataRecord::kEnd);
    TDataRecord::Seal(r);
    return TDataRecord::Escape(r);
}

struct TSentPassing {
    quint32 SeqNr;
    QString TxNr;
    qint32 Hits, Strength, BatteryLoop;
    bool operator==(const TSentPassing&) const = default;
};

void CheckCleanStream(FuzzSupport::TDraw& draw) {
    QByteArray stream;
    QList<TSentPassing> sent;
    QList<qint64> sentTimes;
    // The device's clock in microseconds runs with the PC's from the first record on; the heat's
    // base lies before it. Time records tell the device's time too.
    const qint64 firstUs = 200000000 + qint64(draw.QWord() >> 24);
    const qint64 baseMs = firstUs / 1000 - 1 - draw.Below(60000);
    qint64 deviceUs = firstUs;
    TDeviceSteps steps;
    const auto tick = [&] { deviceUs += 1000 * steps.Next(draw, stream.size()) + draw.Below(1000); };
    QList<qsizetype> ends;
    QList<qint64> moments;
    const auto timed = [&] {
        ends.append(stream.size());
        moments.append((deviceUs - firstUs) / 1000);
    };
    std::deque<quint16> statusValues;
    int records = 1 + draw.Below(24);
    for (int i = 0; i < records; ++i) {
        switch (draw.Below(8)) {
        case 0:
        case 1: {
            const quint16 value = draw.Word();
            stream += Record(TDataRecord::kStatus, {{0x01, IntValue(value, 2)}, {0x07, IntValue(draw.Word(), 2)}});
            statusValues.push_back(value);
            if (statusValues.size() > size_t(TBase_Decoder::kStatusValueCapacity))
                statusValues.pop_front();
            break;
        }
        case 2:
            tick();
            stream += Record(TDataRecord::kTime, {{0x01, IntValue(quint64(deviceUs), 8)}});
            timed();
            break;
        case 3:
            stream += Record(TDataRecord::kError, {{0x01, IntValue(draw.Word(), 2)}, {0x02, "overflow"}});
            break;
        default: {
            const quint32 seq = draw.DWord();
            const quint32 tx = draw.DWord();
            tick();
            const qint64 us = deviceUs;
            const quint16 strength = draw.Word();
            const quint16 hits = draw.Word();
            const quint16 flags = draw.Word();
            stream += Record(TDataRecord::kPassing, {{0x01, IntValue(seq, 4)},
                                                     {0x03, IntValue(tx, 4)},
                                                     {0x04, IntValue(quint64(us), 8)},
                                                     {0x05, IntValue(strength, 2)},
                                                     {0x06, IntValue(hits, 2)},
                                                     {0x08, IntValue(flags, 2)}});
            sent.append({seq, QString::number(tx), hits, strength, (flags & 1) ? 0 : 2});
            sentTimes.append(us);
            timed();
            break;
        }
        }
    }
    const QList<QByteArray> pieces = FuzzSupport::Pieces(stream, draw, steps.Breaks);

    const auto handedOver = [](const TFuzzDecoder& decoder) {
        QList<TSentPassing> passings;
        for (const TDecoderPassing& p : decoder.Passings)
            passings.append({p.SeqNr, p.TxNr, p.Hits, p.Strength, p.BatteryLoop});
        return passings;
    };
    // Each passing's device time on the heat's base.
    const auto timesRight = [&](const TFuzzDecoder& decoder) {
        for (qsizetype i = 0; i < sentTimes.size(); ++i)
            if (decoder.Passings[size_t(i)].Time != quint32(sentTimes[i] / 1000 - baseMs))
                return false;
        return true;
    };
    // Serial: the link keeps the buffer.
    TFuzzDecoder serial;
    TAmbBinary_Link serialLink(serial, [](const QByteArray&) { return true; });
    serial.SetTimeBase(baseMs);
    FeedOnDeviceClock(pieces, ends, moments, [&](const QByteArray& piece) { serialLink.Receive(piece); });
    FUZZ_CHECK(handedOver(serial) == sent);
    FUZZ_CHECK(timesRight(serial));
    FUZZ_CHECK(serial.StatusValues() == statusValues);
    FUZZ_CHECK(serialLink.Dropped() == 0 && serialLink.Handled() == records);
    // TCP: the transport keeps it.
    TFuzzDecoder tcp;
    TAmbBinary_Link tcpLink(tcp, [](const QByteArray&) { return true; });
    tcp.SetTimeBase(baseMs);
    TByteBuffer buffer;
    FeedOnDeviceClock(pieces, ends, moments, [&](const QByteArray& piece) {
        buffer.Append(piece);
        tcpLink.Process(buffer);
    });
    FUZZ_CHECK(buffer.Count() == 0);
    FUZZ_CHECK(handedOver(tcp) == sent);
    FUZZ_CHECK(timesRight(tcp));
    FUZZ_CHECK(tcpLink.Dropped() == 0 && tcpLink.Handled() == records);

    struct TTimes : TAmbBinary_RecordHandler {
        QList<qint64> Times;
        void OnRecord(TDataRecord& record) override {
            if (record.RecordType() == TDataRecord::kPassing)
                Times.append(record.FieldByType(0x04).AsInt64());
        }
    } parsed;
    TByteBuffer alone;
    for (const QByteArray& piece : pieces) {
        alone.Append(piece);
        TAmbBinary_Protocol::Parse(alone, parsed);
    }
    FUZZ_CHECK(parsed.Times == sentTimes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t* stream = data + 1;
    const int n = int(size - 1);
    const TRecords whole = Feed(stream, n, qMax(n, 1));
    const TRecords parts = Feed(stream, n, 1 + data[0] % 40);
    FUZZ_CHECK(parts.Records == whole.Records);

    TDataRecord direct;
    if (direct.Parse(stream, n))
        CheckWhole(direct);

    // The link's relative times read the clock: frozen, every run sees the same.
    TFakeClock clock;
    TClockScope scope{clock};
    FuzzSupport::TDraw draw(data, size);
    CheckCleanStream(draw);
    return 0;
}
