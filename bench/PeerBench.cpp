// Peer server benchmark: ten Publisher peers and one Voice peer on loopback while a 50-driver
// qualifying heat is fed 20 passings a second in real time, at random gaps. Measured: the delay
// from a counted lap to its LAPDATA at the Voice peer and to the first GRID_UPDATE that shows it
// at each Publisher peer, and the CPU time of the four server threads per second of heat.
// The peers are plain sockets on threads of their own, written from the frame layout.

#include "Base_Interface.h"
#include "BenchRace.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_Parameter.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_SecurityManager.h"
#include "Core_SystemMessage.h"
#include "Data_Interface.h"
#include "KVX_Lap.h"
#include "Platform_ProgramFolder.h"
#include "Race_SectionManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TSteady = std::chrono::steady_clock;

constexpr int kDrivers = 50;
constexpr int kPassingsPerSecond = 20;
// 1,000,000 µs divided by 20 gives a mean gap of 50,000 µs.
constexpr int kMeanGapUs = 1000000 / kPassingsPerSecond;
// 60 s at 20 per second gives 1,200 passings per heat. The CPU percentage at the end also divides
// by these 60 s.
constexpr int kHeatSeconds = 60;
constexpr int kPublishers = 10;

double Ms(TSteady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The vector is taken by copy, so sorting leaves the caller's data alone. The index is the floor
// of p*(n-1): with 200 values, p=0.99 picks index 197 and p=1.0 picks the largest. -1 means no
// samples.
double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

// What a peer saw: per text command, arrival time and the pairs.
struct TArrival {
    // The time the chunk arrived. Every frame completed by the same recv shares it.
    TSteady::time_point At;
    std::map<QString, QString> Pairs;
};

// One peer on its own thread: logs in, keeps the connection alive, records every text frame.
class TBenchPeer {
public:
    // Connects and sends the login frame (command 1, six bytes, version little-endian in the first
    // two). FOk is false if either step fails, but the reader thread starts regardless.
    TBenchPeer(quint16 port, qint16 version) {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FOk = ::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        QByteArray login(6, '\0');
        qToLittleEndian<qint16>(version, login.data());
        FOk = FOk && Send(1, login);
        FThread = std::thread([this] { Run(); });
    }
    // The reader polls with a 20 ms timeout, so it sees FStop within about that time. The socket
    // is closed only after the join, so the thread never uses a closed descriptor.
    ~TBenchPeer() {
        FStop = true;
        FThread.join();
        ::close(FSocket);
    }
    bool LoggedIn() const { return FLoggedIn.load(); }
    // Copies the matching arrivals under the lock, because the reader thread appends to FTexts at
    // the same time.
    std::vector<TArrival> Texts(const QString& command) {
        std::lock_guard lock(FMutex);
        std::vector<TArrival> out;
        for (const auto& [name, arrival] : FTexts)
            if (name == command)
                out.push_back(arrival);
        return out;
    }

private:
    // The 8-byte header holds the marker 0xA2A0, the command and the payload length, all
    // little-endian. MSG_NOSIGNAL stops a closed peer from raising SIGPIPE. Returns true only when
    // one send took the whole frame.
    bool Send(qint16 command, const QByteArray& payload) {
        QByteArray frame(8, '\0');
        qToLittleEndian<quint16>(0xA2A0, frame.data());
        qToLittleEndian<qint16>(command, frame.data() + 2);
        qToLittleEndian<qint32>(qint32(payload.size()), frame.data() + 4);
        frame += payload;
        return ::send(FSocket, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
    }
    void Run() {
        QByteArray buffer;
        auto lastKeepAlive = TSteady::now();
        char chunk[65536];
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            // The 20 ms timeout lets the loop check FStop and the keep-alive timer even when no
            // data comes.
            if (::poll(&p, 1, 20) > 0) {
                const ssize_t n = ::recv(FSocket, chunk, sizeof(chunk), 0);
                // End of stream (0) or an error (-1) ends the reader for good.
                if (n <= 0)
                    break;
                const auto at = TSteady::now();
                buffer.append(chunk, int(n));
                // Frames can be split across recv calls or packed several to one. Complete frames
                // are taken off the front, and a partial frame waits for the next chunk.
                while (buffer.size() >= 8) {
                    const auto* h = reinterpret_cast<const uchar*>(buffer.constData());
                    const qint16 command = qFromLittleEndian<qint16>(h + 2);
                    const qint32 length = qFromLittleEndian<qint32>(h + 4);
                    if (buffer.size() < 8 + length)
                        break;
                    const QByteArray payload = buffer.mid(8, length);
                    buffer.remove(0, 8 + length);
                    // Command 2 marks the login as answered and command 49 carries text. All other
                    // frames are dropped.
                    if (command == 2)
                        FLoggedIn = true;
                    if (command == 49)
                        Record(at, payload);
                }
            }
            // After the constructor's login, sends happen only on this thread, so the sends never
            // overlap. The keep-alive is command 65 with an empty payload, sent at most every 10
            // s.
            if (TSteady::now() - lastKeepAlive > std::chrono::seconds(10)) {
                Send(65, {});
                lastKeepAlive = TSteady::now();
            }
        }
    }
    // The payload is split on '|' into name=value pairs, and parts without '=' are skipped.
    // "Command=LAPDATA|CarNumber=7|LapNumber=3" is filed under LAPDATA with three pairs. A
    // repeated name keeps its last value.
    void Record(TSteady::time_point at, const QByteArray& payload) {
        TArrival arrival{at, {}};
        QString command;
        for (const QByteArray& part : payload.split('|')) {
            const qsizetype eq = part.indexOf('=');
            if (eq < 0)
                continue;
            const QString name = QString::fromLatin1(part.left(eq));
            arrival.Pairs[name] = QString::fromLatin1(part.mid(eq + 1));
            if (name == "Command")
                command = arrival.Pairs[name];
        }
        std::lock_guard lock(FMutex);
        FTexts.emplace_back(command, std::move(arrival));
    }

    int FSocket = -1;
    bool FOk = false;
    // Atomic, because one thread writes these and another reads them.
    std::atomic<bool> FStop{false};
    std::atomic<bool> FLoggedIn{false};
    std::mutex FMutex;
    std::vector<std::pair<QString, TArrival>> FTexts;
    std::thread FThread;
};

// CPU time (user + system) of this process's threads with the given names, in seconds.
double ThreadCpuSeconds(const QStringList& names) {
    double total = 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || !names.contains(QString::fromLatin1(comm.readAll()).trimmed()))
            continue;
        QFile stat("/proc/self/task/" + task + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(ticks);
    }
    return total;
}

