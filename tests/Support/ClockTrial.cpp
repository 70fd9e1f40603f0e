#include "ClockTrial.h"

#include "Base_Decoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "ScriptedClockDecoder.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

namespace {

constexpr qint64 kStart = 100000;           // steady time the device is first heard
constexpr qint64 kZero = kStart + 20000;    // the heat's start
constexpr qint64 kFirstClock = 700000;      // the device's clock at kStart
constexpr qint64 kAround = 50;              // passings this close to the zero may go either way

// One clock of the device: from steady time From it reads Value and runs Rate per mille.
struct TSegment {
    qint64 From = 0;
    qint64 Value = 0;
    qint64 PerMille = 1000;
};

struct TUnit {
    enum TKind { kPassing, kHeartbeat, kAnswer, kTimeAnswer, kBad };
    TKind Kind = kPassing;
    qint64 Produced = 0; // steady time the device sent it
    qint64 Moment = 0;   // passings: when the car passed
    qint64 Device = 0;   // the device time it carries
    int Car = -1;
    int Segment = 0;
    bool Refused = false;   // kAnswer: the device refused the reset
    bool Overtakes = false; // a passing reported before an earlier one
    qint64 Arrival = 0;
};

struct TSent {
    int Car = 0;
    qint64 Moment = 0;
    qint64 Device = 0;
    int Segment = 0;
    bool Bad = false;
};

class TWorld {
public:
    explicit TWorld(const TTrialScenario& s) : S(s) {}

    // Steady intervals [from, to) in which the device is off (no power: sends nothing, sees no car).
    std::vector<std::pair<qint64, qint64>> Off;
    // The port is closed in [from, to): what the device sends then is lost, except from Keep on,
    // which comes when it opens.
    struct TClosed {
        qint64 From = 0;
        qint64 To = 0;
        qint64 Keep = 0;
    };
    std::vector<TClosed> Closed;
    std::vector<std::pair<qint64, qint64>> Held;
    std::vector<std::pair<qint64, qint64>> Stalls;
    std::vector<TSegment> Segments;
    qint64 ResetSent = 0;
    bool ResetReached = false;

    bool IsOff(qint64 m) const {
        return std::any_of(Off.begin(), Off.end(), [m](const auto& o) { return m >= o.first && m < o.second; });
    }
    int SegmentAt(qint64 m) const {
        int k = 0;
        for (size_t i = 0; i < Segments.size(); ++i)
            if (Segments[i].From <= m)
                k = int(i);
        return k;
    }
    qint64 DeviceTime(qint64 m) const {
        const TSegment& seg = Segments[size_t(SegmentAt(m))];
        return seg.Value + (m - seg.From) * seg.PerMille / 1000;
    }
    // When the program reads a unit the device sent at produced, or nothing (lost).
    std::optional<qint64> OnLine(qint64 produced) const {
        qint64 at = produced + S.SerialMs;
        for (const TClosed& c : Closed) {
            if (produced >= c.From && produced < c.To) {
                if (produced < c.Keep)
                    return std::nullopt;
                at = std::max(at, c.To + S.SerialMs);
            }
        }
        for (const auto& [from, to] : Held)
            if (produced >= from && produced < to)
                at = std::max(at, to + S.SerialMs);
        return at;
    }
    qint64 Awake(qint64 at) const {
        for (const auto& [from, to] : Stalls)
            if (at >= from && at < to)
                return to;
        return at;
    }

    const TTrialScenario& S;
};

QString FaultName(TTrialFault::TKind kind) {
    switch (kind) {
    case TTrialFault::kPowerCut:
        return QStringLiteral("power cut");
    case TTrialFault::kUnplug:
        return QStringLiteral("unplug");
    case TTrialFault::kHeldLine:
        return QStringLiteral("held line");
    case TTrialFault::kStall:
        return QStringLiteral("program stall");
    case TTrialFault::kOutOfOrder:
        return QStringLiteral("out of order");
    case TTrialFault::kBadFrame:
        return QStringLiteral("bad frame");
    }
    return QString();
}

} // namespace

