// RobiLap benchmarks: the frame parser on a recorded stream cut at every possible boundary, and
// the way of one passing from the bytes written to a pseudo-terminal to its row committed in
// "laps" of a running heat (RobiLap serial decoder, core host, race manager, durable SQLite).

#include "BenchRace.h"
#include "Core_RaceManager.h"
#include "Decoder.h"
#include "RobiLap_ComDecoder.h"
#include "RobiLap_Protocol.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <random>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray Frame(int length, quint8 code, const std::vector<std::pair<int, quint32>>& dwords = {}) {
    QByteArray f(length, '\0');
    f[0] = char(length);
    f[2] = char(code);
    for (const auto& [pos, v] : dwords)
        for (int i = 0; i < 4; ++i)
            f[pos + i] = char((v >> (8 * i)) & 0xFF);
    TRobiLap_Protocol::SealFrame(f);
    return f;
}

QByteArray Passing(quint32 tx, quint32 time) {
    QByteArray f = Frame(13, 0x10, {{3, tx}, {7, time}});
    f[11] = 5;
    f[12] = 90;
    TRobiLap_Protocol::SealFrame(f);
    return f;
}

struct TCounter : TRobiLap_FrameHandler {
    qint64 Frames = 0;
    quint64 Sum = 0;
    void OnAnswer(quint8 code, quint8 flag) override { ++Frames, Sum += code + flag; }
    void OnIdentification(quint16 id) override { ++Frames, Sum += id; }
    void OnPassing(quint32 tx, quint32 time, quint8 hits, quint8) override { ++Frames, Sum += tx + time + hits; }
};

// A recorded session: mostly passings, heartbeats and status answers between them.
QByteArray RecordedStream(int frames) {
    QByteArray s;
    for (int i = 0; i < frames; ++i) {
        if (i % 10 == 3)
            s += Frame(11, 0x03, {{7, 4711}});
        else if (i % 10 == 7)
            s += Frame(4, 0x81);
        else
            s += Passing(1000 + quint32(i % 40), quint32(i) * 731);
    }
    return s;
}

// Parses the stream in pieces of 1 to 37 bytes; the number of frames handed over.
qint64 ParseInPieces(const QByteArray& stream) {
    TByteBuffer buffer;
    TCounter counter;
    bool inStep = true;
    int pos = 0;
    for (int piece = 1; pos < stream.size(); piece = piece % 37 + 1) {
        const int n = std::min<int>(piece, int(stream.size()) - pos);
        buffer.Append(stream.constData() + pos, n);
        pos += n;
        TRobiLap_Protocol::Parse(buffer, counter, inStep);
    }
    benchmark::DoNotOptimize(counter.Sum);
    return counter.Frames;
}

void BM_RobiLapParseCutStream(benchmark::State& state) {
    const int frames = 10000;
    const QByteArray stream = RecordedStream(frames);
    qint64 total = 0;
    for (auto _ : state) {
        // Pieces of 1 to 37 bytes in turn: over the stream every frame is cut at every offset.
        const qint64 handed = ParseInPieces(stream);
        if (handed != frames)
            state.SkipWithError("frames lost");
        total += handed;
    }
    state.SetItemsProcessed(total);
    state.counters["frames_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RobiLapParseCutStream)->Unit(benchmark::kMillisecond);

// A line with faults: 0 to 40 random bytes before every frame of the recorded session.
QByteArray NoisyStream(int frames, std::mt19937& random) {
    const QByteArray clean = RecordedStream(frames);
    QByteArray s;
    for (int at = 0; at < clean.size(); at += quint8(clean[at])) {
        for (int k = int(random() % 41); k > 0; --k)
            s += char(random() & 0xFF);
        s += clean.mid(at, quint8(clean[at]));
    }
    return s;
}

void BM_RobiLapParseNoisyStream(benchmark::State& state) {
    std::mt19937 random(7);
    const QByteArray stream = NoisyStream(10000, random);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseInPieces(stream));
    state.SetBytesProcessed(qint64(state.iterations()) * stream.size());
}
BENCHMARK(BM_RobiLapParseNoisyStream)->Unit(benchmark::kMillisecond);

// Nothing but random bytes, 1 MiB.
void BM_RobiLapParseNoise(benchmark::State& state) {
    std::mt19937 random(11);
    QByteArray stream(1 << 20, '\0');
    for (char& c : stream)
        c = char(random() & 0xFF);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseInPieces(stream));
    state.SetBytesProcessed(qint64(state.iterations()) * stream.size());
}
BENCHMARK(BM_RobiLapParseNoise)->Unit(benchmark::kMillisecond);

// ---- From the line to the lap row ----

// A pseudo-terminal whose master side plays the device.
struct TPty {
    int Master = -1;
    int Slave = -1;
    QString Path;
    TPty() {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(Master);
        unlockpt(Master);
        Path = QString::fromLocal8Bit(ptsname(Master));
        Slave = ::open(Path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios tio{};
        tcgetattr(Slave, &tio);
        cfmakeraw(&tio);
        tcsetattr(Slave, TCSANOW, &tio);
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    }
    ~TPty() {
        ::close(Slave);
        ::close(Master);
    }
    void Write(const QByteArray& b) const { (void)!::write(Master, b.constData(), size_t(b.size())); }
    // Answers the status requests of the decoder's start.
    void Serve() const {
        char buf[64];
        while (::read(Master, buf, sizeof buf) > 0)
            Write(Frame(4, 0x81));
    }
};

void BM_RobiLapPtyToLapRow(benchmark::State& state) {
    TBenchLapRowRig rig;
    if (!rig.Error().isEmpty()) {
        state.SkipWithError(rig.Error().toStdString().c_str());
        return;
    }
    TPty pty;
    TDecoder decoderConfig;
    decoderConfig.SetComDevice(pty.Path);
    decoderConfig.BaudRate = 38400;
    TRobiLap_ComDecoder decoder(rig.Host());
    decoder.Config = &decoderConfig;
    rig.RaceManager().Hooks().ResetDecoderTime = [&](qint64 zero) {
        decoder.MarkHeatStart(zero);
        decoder.ResetDecoderTime();
    };
    bool started = decoder.Connect();
    QTimer serve;
    QObject::connect(&serve, &QTimer::timeout, [&] { pty.Serve(); });
    serve.start(5);
    started = started && decoder.InitDecoder();
    serve.stop();
    if (!started) {
        state.SkipWithError("decoder did not start");
        return;
    }
    rig.StartHeat();

    rig.Measure(state, [&](int i) { pty.Write(Passing(1000 + quint32(i % 10), 1350 + quint32(i) * 350)); });
    decoder.Stop();
    decoder.Disconnect();
}
BENCHMARK(BM_RobiLapPtyToLapRow)->Iterations(500)->Unit(benchmark::kMillisecond);

} // namespace
