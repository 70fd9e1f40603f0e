// AMB 20 and AMBrc text streams: cut at the chunk sizes the input's first byte picks, each parser
// hands over the same records as for the whole stream at once; every record is whole (start
// character, no line end inside, under the length cap); every field reader takes any record. The
// AMBrc decoder's link, fed the same pieces, hands over exactly the passings of the records that
// are long enough, parse, and whose CRC checks (or, with wrong CRCs ignored, all of them), and
// takes status values only from status records whose CRC checks. What waits in a buffer is never
// more than a record. Then clean streams drawn from the input (records the devices could send, cut
// anywhere, the devices' clocks running with the PC's): the AMB 20 decoder and the AMBrc link hand
// over every passing in order with its device time on the heat's base, the AMBrc link takes every
// status value, and the parsers give each passing's device time.

#include "Amb20_Decoder.h"
#include "Amb20_Protocol.h"
#include "AmbRC_Link.h"
#include "AmbRC_Protocol.h"
#include "ByteBuffer.h"
#include "FuzzDecoder.h"
#include "FuzzSupport.h"
#include "Platform_FakeClock.h"

#include <QList>
#include <tuple>

namespace {

struct TAmb20Records : TAmb20_RecordHandler {
    QList<QByteArray> Records;
    void OnRecord(const QByteArray& record) override { Records.append(record); }
};

struct TAmbRCRecords : TAmbRC_RecordHandler {
    QList<QByteArray> Records;
    void OnRecord(char kind, const QByteArray& record) override {
        FUZZ_CHECK(record.size() >= 2 && record[0] == TAmbRC_Protocol::kSoh && record[1] == kind);
        FUZZ_CHECK(record.endsWith("\r\n"));
        Records.append(record);
    }
};

template <typename Handler, typename Parse>
Handler Feed(const uint8_t* stream, int n, int chunk, int maxRecord, Parse parse) {
    Handler handler;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        parse(buffer, handler);
        FUZZ_CHECK(buffer.Count() <= maxRecord);
    });
    return handler;
}

struct TRCPassing {
    quint32 SeqNr;
    QString TxNr;
    qint32 Hits, Strength, BatteryLoop;
    bool operator==(const TRCPassing&) const = default;
};

void CheckLink(const uint8_t* stream, int n, int chunk, const QList<QByteArray>& records, bool ignoreWrongCrc) {
    TFuzzDecoder decoder;
    decoder.Settings.IgnoreWrongCRC = ignoreWrongCrc;
    decoder.SetDecoderId(1);
    TAmbRC_Link link(decoder, true, [](const QByteArray&) { return true; });
    for (int at = 0; at < n; at += chunk)
        link.Receive(FuzzSupport::Bytes(stream + at, size_t(qMin(chunk, n - at))));

    QList<TRCPassing> expected;
    std::deque<quint16> statusValues;
    for (const QByteArray& record : records) {
        const bool crcOk = TAmbRC_Protocol::CheckCrc(record);
        TAmbRC_Passing p;
        if (record[1] == TAmbRC_Protocol::kStatus && crcOk) {
            statusValues.push_back(TAmbRC_Protocol::StatusValue(record));
            if (statusValues.size() > size_t(TBase_Decoder::kStatusValueCapacity))
                statusValues.pop_front();
        } else if (record[1] == TAmbRC_Protocol::kPassing && record.size() >= TAmbRC_Protocol::kMinPassingLength &&
                   TAmbRC_Protocol::ParsePassing(record, p) && (crcOk || ignoreWrongCrc)) {
            expected.append({p.SeqNr, p.TxNr, p.Hits, p.Strength, p.BatteryLoop});
        }
    }
    QList<TRCPassing> handedOver;
    for (const TDecoderPassing& p : decoder.Passings)
        handedOver.append({p.SeqNr, p.TxNr, p.Hits, p.Strength, p.BatteryLoop});
    FUZZ_CHECK(handedOver == expected);
    FUZZ_CHECK(decoder.StatusValues() == statusValues);
}

// The AMB 20 decoder's receive path. One for the process, as its port thread is dear to start;
// each stream begins as after a lost port, with an empty buffer.
struct TAmb20Receiver : TAmb20_Decoder {
    using TAmb20_Decoder::DoRxChar;
    using TAmb20_Decoder::OnTransportLost;
    using TAmb20_Decoder::TAmb20_Decoder;
};

QByteArray Digits(int value, int width) {
    return QByteArray::number(value).rightJustified(width, '0');
}