void BM_PeersDuringAFiftyDriverHeat(benchmark::State& state) {
    // A fresh program folder with an empty Database folder and the shipped English language file.
    // The previous path is restored when the benchmark ends.
    QTemporaryDir dir;
    const QString previous = TProgramFolder::Path();
    QDir().mkpath(dir.path() + "/Database");
    QDir().mkpath(dir.path() + "/Languages");
    QFile::copy(QString(QUENDRA_DIST_DIR) + "/Languages/Language_English.lng",
                dir.path() + "/Languages/Language_English.lng");
    TProgramFolder::SetPath(dir.path());
    TCore core;
    auto config = std::make_unique<TCore_RaceConfig>();
    config->OffTime = 2000;
    config->RaceTime = 3000;
    config->MaxIdleTime = 300;
    // The || stops early, so the race core is started only when the database was created.
    if (!CreateBenchDatabase(dir.path() + "/Database/KVX_DB.db") || !StartRaceCore(core, std::move(config))) {
        state.SkipWithError("heat not set up");
        return;
    }
    auto parameter = std::make_unique<TCore_Parameter>();
    // Port 0 lets the operating system pick a free port, which is read back through ListeningPort.
    // The Publisher interface accepts 10 connections and Voice accepts 1.
    for (auto kind : {TCore_Parameter::kPublisher, TCore_Parameter::kVoice}) {
        TCore_Parameter::TInterface on;
        on.Activated = true;
        on.ListenerAddress = "127.0.0.1";
        on.ListenerPort = 0;
        on.MaxConnections = kind == TCore_Parameter::kPublisher ? kPublishers : 1;
        parameter->SetInterface(kind, on);
    }
    core.SetParameter(std::move(parameter));
    core.SetSecurityManager(std::make_unique<TCore_SecurityManager>());
    auto language = std::make_unique<TCore_Language>();
    language->LoadBuiltIn(2);
    core.SetLanguage(std::move(language));
    core.SetSystemMessage(std::make_unique<TCore_SystemMessage>());
    TBenchQualyHeat heat;
    // 50 drivers numbered 1 to 50, with transponders 100000 to 100049, which the passings below
    // cycle through.
    heat.Prepare(*core.RaceManager(), kDrivers, 3, 1, 100000);

    TData_Interface& blackboard = *core.DataInterface();
    blackboard.StartInterfaces();
    // The peers need the real listening ports, which exist only once both servers listen.
    while (!blackboard.Publisher()->IsListening() || !blackboard.Voice()->IsListening())
        QThread::msleep(5);
    std::vector<std::unique_ptr<TBenchPeer>> publishers;
    for (int i = 0; i < kPublishers; ++i)
        publishers.push_back(std::make_unique<TBenchPeer>(blackboard.Publisher()->ListeningPort(), 50));
    TBenchPeer voice(blackboard.Voice()->ListeningPort(), 100);
    const auto loginDeadline = TSteady::now() + std::chrono::seconds(10);
    auto allIn = [&] {
        return voice.LoggedIn() &&
               std::all_of(publishers.begin(), publishers.end(), [](const auto& p) { return p->LoggedIn(); });
    };
    // Events keep being processed on this thread while waiting, for up to 10 s, until all eleven
    // peers are logged in.
    while (!allIn() && TSteady::now() < loginDeadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!allIn()) {
        state.SkipWithError("peers not logged in");
        return;
    }

    // The race time is set and the state set to prepared before StartRace, so the passings below
    // count into a running heat.
    core.RaceManager()->SetRaceTime(3000);
    core.RaceManager()->SetHeatState(TCore_RaceManager::kPrepared);
    core.RaceManager()->StartRace();

    struct TCounted {
        quint32 Car;
        quint32 Lap;
        TSteady::time_point At;
    };
    std::vector<TCounted> counted;
    const QStringList serverThreads = {"Publishers", "Voices", "Boards", "Signals"};
    double cpuBefore = 0;
    for (auto _ : state) {
        // Read at the start of the heat. With Iterations(1) there is exactly one heat.
        cpuBefore = ThreadCpuSeconds(serverThreads);
        const auto start = TSteady::now();
        // The current lap sequence, so LapsSince below returns only laps counted from now on.
        quint64 sequence = blackboard.LapSequence();
        const int passings = kHeatSeconds * kPassingsPerSecond;
        // Passings come at random gaps around their mean (5 to 95 ms), not in step with the
        // servers' own periods, so the delays spread as they do on a track. A fixed seed keeps
        // runs comparable.
        std::mt19937 random(20260307);
        // Uniform from 5,000 to 95,000 µs (100*50000/1000 and 1900*50000/1000), which gives a mean
        // of 50,000 µs.
        std::uniform_int_distribution<int> gapUs(100 * kMeanGapUs / 1000, 1900 * kMeanGapUs / 1000);
        auto due = start;
        for (int i = 0; i < passings; ++i) {
            due += std::chrono::microseconds(gapUs(random));
            // Alternates event processing with 0.5 ms sleeps, so the loop does not spin but still
            // keeps the main thread's events flowing until the passing is due.
            while (TSteady::now() < due) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            auto lap = std::make_unique<TKVX_Lap>();
            // i % 50 cycles through the drivers in turn; i=51, for example, gives 100001.
            lap->TxNr = QString::number(100000 + i % kDrivers);
            // LTime is the milliseconds since the start plus 1000.
            lap->LTime = quint32(Ms(TSteady::now() - start) + 1000);
            lap->AMBID_Source = 2;
            core.RaceManager()->ProcessPassing(std::move(lap));
            // Taken right after ProcessPassing returns. This is the counted moment that both delay
            // measures start from.
            const auto at = TSteady::now();
            for (const auto& l : blackboard.LapsSince(sequence)) {
                counted.push_back({l.CarNumber, l.LapNumber, at});
                // Moves the sequence to the last lap returned, so the next call yields only new
                // laps.
                sequence = l.Sequence;
            }
        }
        // Let the last grid refresh and passes go out.
        const auto tail = TSteady::now() + std::chrono::milliseconds(1500);
        while (TSteady::now() < tail)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Covers the whole heat plus the 1.5 s tail, but is divided by 60 s below. For example, 1.2 s
    // of CPU gives 2%.
    const double cpu = ThreadCpuSeconds(serverThreads) - cpuBefore;

    std::vector<double> voiceDelays;
    std::map<std::pair<quint32, quint32>, TSteady::time_point> countedAt;
    for (const auto& c : counted)
        countedAt[{c.Car, c.Lap}] = c.At;
    int voiceMissing = 0;
    std::map<std::pair<quint32, quint32>, int> seen;
    for (const auto& text : voice.Texts("LAPDATA")) {
        const std::pair<quint32, quint32> key{text.Pairs.at("CarNumber").toUInt(), text.Pairs.at("LapNumber").toUInt()};
        // Counts the LAPDATA frames per car and lap. voiceMissing then counts every counted lap
        // that arrived zero times or more than once.
        ++seen[key];
        if (countedAt.count(key))
            voiceDelays.push_back(Ms(text.At - countedAt[key]));
    }
    for (const auto& c : counted)
        voiceMissing += seen[{c.Car, c.Lap}] != 1;

    std::vector<double> gridDelays;
    int gridMissing = 0;
    for (const auto& peer : publishers) {
        const auto grids = peer->Texts("GRID_UPDATE");
        // For each publisher and counted lap, the first grid that arrived no earlier than the lap
        // and has a row C<r> for the car with G<r> at least the lap number gives the delay. One
        // lap thus yields up to ten delays, and gridMissing counts per peer and lap.
        for (const auto& c : counted) {
            bool found = false;
            for (const auto& grid : grids) {
                if (grid.At < c.At)
                    continue;
                const int rows = grid.Pairs.count("RecordCount") ? grid.Pairs.at("RecordCount").toInt() : 0;
                for (int r = 1; r <= rows && !found; ++r) {
                    const QString n = QString::number(r);
                    if (grid.Pairs.at("C" + n).toUInt() == c.Car && grid.Pairs.at("G" + n).toUInt() >= c.Lap) {
                        gridDelays.push_back(Ms(grid.At - c.At));
                        found = true;
                    }
                }
                if (found)
                    break;
            }
            gridMissing += !found;
        }
    }
    state.counters["laps_counted"] = double(counted.size());
    state.counters["voice_lapdata_p50_ms"] = Percentile(voiceDelays, 0.50);
    state.counters["voice_lapdata_p99_ms"] = Percentile(voiceDelays, 0.99);
    // p=1.0 selects the last sorted value, the maximum.
    state.counters["voice_lapdata_max_ms"] = Percentile(voiceDelays, 1.0);
    state.counters["voice_not_exactly_once"] = voiceMissing;
    state.counters["publisher_grid_p50_ms"] = Percentile(gridDelays, 0.50);
    state.counters["publisher_grid_p99_ms"] = Percentile(gridDelays, 0.99);
    state.counters["publisher_grid_missing"] = gridMissing;
    state.counters["server_cpu_pct_of_core"] = 100.0 * cpu / kHeatSeconds;

    // The publishers are destroyed first, so their threads stop and their sockets close before the
    // servers stop. The sections are cleared before heat goes out of scope, as TBenchQualyHeat
    // requires.
    publishers.clear();
    blackboard.StopInterfaces();
    core.RaceManager()->SectionManager()->Clear();
    TProgramFolder::SetPath(previous);
}
// One iteration: a single 60 s heat, reported in seconds of real time.
BENCHMARK(BM_PeersDuringAFiftyDriverHeat)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