QString TTrialScenario::Describe() const {
    QStringList lines;
    lines << QStringLiteral("seed %1: %2 cars, heat %3 ms, %4, heartbeat %5 ms, heard before %6, drift %7/1000, "
                            "serial %8 ms, jitter %9 ms")
                 .arg(Seed)
                 .arg(Cars)
                 .arg(HeatMs)
                 .arg(!Resets ? QStringLiteral("kept clock with time answers")
                              : QStringLiteral("reset %1 %2 ms after the start, %3, answer after %4 ms")
                                    .arg(Reset == kTaken     ? QStringLiteral("taken")
                                         : Reset == kRefused ? QStringLiteral("refused")
                                                             : QStringLiteral("ignored"))
                                    .arg(ResetAfterMs)
                                    .arg(Confirms ? QStringLiteral("answered") : QStringLiteral("not answered"))
                                    .arg(AnswerAfterMs))
                 .arg(HeartbeatMs)
                 .arg(HeardBefore ? 1 : 0)
                 .arg(DriftPerMille)
                 .arg(SerialMs)
                 .arg(JitterMs);
    QStringList cars;
    for (int c = 0; c < Cars; ++c)
        cars << QStringLiteral("%1+%2").arg(FirstMs[size_t(c)]).arg(LapMs[size_t(c)]);
    lines << QStringLiteral("  cars (first+lap ms): ") + cars.join(QLatin1Char(' '));
    for (const TTrialFault& f : Faults)
        lines << QStringLiteral("  %1 at %2 ms for %3 ms, clock after %4, extra %5")
                     .arg(FaultName(f.Kind))
                     .arg(f.At)
                     .arg(f.Length)
                     .arg(f.FromOld ? QStringLiteral("old%1%2").arg(f.ClockAfter < 0 ? "" : "+").arg(f.ClockAfter)
                                    : QString::number(f.ClockAfter))
                     .arg(f.Extra);
    return lines.join(QLatin1Char('\n'));
}

TTrialScenario TClockTrial::Draw(std::uint64_t seed, bool clockBack) {
    std::mt19937_64 rnd(seed);
    const auto uniform = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rnd); };
    const auto chance = [&](int percent) { return uniform(0, 99) < percent; };
    TTrialScenario s;
    s.Seed = seed;
    s.Resets = chance(75);
    s.Confirms = s.Resets && chance(50);
    const qint64 reset = uniform(0, 99);
    s.Reset = reset < 80 ? TTrialScenario::kTaken : (reset < 90 && s.Confirms) ? TTrialScenario::kRefused
                                                                               : TTrialScenario::kIgnored;
    const qint64 late = uniform(0, 99);
    s.ResetAfterMs = late < 70 ? uniform(0, 50) : late < 90 ? uniform(50, 500) : uniform(500, 5000);
    s.AnswerAfterMs = chance(80) ? uniform(20, 100) : uniform(100, 4000);
    s.HeartbeatMs = chance(40) ? 0 : uniform(300, 3000);
    s.HeardBefore = chance(85);
    s.DriftPerMille = chance(70) ? 0 : uniform(-10, 10);
    s.HeatMs = uniform(60000, 120000);
    s.Cars = int(uniform(1, 12));
    for (int c = 0; c < s.Cars; ++c) {
        s.LapMs.push_back(uniform(3000, 25000));
        s.FirstMs.push_back(uniform(300, s.LapMs.back()));
    }
    s.SerialMs = uniform(2, 15);
    const qint64 jitter = uniform(0, 99);
    s.JitterMs = jitter < 60 ? uniform(0, 30) : jitter < 90 ? uniform(30, 80) : uniform(80, 150);
    const qint64 count = uniform(0, 99);
    const int faults = count < 25 ? 0 : count < 65 ? 1 : count < 90 ? 2 : 3;
    for (int k = 0; k < faults; ++k) {
        TTrialFault f;
        f.Kind = TTrialFault::TKind(uniform(0, 5));
        f.At = chance(50) ? uniform(-5000, 10000) : uniform(-10000, s.HeatMs - 10000);
        switch (f.Kind) {
        case TTrialFault::kPowerCut:
            f.Length = uniform(500, 60000);
            f.ClockAfter = chance(85) ? 0 : uniform(0, f.Length);
            break;
        case TTrialFault::kUnplug: {
            f.Length = uniform(500, 60000);
            f.ClockAfter = chance(80) ? 0 : chance(50) ? uniform(0, f.Length) : -1;
            const qint64 readable = uniform(0, 99);
            f.Extra = readable < 40 ? 0 : readable < 70 ? uniform(100, 3000) : uniform(3000, 12000);
            break;
        }
        case TTrialFault::kHeldLine:
            f.Length = uniform(1000, 30000);
            break;
        case TTrialFault::kStall:
            f.Length = uniform(1000, 60000);
            break;
        case TTrialFault::kOutOfOrder:
            f.Length = uniform(200, 5000);
            f.Extra = uniform(1, 5);
            break;
        case TTrialFault::kBadFrame:
            f.Length = 0;
            f.Extra = chance(50) ? 1 : -1; // far ahead or far behind
            break;
        }
        s.Faults.push_back(f);
    }
    // A clock back near where the one before would read now (a device that keeps its time through
    // a power cut, roughly).
    for (TTrialFault& f : s.Faults) {
        if (clockBack && (f.Kind == TTrialFault::kPowerCut || f.Kind == TTrialFault::kUnplug) && chance(15)) {
            f.FromOld = true;
            f.ClockAfter = chance(20) ? uniform(-150, 150) : uniform(-4000, 4000);
        }
    }
    // Drawn after the rest, so that the scenarios above stay as they were: now and then a clock
    // comes back from a power cut at an arbitrary value, far above the outage.
    for (TTrialFault& f : s.Faults)
        if (f.Kind == TTrialFault::kPowerCut && !f.FromOld && chance(20))
            f.ClockAfter = uniform(f.Length + 60000, 5000000);
    return s;
}

