#pragma once
// A decoder without a device: a test hands it each passing as the device would have sent it, so
// that its clock judgement can be driven in virtual time. Its reset restarts the device's clock or
// not, as the test says.

#include "Base_Decoder.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <set>
#include <vector>

class TScriptedClockDecoder : public TBase_Decoder {
public:
    TScriptedClockDecoder(TDecoderHost& host, bool resets) : TBase_Decoder(host), FResets(resets) { ResetState(); }
    QString GetDecoderName() const override { return QStringLiteral("Scripted"); }
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
    bool ResetsDeviceClock() const override { return FResets; }
    void Deliver(const TDecoderPassing& p) { HandOverPassing(p); }

private:
    bool FResets;
};

// The rows the host stored from what the decoder handed over, each with the time it was counted
// with at last: a held passing is one row, its count comes later. States: the heat's state as
// each passing was handed over (0 and 4 run the heat).
struct TCountedRows {
    std::vector<TDecoderPassing> Rows;
    std::vector<std::optional<qint64>> Counted;
    std::set<size_t> Guessed; // rows counted by the likeliest reading at the heat's end
    QStringList Failures;     // counts of rows never stored, rows counted twice
};

inline TCountedRows FoldCountedRows(const std::vector<TDecoderPassing>& passings, const std::vector<quint8>& states) {
    TCountedRows out;
    for (size_t k = 0; k < passings.size(); ++k) {
        const TDecoderPassing& p = passings[k];
        const bool inHeat = k < states.size() && (states[k] == 0 || states[k] == 4);
        if (!p.Recount) {
            out.Rows.push_back(p);
            out.Counted.push_back(p.Stale || !inHeat ? std::nullopt : std::optional<qint64>(p.Time));
            continue;
        }
        if (!inHeat)
            continue;
        const auto held = std::find_if(out.Rows.begin(), out.Rows.end(),
                                       [&](const TDecoderPassing& row) { return row.HoldId == p.HoldId; });
        if (held == out.Rows.end()) {
            out.Failures << QStringLiteral("a count of a passing never stored (hold %1)").arg(p.HoldId);
            continue;
        }
        const size_t row = size_t(held - out.Rows.begin());
        if (out.Counted[row])
            out.Failures << QStringLiteral("passing counted twice (hold %1)").arg(p.HoldId);
        out.Counted[row] = p.Time;
        if (p.Likeliest)
            out.Guessed.insert(row);
    }
    return out;
}
