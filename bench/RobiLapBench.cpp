// RobiLap benchmarks: the frame parser on a recorded stream cut at every possible boundary, and
// the way of one passing from the bytes written to a pseudo-terminal to its row committed in
// "laps" of a running heat (RobiLap serial decoder, core host, race manager, durable SQLite).

#include "BenchRace.h"
#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Decoder.h"
#include "Decoder_CoreHost.h"
#include "Platform_ProgramFolder.h"
#include "Race_SectionManager.h"
#include "RobiLap_ComDecoder.h"
#include "RobiLap_Protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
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

void BM_RobiLapParseCutStream(benchmark::State& state) {
    const int frames = 10000;
    const QByteArray stream = RecordedStream(frames);
    qint64 total = 0;
    for (auto _ : state) {
        TByteBuffer buffer;
        TCounter counter;
        // Pieces of 1 to 37 bytes in turn: over the stream every frame is cut at every offset.
        int pos = 0;
        for (int piece = 1; pos < stream.size(); piece = piece % 37 + 1) {
            const int n = std::min<int>(piece, int(stream.size()) - pos);
            buffer.Append(stream.constData() + pos, n);
            pos += n;
            TRobiLap_Protocol::Parse(buffer, counter);
        }
        benchmark::DoNotOptimize(counter.Sum);
        if (counter.Frames != frames)
            state.SkipWithError("frames lost");
        total += counter.Frames;
    }
    state.SetItemsProcessed(total);
    state.counters["frames_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RobiLapParseCutStream)->Unit(benchmark::kMillisecond);

// ---- From the line to the lap row ----

struct TSqlite {
    int (*open_v2)(const char*, void**, int, const char*) = nullptr;
    int (*exec)(void*, const char*, void*, void*, char**) = nullptr;
    int (*close)(void*) = nullptr;
    TSqlite() {
        void* lib = dlopen("libsqlite3.so.0", RTLD_NOW);
        if (!lib)
            return;
        open_v2 = reinterpret_cast<decltype(open_v2)>(dlsym(lib, "sqlite3_open_v2"));
        exec = reinterpret_cast<decltype(exec)>(dlsym(lib, "sqlite3_exec"));
        close = reinterpret_cast<decltype(close)>(dlsym(lib, "sqlite3_close"));
    }
};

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

// Records when each passing's row was committed (ProcessPassing returns after the insert).
struct TTimedHost : TDecoder_CoreHost {
    std::vector<qint64> CommittedNs;
    QElapsedTimer* Clock = nullptr;
    void ProcessPassing(const TDecoderPassing& passing) override {
        TDecoder_CoreHost::ProcessPassing(passing);
        CommittedNs.push_back(Clock->nsecsElapsed());
    }
};

void BM_RobiLapPtyToLapRow(benchmark::State& state) {
    QTemporaryDir dir;
    const QString previous = TProgramFolder::Path();
    TProgramFolder::SetPath(dir.path());
    QDir().mkpath(dir.path() + "/Database");
    {
        TSqlite sqlite;
        QFile schema(QString(QUENDRA_DIST_DIR) + "/Database/schema.sql");
        if (!sqlite.open_v2 || !schema.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no schema");
            return;
        }
        void* db = nullptr;
        sqlite.open_v2((dir.path() + "/Database/KVX_DB.db").toUtf8().constData(), &db, 0x02 | 0x04, nullptr);
        sqlite.exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr);
        sqlite.close(db);
    }
    {
        TCore core;
        auto config = std::make_unique<TCore_RaceConfig>();
        config->OffTime = 3000;
        config->RaceTime = 3600;
        config->MaxIdleTime = 300;
        if (!StartRaceCore(core, std::move(config))) {
            state.SkipWithError("database not connected");
            TProgramFolder::SetPath(previous);
            return;
        }
        TCore_RaceManager& manager = *core.RaceManager();

        auto heat = std::make_unique<TBenchQualyHeat>();
        heat->Prepare(manager, 10, 1, 0, 1000);

        TPty pty;
        QElapsedTimer clock;
        clock.start();
        TTimedHost host;
        host.Clock = &clock;
        TDecoder decoderConfig;
        decoderConfig.SetComDevice(pty.Path);
        decoderConfig.BaudRate = 38400;
        TRobiLap_ComDecoder decoder(host);
        decoder.Config = &decoderConfig;
        manager.Hooks().ResetDecoderTime = [&] { decoder.ResetDecoderTime(); };
        bool started = decoder.Connect();
        QElapsedTimer wait;
        wait.start();
        QTimer serve;
        QObject::connect(&serve, &QTimer::timeout, [&] { pty.Serve(); });
        serve.start(5);
        started = started && decoder.InitDecoder();
        serve.stop();
        if (!started) {
            state.SkipWithError("decoder did not start");
            TProgramFolder::SetPath(previous);
            return;
        }
        manager.ResetStartTime();
        manager.SetRaceTime(3600);
        manager.SetHeatState(TCore_RaceManager::kPrepared);
        manager.StartRace();

        std::vector<double> latenciesMs;
        quint32 passingTime = 1000;
        int n = 0;
        for (auto _ : state) {
            const size_t before = host.CommittedNs.size();
            passingTime += 350;
            const qint64 sentNs = clock.nsecsElapsed();
            pty.Write(Passing(1000 + quint32(n++ % 10), passingTime));
            while (host.CommittedNs.size() == before && clock.nsecsElapsed() - sentNs < 2000000000LL)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (host.CommittedNs.size() == before) {
                state.SkipWithError("passing not stored");
                break;
            }
            latenciesMs.push_back(double(host.CommittedNs.back() - sentNs) / 1e6);
        }
        decoder.Stop();
        decoder.Disconnect();
        manager.Hooks().ResetDecoderTime = nullptr;
        if (!latenciesMs.empty()) {
            std::sort(latenciesMs.begin(), latenciesMs.end());
            const auto at = [&](double q) {
                return latenciesMs[std::min(latenciesMs.size() - 1, size_t(q * latenciesMs.size()))];
            };
            state.counters["p50_ms"] = at(0.50);
            state.counters["p99_ms"] = at(0.99);
            state.counters["max_ms"] = latenciesMs.back();
        }
        manager.SectionManager()->Clear();
        heat.reset();
    }
    TProgramFolder::SetPath(previous);
}
BENCHMARK(BM_RobiLapPtyToLapRow)->Iterations(500)->Unit(benchmark::kMillisecond);

} // namespace