TTrialOutcome TClockTrial::Run(const TTrialScenario& s) {
    TTrialOutcome out;
    TFakeClock clock;
    TClockScope scope(clock);
    TFakeDecoderHost host;
    TDecoder config;
    TScriptedClockDecoder d(host, s.Resets);
    d.Config = &config;
    std::mt19937_64 rnd(s.Seed * 7919 + 17);
    const auto uniform = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rnd); };

    TWorld w(s);
    const qint64 perMille = 1000 + s.DriftPerMille;
    const qint64 end = kZero + s.HeatMs;
    w.Segments.push_back({kStart - 3600000, kFirstClock - 3600000 * perMille / 1000, perMille});
    if (!s.HeardBefore)
        w.Off.emplace_back(kStart - 3600000, kZero + uniform(300, 5000));
    // Power-ons: the device's clock starts again (or goes on); sorted by time.
    struct TRestart {
        qint64 At = 0;
        qint64 Value = 0;
        bool FromOld = false; // Value is added to what the clock before reads then
        bool operator<(const TRestart& o) const { return std::tie(At, Value) < std::tie(o.At, o.Value); }
    };
    std::vector<TRestart> powerOns;
    if (!s.HeardBefore)
        powerOns.push_back({w.Off.back().second, 0});
    for (const TTrialFault& f : s.Faults) {
        const qint64 at = kZero + f.At;
        switch (f.Kind) {
        case TTrialFault::kPowerCut:
            w.Off.emplace_back(at, at + f.Length);
            powerOns.push_back({at + f.Length, f.ClockAfter < 0 && !f.FromOld ? 0 : f.ClockAfter, f.FromOld});
            break;
        case TTrialFault::kUnplug:
            if (f.ClockAfter >= 0 || f.FromOld) {
                // Powered by its cable: off until the plug, its port readable Extra later.
                w.Off.emplace_back(at, at + f.Length);
                powerOns.push_back({at + f.Length, f.ClockAfter, f.FromOld});
                w.Closed.push_back({at, at + f.Length + f.Extra, at + f.Length});
            } else {
                w.Closed.push_back({at, at + f.Length, at + f.Length});
            }
            break;
        case TTrialFault::kHeldLine:
            w.Held.emplace_back(at, at + f.Length);
            break;
        case TTrialFault::kStall:
            w.Stalls.emplace_back(at, at + f.Length);
            break;
        default:
            break;
        }
    }
    // The program's moments: the heat start reaches the decoder, the reset goes out (each after a
    // stall it fell in), the heat ends.
    // The heat starts when the program runs: its zero is where the start ran.
    const qint64 zero = w.Awake(kZero);
    // The decoder is told the zero as it is taken.
    const qint64 startCall = zero;
    w.ResetSent = std::max(startCall, w.Awake(kZero + s.ResetAfterMs));
    // The heat is finished once its last passings came in.
    qint64 heatEnd = w.Awake(end);
    // The reset takes where it reaches a powered device.
    std::vector<TRestart> restarts = powerOns;
    const qint64 resetTakes = w.ResetSent + s.SerialMs + uniform(0, 10);
    const bool portOpenAtReset = std::none_of(w.Closed.begin(), w.Closed.end(), [&](const auto& c) {
        return w.ResetSent >= c.From && w.ResetSent < c.To;
    });
    w.ResetReached = s.Resets && !w.IsOff(resetTakes) && portOpenAtReset;
    if (w.ResetReached && s.Reset == TTrialScenario::kTaken)
        restarts.push_back({resetTakes, 0});
    std::sort(restarts.begin(), restarts.end());
    for (const TRestart& r : restarts)
        w.Segments.push_back({r.At, r.FromOld ? std::max<qint64>(0, w.DeviceTime(r.At) + r.Value) : r.Value, perMille});

    // What the device sends.
    std::vector<TUnit> units;
    for (int c = 0; c < s.Cars; ++c) {
        const qint64 lap = s.LapMs[size_t(c)];
        qint64 m = kZero + s.FirstMs[size_t(c)];
        while (m - lap > kStart)
            m -= lap;
        for (; m < end; m += lap + (lap / 20) * (uniform(0, 2) - 1)) {
            if (w.IsOff(m))
                continue;
            TUnit u;
            u.Kind = TUnit::kPassing;
            u.Moment = m;
            u.Produced = m + uniform(5, 30);
            u.Device = w.DeviceTime(m);
            u.Segment = w.SegmentAt(m);
            u.Car = c;
            units.push_back(u);
        }
    }
    std::sort(units.begin(), units.end(), [](const TUnit& a, const TUnit& b) { return a.Moment < b.Moment; });
    for (const TTrialFault& f : s.Faults) {
        if (f.Kind == TTrialFault::kOutOfOrder) {
            // A passing reported after another car's later one, up to Length after its moment.
            int left = int(f.Extra);
            for (size_t k = 0; k + 1 < units.size() && left > 0; ++k) {
                TUnit& u = units[k];
                TUnit& next = units[k + 1];
                // Bad frames of faults drawn before lie behind the passings, out of their order.
                if (u.Kind != TUnit::kPassing || next.Kind != TUnit::kPassing)
                    continue;
                if (u.Moment < kZero + f.At || u.Overtakes || u.Produced > u.Moment + 100 ||
                    next.Produced > next.Moment + 100)
                    continue;
                if (next.Car == u.Car || next.Moment - u.Moment > f.Length - 100)
                    continue;
                u.Produced = std::max(next.Produced + 1, u.Moment + uniform(next.Moment - u.Moment + 50, f.Length));
                next.Overtakes = true;
                --left;
            }
        } else if (f.Kind == TTrialFault::kBadFrame && !w.IsOff(kZero + f.At)) {
            TUnit u;
            u.Kind = TUnit::kBad;
            u.Moment = u.Produced = kZero + f.At;
            const qint64 real = w.DeviceTime(u.Moment);
            u.Device = f.Extra > 0 ? real + 3600000 : real >= 600000 ? real - 600000 : real + 5 * 3600000;
            units.push_back(u);
        }
    }
    if (s.HeartbeatMs > 0) {
        for (qint64 m = kStart - 5000; m < end + 5000; m += s.HeartbeatMs) {
            if (w.IsOff(m))
                continue;
            TUnit u;
            u.Kind = TUnit::kHeartbeat;
            u.Produced = u.Moment = m;
            units.push_back(u);
        }
    }
    if (w.ResetReached && s.Resets && s.Confirms && s.Reset != TTrialScenario::kIgnored) {
        TUnit u;
        u.Kind = TUnit::kAnswer;
        u.Produced = u.Moment = resetTakes + s.AnswerAfterMs;
        u.Refused = s.Reset == TTrialScenario::kRefused;
        if (!w.IsOff(u.Produced))
            units.push_back(u);
    }
    if (!s.Resets && !w.IsOff(w.ResetSent + s.SerialMs)) {
        // The time request of the heat start, answered with the device's time.
        TUnit u;
        u.Kind = TUnit::kTimeAnswer;
        u.Produced = u.Moment = w.ResetSent + s.SerialMs + s.AnswerAfterMs;
        u.Device = w.DeviceTime(u.Produced);
        if (!w.IsOff(u.Produced))
            units.push_back(u);
    }
    // Over the line, in the order sent, each read at once or as the program runs again.
    std::stable_sort(units.begin(), units.end(),
                     [](const TUnit& a, const TUnit& b) { return a.Produced < b.Produced; });
    std::vector<TUnit> read;
    qint64 lastArrival = 0;
    qint64 lastRead = 0;
    for (TUnit u : units) {
        const std::optional<qint64> arrival = w.OnLine(u.Produced);
        if (!arrival)
            continue;
        lastArrival = std::max(lastArrival, *arrival);
        // Most reads come at once; some wait for their thread, a few long.
        const qint64 wait = uniform(0, 99);
        const qint64 delay = wait < 80 ? uniform(0, std::min<qint64>(20, s.JitterMs))
                             : wait < 98 ? uniform(0, s.JitterMs)
                                         : uniform(0, s.JitterMs * 2);
        lastRead = std::max(lastRead, w.Awake(lastArrival + delay));
        u.Arrival = lastRead;
        read.push_back(u);
    }

    for (const TUnit& u : read)
        if (u.Moment < end)
            heatEnd = std::max(heatEnd, u.Arrival + 1000);
    // The program's events among them.
    enum TEvent { eUnit, eStart, eReset, eEnd };
    std::vector<std::pair<qint64, std::pair<int, size_t>>> events;
    for (size_t i = 0; i < read.size(); ++i)
        events.push_back({read[i].Arrival, {eUnit, i}});
    events.push_back({startCall, {eStart, 0}});
    if (s.Resets)
        events.push_back({w.ResetSent, {eReset, 0}});
    events.push_back({heatEnd, {eEnd, 0}});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.first > b.second.first;
    });

    // The heat state each passing reached the race logic in: it counts only in a running heat.
    std::vector<quint8> states;
    host.OnPassing = [&](const TDecoderPassing&) { states.push_back(host.State); };
    clock.Advance(kStart - 10000);
    host.State = 5;
    std::vector<TSent> sent;
    for (const auto& [at, event] : events) {
        clock.Advance(std::max<qint64>(0, at - clock.SteadyMs()));
        switch (event.first) {
        case eStart:
            host.State = 0;
            d.MarkHeatStart(zero);
            break;
        case eReset:
            d.BeginClockReset();
            break;
        case eEnd:
            d.DecideWaitingTimes();
            host.State = 4;
            break;
        default: {
            const TUnit& u = read[event.second];
            switch (u.Kind) {
            case TUnit::kHeartbeat:
                d.MarkHeard(u.Arrival);
                break;
            case TUnit::kAnswer:
                d.MarkHeard(u.Arrival);
                if (u.Refused)
                    d.KeepClockAtReset();
                else
                    d.DropTimeBase();
                break;
            case TUnit::kTimeAnswer:
                d.NoteDeviceTime(u.Device, u.Arrival);
                break;
            case TUnit::kPassing:
            case TUnit::kBad: {
                TDecoderPassing p;
                p.Source = 2;
                p.TxNr = QString::number(u.Kind == TUnit::kBad ? 999 : 100 + u.Car);
                p.SeqNr = quint32(sent.size() + 1);
                p.Time = d.RelativeTime(u.Device, u.Arrival);
                d.Deliver(p);
                sent.push_back({u.Car, u.Moment, u.Device, u.Segment, u.Kind == TUnit::kBad});
                break;
            }
            }
        }
        }
    }

    // The rows stored, each with the time it was counted with at last.
    const std::vector<TDecoderPassing> passings = host.Passings();
    const TCountedRows folded = FoldCountedRows(passings, states);
    const std::vector<TDecoderPassing>& rows = folded.Rows;
    const std::vector<std::optional<qint64>>& counted = folded.Counted;
    const std::set<size_t>& guessed = folded.Guessed;
    out.Failures << folded.Failures;
    out.Sent = int(sent.size());
    out.Forced = int(guessed.size());
    if (rows.size() != sent.size())
        out.Failures << QStringLiteral("%1 passings sent, %2 rows").arg(sent.size()).arg(rows.size());
    // The changes of the device's clock between the heat's start and each moment.
    const auto changes = [&](qint64 from, qint64 to) {
        return int(std::count_if(w.Segments.begin(), w.Segments.end(),
                                 [&](const TSegment& seg) { return seg.From > from && seg.From <= to; }));
    };
    const double drift = std::abs(double(s.DriftPerMille)) / 1000.0;
    const double slowest = double(s.SerialMs + 30 + 2 * s.JitterMs);
    // How long no time of the device came before the zero: a drifting clock's offset at the zero is
    // known no better.
    qint64 quietBeforeZero = zero - kStart;
    for (const TUnit& u : read)
        if (u.Arrival <= zero && (u.Kind == TUnit::kPassing || u.Kind == TUnit::kTimeAnswer))
            quietBeforeZero = std::min(quietBeforeZero, zero - u.Arrival);
    std::map<int, size_t> last; // car: its last counted passing
    const size_t n = std::min(rows.size(), sent.size());
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sent[a].Moment < sent[b].Moment; });
    for (const size_t i : order) {
        const TSent& p = sent[i];
        const QString what =
            QStringLiteral("car %1 passing at %2 ms (device %3)").arg(p.Car).arg(p.Moment - kZero).arg(p.Device);
        if (p.Bad) {
            if (counted[i])
                out.Failures
                    << QStringLiteral("bad frame at %1 ms counted as %2").arg(p.Moment - kZero).arg(*counted[i]);
            continue;
        }
        if (p.Moment < zero - kAround) {
            if (counted[i])
                out.Failures << what + QStringLiteral(" before the start counted as %1").arg(*counted[i]);
            continue;
        }
        if (p.Moment < zero + kAround)
            continue;
        if (!counted[i]) {
            out.Failures << what + QStringLiteral(" not counted");
            continue;
        }
        ++out.Counted;
        if (guessed.count(i)) {
            // Nothing the device sent told its clock: its time is the likeliest, not known.
            last.erase(p.Car);
            continue;
        }
        const qint64 heat = p.Moment - zero;
        // The zero on a drifting clock is read from its times of the last seconds before it.
        // The zero on the device's clock is read from times that each came a little late.
        // A clock's offset is read from times that each came a little late: at worst as late as
        // a read can be.
        const int changed = changes(zero - 1, p.Moment);
        if (changed == 0) {
            // On the clock the device ran at the start: the heat time on its clock or on the PC's.
            const qint64 onDevice = p.Device - w.DeviceTime(zero);
            const double slack = 40 + slowest;
            if (double(*counted[i]) < double(std::min(heat, onDevice)) - slack ||
                double(*counted[i]) > double(std::max(heat, onDevice)) + slack)
                out.Failures << what + QStringLiteral(" counted at %1, %2 off (%3 on the device's clock)")
                                           .arg(*counted[i])
                                           .arg(*counted[i] - heat)
                                           .arg(onDevice);
        } else {
            const double tolerance = 40 + slowest + std::max(100.0, slowest) * changed +
                                     drift * double(heat + 20000 + quietBeforeZero);
            if (std::abs(double(*counted[i] - heat)) > tolerance)
                out.Failures << what + QStringLiteral(" counted at %1, %2 off").arg(*counted[i]).arg(*counted[i] - heat);
        }
        const auto before = last.find(p.Car);
        if (before != last.end()) {
            const TSent& b = sent[before->second];
            const qint64 lap = *counted[i] - *counted[before->second];
            if (b.Segment == p.Segment) {
                if (std::abs(lap - (p.Device - b.Device)) > 1)
                    out.Failures << what + QStringLiteral(" lap %1 where the device's clock says %2")
                                               .arg(lap)
                                               .arg(p.Device - b.Device);
            } else {
                // Through the PC's clock, from the device's own view of the heat's time before.
                const double across =
                    std::max(100.0, slowest) + drift * double(p.Moment - std::min(b.Moment, zero));
                if (std::abs(double(lap - (p.Moment - b.Moment))) > across)
                    out.Failures << what + QStringLiteral(" lap across a clock change %1 where %2 passed")
                                               .arg(lap)
                                               .arg(p.Moment - b.Moment);
            }
        }
        last[p.Car] = i;
    }
    out.Passed = out.Failures.isEmpty();
    if (!out.Passed) {
        for (const TUnit& u : read)
            out.Trace << QStringLiteral("%1 read %2: %3 car %4 moment %5 device %6 segment %7 produced %8")
                             .arg(u.Arrival - kZero)
                             .arg(u.Kind == TUnit::kPassing     ? QStringLiteral("passing")
                                  : u.Kind == TUnit::kHeartbeat ? QStringLiteral("heartbeat")
                                  : u.Kind == TUnit::kAnswer    ? QStringLiteral("answer")
                                  : u.Kind == TUnit::kTimeAnswer ? QStringLiteral("time answer")
                                                                  : QStringLiteral("bad frame"))
                             .arg(u.Kind == TUnit::kAnswer && u.Refused ? QStringLiteral("(refused)") : QString())
                             .arg(u.Car)
                             .arg(u.Moment - kZero)
                             .arg(u.Device)
                             .arg(u.Segment)
                             .arg(u.Produced - kZero);
        out.Trace << QStringLiteral("start told at %1, reset sent at %2 (reached %3), heat end at %4")
                         .arg(startCall - kZero)
                         .arg(w.ResetSent - kZero)
                         .arg(w.ResetReached ? 1 : 0)
                         .arg(heatEnd - kZero);
        for (const TSegment& seg : w.Segments)
            out.Trace << QStringLiteral("clock from %1 reads %2").arg(seg.From - kZero).arg(seg.Value);
        out.Trace << host.LogLines();
        for (size_t k = 0; k < passings.size(); ++k)
            out.Trace << QStringLiteral("handed over: %1 time %2 stale %3 hold %4 recount %5 state %6")
                             .arg(passings[k].TxNr)
                             .arg(passings[k].Time)
                             .arg(passings[k].Stale)
                             .arg(passings[k].HoldId)
                             .arg(passings[k].Recount)
                             .arg(k < states.size() ? states[k] : 99);
    }
    return out;
}

