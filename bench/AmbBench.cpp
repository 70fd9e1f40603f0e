// AMB benchmarks: the AMB 20, AMBrc and binary-record parsers on a recorded stream cut at every
// possible boundary, and the way of one binary passing record from the bytes written to a
// loopback TCP connection to its row committed in "laps" of a running heat (AMBrc3 TCP decoder,
// core host, race manager, durable SQLite).

#include "Amb20_Protocol.h"
#include "AmbBinary_Protocol.h"
#include "AmbRC3_NetDecoder.h"
#include "AmbRC_Protocol.h"
#include "BenchRace.h"
#include "Core_RaceManager.h"
#include "Decoder.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

namespace {

// ---- Record builders, from the layouts ----

QByteArray BinaryRecord(quint16 type, const QList<QPair<quint8, QByteArray>>& fields) {
    // The header bytes are zeroed first. Then the start byte, the value 2 at offset 1 and the
    // record type, little-endian, at offsets 8 and 9 are set. Each field follows as a type byte,
    // one length byte and the value.
    QByteArray r(TDataRecord::kHeaderSize, '\0');
    r[0] = char(TDataRecord::kStart);
    r[1] = 2;
    r[8] = char(type & 0xFF);
    r[9] = char(type >> 8);
    for (const auto& [t, v] : fields)
        r += char(t) + QByteArray(1, char(v.size())) + v;
    r += char(TDataRecord::kEnd);
    // Seal works on the unescaped bytes and Escape comes last, so the returned bytes are what the
    // device side writes.
    TDataRecord::Seal(r);
    return TDataRecord::Escape(r);
}

// Little-endian, width bytes long, with the higher bytes of v dropped: Le(0x0102, 2) gives 02 01.
QByteArray Le(quint64 v, int width) {
    QByteArray b(width, '\0');
    for (int i = 0; i < width; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray BinaryPassing(quint32 seq, quint32 tx, qint64 us) {
    // Field 0x01 holds the sequence number, which TBinaryCounter sums; tx goes in 0x03 and the
    // time us in 0x04.
    return BinaryRecord(TDataRecord::kPassing, {{0x01, Le(seq, 4)},
                                                {0x03, Le(tx, 4)},
                                                {0x04, Le(quint64(us), 8)},
                                                {0x05, Le(120, 2)},
                                                {0x06, Le(9, 2)},
                                                {0x08, Le(0, 2)}});
}

QByteArray AmbRCRecord(char kind, const QByteArray& body) {
    // The CRC is taken over everything from SOH up to and including the tab and x. It is then
    // appended as upper-case hex before CR LF.
    QByteArray r = QByteArray(1, TAmbRC_Protocol::kSoh) + kind + body + "\tx";
    return r + QByteArray::number(TAmbRC_Protocol::Crc(r), 16).toUpper() + "\r\n";
}

// Recorded sessions: mostly passings, with status records between them.
QByteArray BinaryStream(int records) {
    QByteArray s;
    // Every tenth record from index 7 on (7, 17, 27 ...) is a status record, so 10000 records hold
    // 1000 status records and 9000 passings spread over 40 tx values from 1000.
    for (int i = 0; i < records; ++i)
        s += i % 10 == 7 ? BinaryRecord(TDataRecord::kStatus, {{0x01, Le(quint64(i), 2)}})
                         : BinaryPassing(quint32(i), 1000 + quint32(i % 40), qint64(i) * 731000);
    return s;
}

QByteArray AmbRCStream(int records) {
    QByteArray s;
    // Same pattern as the binary stream; passing times are written in seconds with three decimals,
    // so i = 2 gives "1.462".
    for (int i = 0; i < records; ++i)
        s += i % 10 == 7 ? AmbRCRecord('#', "\t0\t0\t" + QByteArray::number(i))
                         : AmbRCRecord('@', "\t20070201\t" + QByteArray::number(i) + "\t" +
                                                QByteArray::number(1000000 + i % 40) + "\t" +
                                                QByteArray::number(i * 0.731, 'f', 3) + "\t9\t120\t1");
    return s;
}

QByteArray Amb20Stream(int records) {
    QByteArray s;
    for (int i = 0; i < records; ++i) {
        // Times step by 73 centiseconds and are written as two-digit hours, minutes, seconds and
        // hundredths. For i = 1000, cs = 73000, which gives "00", "12", "10" and "00" after the
        // prefix "@10".
        const int cs = i * 73;
        s += "@" + QByteArray::number(10 + i % 40) + QByteArray::number(cs / 360000 % 24).rightJustified(2, '0') +
             QByteArray::number(cs / 6000 % 60).rightJustified(2, '0') +
             QByteArray::number(cs / 100 % 60).rightJustified(2, '0') +
             QByteArray::number(cs % 100).rightJustified(2, '0') + "05\r\n";
    }
    return s;
}

// Feeds the stream in pieces of 1 to 37 bytes in turn, so that over the stream every record is
// cut at every offset, and counts the records the parser gave.
template <class TFeed> void RunCutStream(benchmark::State& state, const QByteArray& stream, int records, TFeed feed) {
    qint64 total = 0;
    for (auto _ : state) {
        // A fresh buffer each iteration means no bytes carry over between iterations, so each
        // iteration must hand out exactly records records.
        TByteBuffer buffer;
        qint64 got = 0;
        int pos = 0;
        // piece runs 1, 2 ... 37 and back to 1, covering 703 bytes per round; the last piece is
        // cut to the bytes left.
        for (int piece = 1; pos < stream.size(); piece = piece % 37 + 1) {
            const int n = std::min<int>(piece, int(stream.size()) - pos);
            buffer.Append(stream.constData() + pos, n);
            pos += n;
            // feed must return how many records this call handed out; the sum is then compared
            // with records.
            got += feed(buffer);
        }
        if (got != records)
            state.SkipWithError("records lost");
        total += got;
    }
    state.SetItemsProcessed(total);
    // kIsRate divides the total by the measured time, giving records per second over all
    // iterations.
    state.counters["records_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

struct TBinaryCounter : TAmbBinary_RecordHandler {
    quint64 Sum = 0;
    // Status records also carry a field 0x01, so they add to the sum too.
    void OnRecord(TDataRecord& r) override { Sum += quint64(r.FieldByType(0x01).AsInt64()); }
};

void BM_AmbBinaryParseCutStream(benchmark::State& state) {
    const int records = 10000;
    TBinaryCounter counter;
    RunCutStream(state, BinaryStream(records), records,
                 [&](TByteBuffer& b) { return TAmbBinary_Protocol::Parse(b, counter).Handled; });
    // The sum is kept alive so that the handler's work is not dropped by the optimiser.
    benchmark::DoNotOptimize(counter.Sum);
}
BENCHMARK(BM_AmbBinaryParseCutStream)->Unit(benchmark::kMillisecond);

struct TAmbRCCounter : TAmbRC_RecordHandler {
    quint64 Sum = 0;
    void OnRecord(char kind, const QByteArray& record) override {
        if (kind == TAmbRC_Protocol::kPassing) {
            TAmbRC_Passing p;
            // A passing adds to the sum only when both its parse and its CRC check pass.
            if (TAmbRC_Protocol::ParsePassing(record, p) && TAmbRC_Protocol::CheckCrc(record))
                Sum += quint64(p.TimeMs);
        } else {
            Sum += TAmbRC_Protocol::StatusValue(record);
        }
    }
};

void BM_AmbRCParseCutStream(benchmark::State& state) {
    const int records = 10000;
    TAmbRCCounter counter;
    RunCutStream(state, AmbRCStream(records), records,
                 [&](TByteBuffer& b) { return TAmbRC_Protocol::Parse(b, counter); });
    benchmark::DoNotOptimize(counter.Sum);
}
BENCHMARK(BM_AmbRCParseCutStream)->Unit(benchmark::kMillisecond);

struct TAmb20Counter : TAmb20_RecordHandler {
    quint64 Sum = 0;
    void OnRecord(const QByteArray& record) override {
        TAmb20_Passing p;
        if (TAmb20_Protocol::ParsePassing(record, p))
            Sum += quint64(p.TimeMs);
    }
};

void BM_Amb20ParseCutStream(benchmark::State& state) {
    const int records = 10000;
    TAmb20Counter counter;
    RunCutStream(state, Amb20Stream(records), records,
                 [&](TByteBuffer& b) { return TAmb20_Protocol::Parse(b, counter); });
    benchmark::DoNotOptimize(counter.Sum);
}
BENCHMARK(BM_Amb20ParseCutStream)->Unit(benchmark::kMillisecond);

// ---- From the loopback connection to the lap row ----

void BM_AmbBinaryTcpToLapRow(benchmark::State& state) {
    // The rig's database and started core come first; any error string skips the benchmark.
    TBenchLapRowRig rig;
    if (!rig.Error().isEmpty()) {
        state.SkipWithError(rig.Error().toStdString().c_str());
        return;
    }
    QTcpServer server;
    // Port 0 lets the system pick a free loopback port, which is read back below for the decoder.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("no loopback port");
        return;
    }
    // config is declared before decoder, so the Config pointer stays valid for the decoder's whole
    // life.
    TDecoder config;
    config.SetAddress("127.0.0.1");
    config.Port = server.serverPort();
    TAmbRC3_NetDecoder decoder(rig.Host());
    decoder.Config = &config;
    // When the race manager resets decoder time, the decoder marks the heat start at that zero and
    // resets its own time. The hook holds decoder by reference and is cleared in the rig's
    // destructor.
    rig.RaceManager().Hooks().ResetDecoderTime = [&](qint64 zero) {
        decoder.MarkHeatStart(zero);
        decoder.ResetDecoderTime();
    };
    // The decoder connects as the client; waitForNewConnection waits up to 3000 ms for it to
    // arrive.
    if (!decoder.Connect() || !server.waitForNewConnection(3000)) {
        state.SkipWithError("decoder did not connect");
        return;
    }
    std::unique_ptr<QTcpSocket> device(server.nextPendingConnection());
    decoder.InitDecoder();
    // A time record goes out before the heat starts, ahead of any passing.
    device->write(BinaryRecord(TDataRecord::kTime, {{0x01, Le(1000000, 8)}}));
    device->flush();
    rig.StartHeat();

    rig.Measure(state, [&](int i) {
        // Sequence numbers start at 1, tx values 1000 to 1009 match the rig's ten transponders,
        // and times rise by 350000 us per passing from 1350000.
        device->write(BinaryPassing(quint32(i + 1), 1000 + quint32(i % 10), 1350000 + qint64(i) * 350000));
        device->flush();
    });
    decoder.Stop();
    decoder.Disconnect();
}
// Fixed at 500 iterations, each sending one passing.
BENCHMARK(BM_AmbBinaryTcpToLapRow)->Iterations(500)->Unit(benchmark::kMillisecond);

} // namespace
