// Runs a fuzz target without libFuzzer: every file of the given corpus folders once, then
// mutations of them (bit flips, inserted, dropped and repeated bytes, splices, cuts) from a fixed
// seed until the time or the run count is used up. ctest uses it as a smoke run; the real fuzzing
// links the same target with libFuzzer (scripts/fuzz.sh).
//   fuzz_X [-seconds=N] [-runs=N] [-seed=N] folder-or-file...

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr qsizetype kMaxInput = 4096;

// The input under test, written to "crash-input" in the working folder when the target aborts.
std::vector<uint8_t> gCurrent;

void SaveCurrentInput(int signal) {
    const int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, gCurrent.data(), gCurrent.size());
        ::close(fd);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Run(const QByteArray& input) {
    // A copy of exactly the input's size, so reads past its end are caught.
    gCurrent.assign(input.begin(), input.end());
    std::vector<uint8_t>& bytes = gCurrent;
    LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

QByteArray Mutate(QByteArray input, const std::vector<QByteArray>& corpus, std::mt19937& random) {
    auto pick = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(random() % quint32(n)); };
    const int steps = 1 + int(random() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (random() % 7) {
        case 0: // flip a bit
            if (!input.isEmpty()) {
                const qsizetype at = pick(input.size());
                input[at] = char(input[at] ^ (1 << (random() % 8)));
            }
            break;
        case 1: // set a byte to a value that matters to parsers
        {
            static const char kValues[] = {0,    1,   0x7F,       char(0x80), char(0xFF), '\r', '\n', '=', '[', ']',
                                           '\\', ';', char(0x8D), char(0x8E), char(0x8F), '%',  13,   11,  4,   35};
            if (!input.isEmpty())
                input[pick(input.size())] = kValues[random() % sizeof kValues];
            break;
        }
        case 2: // insert random bytes
            input.insert(pick(input.size() + 1), QByteArray(1 + pick(8), char(random())));
            break;
        case 3: // drop a range
            if (!input.isEmpty()) {
                const qsizetype at = pick(input.size());
                input.remove(at, 1 + pick(input.size() - at));
            }
            break;
        case 4: // repeat a range
            if (!input.isEmpty()) {
                const qsizetype at = pick(input.size());
                const QByteArray part = input.mid(at, 1 + pick(qMin<qsizetype>(64, input.size() - at)));
                input.insert(pick(input.size() + 1), part);
            }
            break;
        case 5: // splice with another input
            if (!corpus.empty()) {
                const QByteArray& other = corpus[size_t(pick(qsizetype(corpus.size())))];
                input = input.left(pick(input.size() + 1)) + other.mid(pick(other.size() + 1));
            }
            break;
        default: // cut
            input.truncate(pick(input.size() + 1));
            break;
        }
    }
    return input.left(kMaxInput);
}

void AddInputs(const QString& path, std::vector<QByteArray>& corpus) {
    const QFileInfo info(path);
    if (info.isDir()) {
        const QStringList names = QDir(path).entryList(QDir::Files, QDir::Name);
        for (const QString& name : names)
            AddInputs(QDir(path).filePath(name), corpus);
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        corpus.push_back(file.readAll());
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 2;
    long long runs = -1;
    unsigned seed = 1;
    std::vector<QByteArray> corpus;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("-seconds=")))
            seconds = arg.mid(9).toDouble();
        else if (arg.startsWith(QLatin1String("-runs=")))
            runs = arg.mid(6).toLongLong();
        else if (arg.startsWith(QLatin1String("-seed=")))
            seed = arg.mid(6).toUInt();
        else
            AddInputs(arg, corpus);
    }
    if (corpus.empty())
        corpus.push_back(QByteArray());
    std::signal(SIGABRT, SaveCurrentInput);
    std::signal(SIGSEGV, SaveCurrentInput);

    QElapsedTimer timer;
    timer.start();
    long long done = 0;
    for (const QByteArray& input : corpus) {
        Run(input);
        ++done;
    }
    std::mt19937 random(seed);
    while ((runs < 0 || done < runs) && timer.elapsed() < qint64(seconds * 1000)) {
        Run(Mutate(corpus[random() % corpus.size()], corpus, random));
        ++done;
    }
    const double elapsed = qMax<qint64>(1, timer.elapsed()) / 1000.0;
    std::printf("%lld inputs (%zu seeds) in %.1f s, %.0f exec/s\n", done, corpus.size(), elapsed, done / elapsed);
    return 0;
}
