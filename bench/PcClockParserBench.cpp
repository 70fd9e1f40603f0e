// GiroZ and Kyosho IC-Tag parser benchmarks: each parser on a recorded stream fed in pieces of 1 to
// 53 bytes in turn, so that over the stream every record is cut at every offset. The GiroZ figure
// includes the vote over each pulse record.

#include "GiroZ_Protocol.h"
#include "KyoshoIcTag_Protocol.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void PutWord(QByteArray& bytes, quint16 word) {
    bytes.append(char(word & 0xFF));
    bytes.append(char(word >> 8));
}

// A recorded GiroZ session: pulse records of 7 stamps for the tags 1 to 24, a heartbeat every tenth.
QByteArray GiroZStream(int records) {
    QByteArray s;
    for (int i = 0; i < records; ++i) {
        if (i % 10 == 9) {
            PutWord(s, 0x1111);
            s.append(4, '\0');
            continue;
        }
        const int tag = i % 24 + 1;
        const int interval = int(std::lround(std::exp((346.0 - tag) / 41.5)));
        PutWord(s, 0x3333);
        s.append(4, '\0');
        for (int k = 0; k < 7; ++k)
            PutWord(s, quint16(500 + k * interval));
        PutWord(s, 0x4444);
    }
    return s;
}

// A recorded Kyosho IC-Tag session: tag records of 8 bytes with an alive byte after every third.
QByteArray KyoshoStream(int records) {
    QByteArray s;
    for (int i = 0; i < records; ++i) {
        s.append(char(0xA3));
        s.append(char(8));
        const quint32 tag = 0x00010000u + quint32(i % 60);
        for (int b = 0; b < 4; ++b)
            s.append(char((tag >> (8 * b)) & 0xFF));
        s.append(2, '\0');
        if (i % 3 == 2)
            s.append(char(0x5F));
    }
    return s;
}

struct TGiroZCounter : TGiroZ_RecordHandler {
    bool Online = false;
    qint64 Records = 0;
    qint64 Passings = 0;
    bool IsOnline() const override { return Online; }
    void OnAlive() override { Online = true; }
    void OnPulseRecord(const quint8* record, int d) override {
        ++Records;
        Passings += TGiroZ_Protocol::Tags(record, d).size();
    }
};

struct TKyoshoCounter : TKyoshoIcTag_RecordHandler {
    qint64 Records = 0;
    quint64 Sum = 0;
    void OnAlive() override {}
    void OnTag(quint32 tag) override { ++Records, Sum += tag; }
};

template <class Parser, class Counter> qint64 FeedInPieces(const QByteArray& stream, Parser parse, Counter& counter) {
    TByteBuffer buffer;
    int pos = 0;
    for (int piece = 1; pos < stream.size(); piece = piece % 53 + 1) {
        const int n = std::min<int>(piece, int(stream.size()) - pos);
        buffer.Append(stream.constData() + pos, n);
        pos += n;
        parse(buffer, counter);
    }
    return buffer.Count();
}

void BM_GiroZParseCutStream(benchmark::State& state) {
    const int records = 10000;
    const QByteArray stream = GiroZStream(records);
    const int pulseRecords = records - records / 10;
    qint64 total = 0;
    for (auto _ : state) {
        TGiroZCounter counter;
        FeedInPieces(
            stream, [](TByteBuffer& b, TGiroZCounter& c) { TGiroZ_Protocol::Parse(b, c); }, counter);
        benchmark::DoNotOptimize(counter.Passings);
        if (counter.Records != pulseRecords || counter.Passings != pulseRecords)
            state.SkipWithError("records lost");
        total += records;
    }
    state.SetItemsProcessed(total);
    state.counters["records_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GiroZParseCutStream)->Unit(benchmark::kMillisecond);

void BM_KyoshoIcTagParseCutStream(benchmark::State& state) {
    const int records = 30000;
    const QByteArray stream = KyoshoStream(records);
    qint64 total = 0;
    for (auto _ : state) {
        TKyoshoCounter counter;
        FeedInPieces(
            stream, [](TByteBuffer& b, TKyoshoCounter& c) { TKyoshoIcTag_Protocol::Parse(b, c); }, counter);
        benchmark::DoNotOptimize(counter.Sum);
        if (counter.Records != records)
            state.SkipWithError("records lost");
        total += counter.Records;
    }
    state.SetItemsProcessed(total);
    state.counters["records_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KyoshoIcTagParseCutStream)->Unit(benchmark::kMillisecond);

} // namespace
