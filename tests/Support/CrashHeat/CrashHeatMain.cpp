// A qualifying heat in a child process for the crash test: works in the program folder it is
// given, starts a heat of twelve drivers and counts passings until it is killed, printing one line
// "LAP <transponder> <lap> <group>" for every lap the race engine reports as counted (stored).
//   crash_heat <program folder> <seed> [<passings>]
// With a passing count it ends by itself after that many passings and prints "DONE".

#include "Core_RaceResults.h"
#include "KVX_Group.h"
#include "RaceFixture.h"

#include <QCoreApplication>
#include <cstdio>
#include <random>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_heat <program folder> <seed> [<passings>]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const unsigned seed = unsigned(std::atoi(argv[2]));
    const long long limit = argc > 3 ? std::atoll(argv[3]) : -1;

    QStringList transponders;
    for (int i = 0; i < 12; ++i)
        transponders << QString::number(7001 + i);
    TRaceFixture heat(transponders, 1, folder);
    if (!heat.Db().Connected()) {
        std::fprintf(stderr, "no database\n");
        return 3;
    }
    heat.Prepare(24 * 3600);
    heat.Start();
    std::printf("READY %u\n", heat.Group()->Key);
    std::fflush(stdout);

    std::mt19937 random(seed);
    qint64 at = 0;
    for (long long n = 0; limit < 0 || n < limit; ++n) {
        const QString tx = transponders[int(random() % transponders.size())];
        at += 200 + qint64(random() % 600);
        TCore_RaceResults* results = heat.Results(tx);
        const int before = results ? results->ValidLapCount() : 0;
        heat.PassAt(tx, at);
        const int after = results ? results->ValidLapCount() : 0;
        if (after > before) {
            std::printf("LAP %s %d %u\n", qPrintable(tx), after, heat.Group()->Key);
            std::fflush(stdout);
        }
    }
    std::printf("DONE\n");
    std::fflush(stdout);
    return 0;
}
