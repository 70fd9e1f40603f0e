/*
 * Keeps one participant's result of one heat and maps it to a row of table "results". Columns
 * writes every value except the predicted lap time and the best-N average. Each correction kind is
 * one bit in CorrectionFlags, and its letter sits in kLetters at the same bit position.
 * SaveOriginals keeps the values from before a correction.
 */
#include "KVX_Result.h"

#include "KVX_DbValue.h"

namespace {
const char* const kTable = "results";
// Indexed by bit number, so the order must follow the TCorrection values.
const char* const kLetters[TKVX_Result::kCorrectionCount] = {"L", "T", "B", "Bn", "P", "D", "S"};
} // namespace

TKVX_Result::TKVX_Result() { Clear(); }

TKVX_Result::~TKVX_Result() = default;

// Clear and Reset overlap only in the counts: Clear also clears the keys, and Reset also clears
// the times.
void TKVX_Result::Clear() {
    GroupKey = 0;
    PilotId = 0;
    HeatNumber = 0;
    ClearCounts();
}

void TKVX_Result::ClearCounts() {
    Laps = 0;
    Forecast = 0;
    Corrected = false;
    CorrectionFlags = 0;
    JuryText.clear();
    LapsOriginal = 0;
}

void TKVX_Result::Reset() {
    ClearCounts();
    for (TKVX_LapTime* time : {&PredictedLapTime, &TotalTime, &BestLap, &BestNTime, &BestNAverage, &AverageLap,
                               &LastLap, &TotalTimeOriginal, &BestLapOriginal, &BestNTimeOriginal, &PenaltyTime})
        time->Clear();
}

TDbColumns TKVX_Result::Columns() const {
    return {
        UnsignedColumn(kTable, "group_id", GroupKey),
        UnsignedColumn(kTable, "pilot_id", PilotId),
        UnsignedColumn(kTable, "h_nr", HeatNumber),
        UnsignedColumn(kTable, "r_laps", Laps),
        UnsignedColumn(kTable, "r_forecast", Forecast),
        UnsignedColumn(kTable, "r_endtime", TotalTime.Value()),
        UnsignedColumn(kTable, "r_besttime", BestLap.Value()),
        UnsignedColumn(kTable, "r_besttime_n", BestNTime.Value()),
        UnsignedColumn(kTable, "r_mediumtime", AverageLap.Value()),
        UnsignedColumn(kTable, "r_lastlaptime", LastLap.Value()),
        {"r_corrected", Corrected},
        {"r_was_corrected", int(CorrectionFlags)},
        {"r_jury_text", JuryText},
        UnsignedColumn(kTable, "r_laps_ori", LapsOriginal),
        UnsignedColumn(kTable, "r_endtime_ori", TotalTimeOriginal.Value()),
        UnsignedColumn(kTable, "r_besttime_ori", BestLapOriginal.Value()),
        UnsignedColumn(kTable, "r_besttime_n_ori", BestNTimeOriginal.Value()),
        UnsignedColumn(kTable, "r_penaltytime", PenaltyTime.Value()),
    };
}

quint32 TKVX_Result::Insert() { return InsertRow(kTable, Columns()); }

bool TKVX_Result::Update() {
    // Without a key there is no row to rewrite, so this reports success without touching the
    // database.
    if (Key == 0)
        return true;
    return UpdateRow(kTable, Columns(), false);
}

bool TKVX_Result::Delete() { return DeleteRow(kTable); }

bool TKVX_Result::ReadKey() { return ReadKeyByFKey(kTable); }

void TKVX_Result::Assign(const TKVX_Result& other) {
    Key = other.Key;
    GroupKey = other.GroupKey;
    PilotId = other.PilotId;
    HeatNumber = other.HeatNumber;
    Laps = other.Laps;
    Forecast = other.Forecast;
    PredictedLapTime = other.PredictedLapTime;
    TotalTime = other.TotalTime;
    BestLap = other.BestLap;
    BestNTime = other.BestNTime;
    BestNAverage = other.BestNAverage;
    AverageLap = other.AverageLap;
    LastLap = other.LastLap;
    Corrected = other.Corrected;
    CorrectionFlags = other.CorrectionFlags;
    JuryText = other.JuryText;
    LapsOriginal = other.LapsOriginal;
    TotalTimeOriginal = other.TotalTimeOriginal;
    BestLapOriginal = other.BestLapOriginal;
    BestNTimeOriginal = other.BestNTimeOriginal;
    PenaltyTime = other.PenaltyTime;
}

void TKVX_Result::SetCorrected(int on, int bit) {
    // Bits outside 0 to 6 are ignored, so nothing is shifted past the 8-bit flags.
    if (bit < 0 || bit >= kCorrectionCount)
        return;
    // Example: bit 4 gives mask 0x10. With on 1, the bit and Corrected are set. With on 0, the bit
    // is cleared, but Corrected stays true even when no bit is left.
    const quint8 mask = quint8(1u << bit);
    if (on == 1) {
        Corrected = true;
        CorrectionFlags |= mask;
    } else if (on == 0) {
        CorrectionFlags &= quint8(~mask);
    }
}

bool TKVX_Result::IsCorrected(int bit) const {
    return bit >= 0 && bit < kCorrectionCount && (CorrectionFlags & (1u << bit)) != 0;
}

// Bits are read in ascending order only up to kCorrectionCount, so bit 7 never prints. Flags 0x05
// give "L, B", and flags 0 give an empty string.
QString TKVX_Result::CorrectionLetters(quint8 flags) {
    QStringList letters;
    for (int bit = 0; bit < kCorrectionCount; ++bit)
        if (flags & (1u << bit))
            letters << kLetters[bit];
    return letters.join(", ");
}

// Only laps, total, best lap and best-N are saved; average, last lap and penalty have no original.
void TKVX_Result::SaveOriginals() {
    LapsOriginal = Laps;
    TotalTimeOriginal = TotalTime;
    BestLapOriginal = BestLap;
    BestNTimeOriginal = BestNTime;
}
