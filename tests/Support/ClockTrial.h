#pragma once
// A random trial of a timing device's faults against the decoder's clock judgement: scenarios
// drawn from a seed (cars that pass at real moments, a device clock that restarts, is reset,
// refuses or ignores the reset and drifts, a line that holds data, a port read late, bytes late
// after an opening, a program that stalls, passings reported out of order, slow answers, serial
// and thread delays), played in virtual time against a decoder, and an oracle that knows each
// passing's real moment: every passing one row, counted once at its heat time when it lies in
// the heat, every lap exact on one device clock and within 100 ms across a change of it. A failing
// scenario shrinks to the fewest faults and cars that still fail.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TTrialFault {
    enum TKind {
        kPowerCut,   // the device without power for Length, its port open; its clock starts again
        kUnplug,     // the port lost for Length; the device restarts at the plug (or keeps its clock)
        kHeldLine,   // the line holds what the device sends for Length, then lets it go at once
        kStall,      // the program does not run for Length
        kOutOfOrder, // from At on, Count passings are reported Length ms late, after later ones
        kBadFrame,   // one time far off every clock
    };
    TKind Kind = kPowerCut;
    qint64 At = 0;     // ms from the heat's start (negative: before it)
    qint64 Length = 0; // ms
    // kPowerCut, kUnplug: the device's clock when it starts again, at its power-on; -1 keeps it.
    // FromOld: ClockAfter is added to what the clock before would read then.
    qint64 ClockAfter = 0;
    bool FromOld = false;
    // kUnplug: the port is readable this long after the plug (what came meanwhile comes at once);
    // kOutOfOrder: passings affected.
    qint64 Extra = 0;
};

struct TTrialScenario {
    std::uint64_t Seed = 0;
    // The heat start resets the device's clock (RobiLap, AMB 20, AMBrc); else it keeps it and
    // answers a time request (AMB binary).
    bool Resets = true;
    enum TReset { kTaken, kRefused, kIgnored };
    TReset Reset = kTaken;
    bool Confirms = true; // the device answers the reset (RobiLap); else silent (AMB 20, AMBrc)
    qint64 ResetAfterMs = 5;    // the reset goes out this long after the heat's start
    qint64 AnswerAfterMs = 60;  // the answer comes this long after the reset
    qint64 HeartbeatMs = 0;     // 0: a quiet device (only passings)
    bool HeardBefore = true;    // the device ran and was heard before the heat
    qint64 DriftPerMille = 0;
    qint64 HeatMs = 90000;
    int Cars = 6;
    std::vector<qint64> LapMs;   // per car
    std::vector<qint64> FirstMs; // per car: first passing after the start
    qint64 SerialMs = 10;        // transmission of one unit
    qint64 JitterMs = 40;        // thread delay, uniform 0..Jitter
    std::vector<TTrialFault> Faults;

    // A few lines that replay it.
    QString Describe() const;
};

struct TTrialOutcome {
    bool Passed = true;
    QStringList Failures;
    int Sent = 0;    // passings sent
    int Counted = 0; // passings of the heat counted
    int Forced = 0;  // decided only at the heat's end
    QStringList Trace; // of a failing run: what was read, the decoder's log, what it handed over
};

class TClockTrial {
public:
    // Draws a scenario from the seed; clockBack: a power cut or unplug may bring the clock back
    // near where the one before would read (drawn after the rest, which stays as it was).
    static TTrialScenario Draw(std::uint64_t seed, bool clockBack = false);
    // Plays the scenario against a fresh decoder (fake clock and host) and judges it.
    static TTrialOutcome Run(const TTrialScenario& scenario);
    // The smallest variant of a failing scenario that still fails.
    static TTrialScenario Shrink(const TTrialScenario& scenario);
};