void CheckCleanAmb20(FuzzSupport::TDraw& draw) {
    QByteArray stream;
    QList<std::tuple<QString, qint32, quint32>> sent;
    QList<qint64> sentTimes;
    QList<qsizetype> ends;
    QList<qint64> moments;
    // The device's time of day runs with the PC's clock, from a moment before 20:00 on, to 21:00 at
    // most.
    const qint64 first = 10 * (10000 + qint64(draw.DWord() % (20 * 360000u)));
    const qint64 base = first - 1 - draw.Below(60000);
    qint64 dayMs = first;
    TDeviceSteps steps;
    const int records = 1 + draw.Below(24);
    for (int i = 0; i < records; ++i) {
        dayMs += steps.Next(draw, stream.size()) / 10 * 10;
        const int tx = draw.Below(100), hits = draw.Below(100);
        const qint64 s = dayMs / 1000;
        stream += TAmb20_Protocol::kStart + Digits(tx, 2) + Digits(int(s / 3600), 2) + Digits(int(s / 60 % 60), 2) +
                  Digits(int(s % 60), 2) + Digits(int(dayMs % 1000 / 10), 2) + Digits(hits, 2) + "\r\n";
        sent.append({QString::fromLatin1(Digits(tx, 2)), hits, quint32(dayMs - base)});
        sentTimes.append(dayMs);
        ends.append(stream.size());
        moments.append(dayMs - first);
    }
    const QList<QByteArray> pieces = FuzzSupport::Pieces(stream, draw, steps.Breaks);

    FuzzSupport::Application();
    static TFuzzDecoder host;
    static TAmb20Receiver* decoder = new TAmb20Receiver(host);
    host.Passings.clear();
    decoder->OnTransportLost();
    // A new start: the device's clock and the heat's base are taken afresh.
    decoder->ResetState();
    decoder->SetTimeBase(base);
    FeedOnDeviceClock(pieces, ends, moments, [](const QByteArray& piece) { decoder->DoRxChar(piece); });
    QList<std::tuple<QString, qint32, quint32>> handedOver;
    for (const TDecoderPassing& p : host.Passings)
        handedOver.append({p.TxNr, p.Hits, p.Time});
    FUZZ_CHECK(handedOver == sent);

    TAmb20Records parsed;
    TByteBuffer buffer;
    for (const QByteArray& piece : pieces) {
        buffer.Append(piece);
        TAmb20_Protocol::Parse(buffer, parsed);
    }
    QList<qint64> times;
    for (const QByteArray& record : parsed.Records) {
        TAmb20_Passing p;
        FUZZ_CHECK(TAmb20_Protocol::ParsePassing(record, p));
        times.append(p.TimeMs);
    }
    FUZZ_CHECK(times == sentTimes);
}

QByteArray AmbRCRecord(char kind, const QList<QByteArray>& fields) {
    QByteArray r(1, TAmbRC_Protocol::kSoh);
    r += kind;
    for (const QByteArray& f : fields)
        r += '\t' + f;
    r += "\tx";
    r += QByteArray::number(TAmbRC_Protocol::Crc(r), 16).toUpper().rightJustified(4, '0') + "\r\n";
    return r;
}