TTrialScenario TClockTrial::Shrink(const TTrialScenario& scenario) {
    TTrialScenario best = scenario;
    const auto fails = [](const TTrialScenario& s) { return !Run(s).Passed; };
    bool progress = true;
    while (progress) {
        progress = false;
        std::vector<std::function<bool(TTrialScenario&)>> steps;
        for (size_t k = 0; k < best.Faults.size(); ++k)
            steps.push_back([k](TTrialScenario& s) {
                if (k >= s.Faults.size())
                    return false;
                s.Faults.erase(s.Faults.begin() + qsizetype(k));
                return true;
            });
        for (int cars = 1; cars < best.Cars; ++cars)
            steps.push_back([cars](TTrialScenario& s) {
                if (cars >= s.Cars)
                    return false;
                s.Cars = cars;
                s.LapMs.resize(size_t(cars));
                s.FirstMs.resize(size_t(cars));
                return true;
            });
        steps.push_back([](TTrialScenario& s) { return std::exchange(s.JitterMs, 0) != 0; });
        steps.push_back([](TTrialScenario& s) { return std::exchange(s.HeartbeatMs, 0) != 0; });
        steps.push_back([](TTrialScenario& s) { return std::exchange(s.DriftPerMille, 0) != 0; });
        steps.push_back([](TTrialScenario& s) { return !std::exchange(s.HeardBefore, true); });
        for (const auto& step : steps) {
            TTrialScenario candidate = best;
            if (step(candidate) && fails(candidate)) {
                best = candidate;
                progress = true;
                break;
            }
        }
    }
    return best;
}