void CheckCleanAmbRC(FuzzSupport::TDraw& draw) {
    QByteArray stream =
        AmbRCRecord(TAmbRC_Protocol::kIdentification, {QByteArray::number(1 + draw.Below(60000)), "1.0"});
    QList<TRCPassing> sent;
    QList<qint64> sentTimes;
    QList<qsizetype> ends;
    QList<qint64> moments;
    // The device's seconds since its start, running with the PC's clock.
    const qint64 first = 100000 + 1000LL * draw.Below(60000) + draw.Below(1000);
    const qint64 base = first - 1 - draw.Below(60000);
    qint64 deviceMs = first;
    TDeviceSteps steps;
    std::deque<quint16> statusValues;
    const int records = 1 + draw.Below(24);
    for (int i = 0; i < records; ++i) {
        if (draw.Below(4) == 0) {
            const quint16 value = draw.Word();
            stream += AmbRCRecord(TAmbRC_Protocol::kStatus, {"0", "0", QByteArray::number(value)});
            statusValues.push_back(value);
            continue;
        }
        const TRCPassing p{draw.DWord() >> 1, QString::number(draw.DWord()), draw.Below(1000), draw.Below(1000),
                           draw.Below(3)};
        deviceMs += steps.Next(draw, stream.size());
        stream += AmbRCRecord(TAmbRC_Protocol::kPassing,
                              {"20070201", QByteArray::number(p.SeqNr), p.TxNr.toLatin1(),
                               QByteArray::number(deviceMs / 1000) + '.' + Digits(int(deviceMs % 1000), 3),
                               QByteArray::number(p.Hits), QByteArray::number(p.Strength),
                               QByteArray::number(p.BatteryLoop)});
        sent.append(p);
        sentTimes.append(deviceMs);
        ends.append(stream.size());
        moments.append(deviceMs - first);
    }
    const QList<QByteArray> pieces = FuzzSupport::Pieces(stream, draw, steps.Breaks);

    TFuzzDecoder decoder;
    TAmbRC_Link link(decoder, true, [](const QByteArray&) { return true; });
    decoder.SetTimeBase(base);
    FeedOnDeviceClock(pieces, ends, moments, [&link](const QByteArray& piece) { link.Receive(piece); });
    QList<TRCPassing> handedOver;
    for (const TDecoderPassing& p : decoder.Passings)
        handedOver.append({p.SeqNr, p.TxNr, p.Hits, p.Strength, p.BatteryLoop});
    FUZZ_CHECK(handedOver == sent);
    FUZZ_CHECK(decoder.StatusValues() == statusValues);
    for (qsizetype i = 0; i < sentTimes.size(); ++i)
        FUZZ_CHECK(decoder.Passings[size_t(i)].Time == quint32(sentTimes[i] - base));

    TAmbRCRecords parsed;
    TByteBuffer buffer;
    for (const QByteArray& piece : pieces) {
        buffer.Append(piece);
        TAmbRC_Protocol::Parse(buffer, parsed);
    }
    QList<qint64> times;
    for (const QByteArray& record : parsed.Records) {
        TAmbRC_Passing p;
        if (record[1] == TAmbRC_Protocol::kPassing && TAmbRC_Protocol::ParsePassing(record, p))
            times.append(p.TimeMs);
    }
    FUZZ_CHECK(times == sentTimes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int chunk = 1 + data[0] % 40;
    const uint8_t* stream = data + 1;
    const int n = int(size - 1);

    const auto amb20 = [](TByteBuffer& b, TAmb20Records& h) { TAmb20_Protocol::Parse(b, h); };
    const TAmb20Records whole20 = Feed<TAmb20Records>(stream, n, qMax(n, 1), TAmb20_Protocol::kMaxRecord, amb20);
    const TAmb20Records parts20 = Feed<TAmb20Records>(stream, n, chunk, TAmb20_Protocol::kMaxRecord, amb20);
    FUZZ_CHECK(parts20.Records == whole20.Records);
    for (const QByteArray& record : whole20.Records) {
        FUZZ_CHECK(record.startsWith(TAmb20_Protocol::kStart));
        FUZZ_CHECK(!record.contains("\r\n"));
        FUZZ_CHECK(record.size() <= TAmb20_Protocol::kMaxRecord);
        TAmb20_Passing passing;
        if (TAmb20_Protocol::ParsePassing(record, passing))
            FUZZ_CHECK(passing.TimeMs >= 0);
    }

    const auto rc = [](TByteBuffer& b, TAmbRCRecords& h) { TAmbRC_Protocol::Parse(b, h); };
    const TAmbRCRecords wholeRC = Feed<TAmbRCRecords>(stream, n, qMax(n, 1), TAmbRC_Protocol::kMaxRecord, rc);
    const TAmbRCRecords partsRC = Feed<TAmbRCRecords>(stream, n, chunk, TAmbRC_Protocol::kMaxRecord, rc);
    FUZZ_CHECK(partsRC.Records == wholeRC.Records);
    for (const QByteArray& record : wholeRC.Records) {
        FUZZ_CHECK(record.size() <= TAmbRC_Protocol::kMaxRecord);
        QByteArrayView fields[TAmbRC_Protocol::kMaxFields];
        FUZZ_CHECK(TAmbRC_Protocol::FieldViews(record, fields) <= TAmbRC_Protocol::kMaxFields);
        TAmbRC_Protocol::StatusValue(record);
        TAmbRC_Protocol::IdentificationId(record);
        TAmbRC_Passing passing;
        if (TAmbRC_Protocol::ParsePassing(record, passing))
            FUZZ_CHECK(passing.TimeMs >= 0);
    }
    CheckLink(stream, n, chunk, wholeRC.Records, false);
    CheckLink(stream, n, chunk, wholeRC.Records, true);

    qint64 ms = 0;
    if (TAmbRC_Protocol::ParseSeconds(FuzzSupport::Bytes(stream, size_t(n)), ms))
        FUZZ_CHECK(ms >= 0 || FuzzSupport::Bytes(stream, size_t(n)).startsWith('-'));

    // Relative times read the clock: frozen, every run sees the same.
    TFakeClock clock;
    TClockScope scope{clock};
    FuzzSupport::TDraw draw(data, size);
    CheckCleanAmb20(draw);
    CheckCleanAmbRC(draw);
    return 0;
}
