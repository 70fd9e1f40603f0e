/*
 * Holds the rows of the running group for the race grid and turns row updates into as few view
 * signals as it can. SetRows compares each new row with the held one, column by column. It keeps a
 * per-row bitmask of changed columns in FDirty, and FPendingRows counts the rows that have any bit
 * set. FlushChanges turns those bits into dataChanged signals, either at once or when a
 * single-shot timer fires, so that changes are announced at most about once per kFlushMs. A static
 * column table supplies object names, header text ids and default widths, and data, Value and
 * CellText present the same row for the different roles and for the delegate.
 */
#include "GUI_RaceGridModel.h"

#include "Core_TextIds.h"
#include "GUI_BaseForm.h"
#include "Platform_Clock.h"

#include <algorithm>
#include <bit>

namespace {

struct TColumnInfo {
    const char* Name;
    int TextId;
    int Width;
};

// Entries are indexed by the column constants, so their order must match kIndex through
// kPilotNumber. The index column's text id 0 gives it no header text.
const TColumnInfo kColumns[TGUI_RaceGridModel::kColumnCount] = {
    {"cxRaceTableDBColumnIndex", 0, 0},
    {"cxRaceTableDBColumnNumber", TextId::kColumnNumber, 42},
    {"cxRaceTableDBColumnProgress", TextId::kColumnProgress, 80},
    {"cxRaceTableDBColumnVehicleNr", TextId::kColumnCarNumber, 58},
    {"cxRaceTableDBColumnDriver", TextId::kColumnDriverName, 125},
    {"cxRaceTableDBColumnInfo", TextId::kColumnInfo, 22},
    {"cxRaceTableDBColumnTrend", TextId::kColumnTrend, 25},
    {"cxRaceTableDBColumnBestN", TextId::kColumnBestN, 62},
    {"cxRaceTableDBColumnRounds", TextId::kColumnLaps, 53},
    {"cxRaceTableDBColumnRoundTime", TextId::kColumnLapTime, 77},
    {"cxRaceTableDBColumnAbsolutTime", TextId::kColumnTotalTime, 77},
    {"cxRaceTableDBColumnBestTime", TextId::kColumnBestTime, 62},
    {"cxRaceTableDBColumnMediumTime", TextId::kColumnMeanTime, 79},
    {"cxRaceTableDBColumnForecast", TextId::kColumnForecast, 56},
    {"cxRaceTableDBColumnTransponder", TextId::kColumnTransponder, 73},
    {"cxRaceTableDBColumnClub", TextId::kColumnClub, 0},
    {"cxRaceTableDBColumnCountry", TextId::kColumnCountry, 46},
    {"cxRaceTableDBColumnPilotNumber", TextId::kColumnParticipantNumber, 50},
};

// Rows of one refresh mostly take their texts over from the rows before: the same text data
// needs no comparing.
bool SameText(const QString& a, const QString& b) {
    // Strings sharing the same data and size are equal without comparing characters; otherwise the
    // full comparison decides.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

TGUI_RaceGridModel::TGUI_RaceGridModel(QObject* parent) : QAbstractTableModel(parent) {
    FFlushTimer = TClock::Current().CreateTimer();
    FFlushTimer->SetInterval(kFlushMs);
    FFlushTimer->SetSingleShot(true);
    // The timeout only flushes. SetRows decides when the timer runs and for how long.
    FFlushTimer->OnTimeout = [this] { FlushChanges(); };
}

TGUI_RaceGridModel::~TGUI_RaceGridModel() {
    // Stopped so a pending timeout cannot call FlushChanges on a model being destroyed.
    FFlushTimer->Stop();
}

const char* TGUI_RaceGridModel::ColumnName(int column) {
    // Columns out of range give an empty name, text id 0 or width 0.
    return column >= 0 && column < kColumnCount ? kColumns[column].Name : "";
}

int TGUI_RaceGridModel::ColumnTextId(int column) {
    return column >= 0 && column < kColumnCount ? kColumns[column].TextId : 0;
}

int TGUI_RaceGridModel::ColumnWidth(int column) {
    return column >= 0 && column < kColumnCount ? kColumns[column].Width : 0;
}

QString TGUI_RaceGridModel::TrendArrow(quint8 trendCode) {
    switch (trendCode) {
    // Code 1 and code 2 have arrows of their own; any other code shows the steady arrow.
    case 1:
        return QString(QChar(0x2B06)); // faster
    case 2:
        return QString(QChar(0x2B07)); // slower
    default:
        return QString(QChar(0x2794)); // steady
    }
}

// Bit n stands for column n. kIndex is never marked alone because it shows State, and a State
// change already marks every column.
quint32 TGUI_RaceGridModel::ChangedColumns(const TRace_GridModel::TRow& a, const TRace_GridModel::TRow& b) {
    quint32 changed = 0;
    const auto mark = [&changed](bool differs, int column) {
        if (differs)
            changed |= 1u << column;
    };
    // Another driver in the row, or another state (it colours the whole row): every column.
    if (a.Entry != b.Entry || a.State != b.State)
        return (1u << kColumnCount) - 1;
    mark(a.Number != b.Number, kNumber);
    mark(a.Progress != b.Progress, kProgress);
    mark(a.VehicleNr != b.VehicleNr, kVehicleNr);
    mark(!SameText(a.Driver, b.Driver), kDriver);
    mark(!SameText(a.Info, b.Info), kInfo);
    mark(a.TrendCode != b.TrendCode, kTrend);
    mark(!SameText(a.BestN, b.BestN), kBestN);
    mark(a.Rounds != b.Rounds, kRounds);
    mark(!SameText(a.RoundTime, b.RoundTime), kRoundTime);
    mark(!SameText(a.AbsolutTime, b.AbsolutTime), kAbsolutTime);
    mark(!SameText(a.BestTime, b.BestTime), kBestTime);
    mark(!SameText(a.MediumTime, b.MediumTime), kMediumTime);
    mark(a.Forecast != b.Forecast, kForecast);
    mark(!SameText(a.Transponder, b.Transponder), kTransponder);
    mark(!SameText(a.Club, b.Club), kClub);
    mark(!SameText(a.Country, b.Country), kCountry);
    mark(a.PilotNumber != b.PilotNumber, kPilotNumber);
    return changed;
}

// Returns the rows removed, changed or inserted. Rows are removed first, then the common prefix is
// compared, then new rows are appended. Example: with 10 rows held and 7 given, rows 7..9 are
// removed and rows 0..6 compared. Removed rows that still had pending bits are taken out of
// FPendingRows.
int TGUI_RaceGridModel::SetRows(const std::vector<TRace_GridModel::TRow>& rows) {
    const int oldCount = int(FRows.size());
    const int newCount = int(rows.size());
    const int common = std::min(oldCount, newCount);
    int signalled = 0;
    bool moved = false;
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        FRows.resize(size_t(newCount));
        for (size_t i = size_t(newCount); i < FDirty.size(); ++i)
            FPendingRows -= FDirty[i] ? 1 : 0;
        FDirty.resize(size_t(newCount));
        endRemoveRows();
        signalled += oldCount - newCount;
    }
    for (int i = 0; i < common; ++i) {
        const quint32 changed = ChangedColumns(FRows[size_t(i)], rows[size_t(i)]);
        if (!changed)
            continue;
        moved = moved || FRows[size_t(i)].Entry != rows[size_t(i)].Entry;
        FRows[size_t(i)] = rows[size_t(i)];
        // FPendingRows counts rows, not bits, so it only grows when a clean row first becomes
        // dirty.
        if (!FDirty[size_t(i)])
            ++FPendingRows;
        FDirty[size_t(i)] |= changed;
        ++signalled;
    }
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        // Appended rows are announced by the insert signals and are not marked dirty.
        FRows.insert(FRows.end(), rows.begin() + oldCount, rows.end());
        FDirty.resize(size_t(newCount), 0);
        endInsertRows();
        signalled += newCount - oldCount;
    }
    // Rows that changed their driver are shown at once: a click must find the driver it sees.
    // Other changes show at once too when the view was last told kFlushMs ago or earlier; those
    // that follow sooner wait for the rest of that time, collected.
    if (moved) {
        FlushChanges();
    } else if (FPendingRows > 0 && !FFlushTimer->IsActive()) {
        const qint64 since = TClock::Current().SteadyMs() - FLastFlushMs;
        // The first flush ever happens at once. Example: if kFlushMs were 100 and the last flush
        // came 30 ms ago, the timer would wait 70 ms.
        if (!FFlushed || since >= kFlushMs) {
            FlushChanges();
        } else {
            FFlushTimer->SetInterval(int(kFlushMs - std::max<qint64>(since, 0)));
            FFlushTimer->Start();
        }
    }
    return signalled;
}

// Returns the number of signals emitted. Example: rows 2..4 changed in kDriver and kRoundTime, and
// row 5 only in its bar. The first pass emits rows 2..4 for columns kDriver through kRoundTime.
// Because that range spans kProgress, the bar bits of rows 2..4 are cleared too. The second pass
// emits row 5 for kProgress alone.
int TGUI_RaceGridModel::FlushChanges() {
    FFlushTimer->Stop();
    int emitted = 0;
    constexpr quint32 bar = 1u << kProgress;
    // Neighbouring changed rows go in one signal (a re-sort changes a block of rows), so the view
    // and its listeners run once for the block, over the columns changed in any of them. The bars
    // move in nearly every row at every refresh: they go in signals of their own, so that a few
    // new times do not repaint every row from the bars to the times.
    size_t i = 0;
    while (i < FDirty.size() && FPendingRows > 0) {
        if (!(FDirty[i] & ~bar)) {
            ++i;
            continue;
        }
        const size_t top = i;
        quint32 changed = 0;
        // A row with only its bar bit ends the block, so the union is never empty and the bit
        // counts below are defined.
        for (; i < FDirty.size() && (FDirty[i] & ~bar); ++i)
            changed |= FDirty[i] & ~bar;
        const int first = std::countr_zero(changed);
        // These are the lowest and highest changed columns; the signal covers every column between
        // them.
        const int last = 31 - std::countl_zero(changed);
        // A range over the bars repaints them too.
        const quint32 done = first <= kProgress && kProgress <= last ? ~0u : ~bar;
        for (size_t r = top; r < i; ++r) {
            FDirty[r] &= ~done;
            // A row is no longer pending once all its bits are cleared.
            if (!FDirty[r])
                --FPendingRows;
        }
        emit dataChanged(index(int(top), first), index(int(i - 1), last), {Qt::DisplayRole});
        ++emitted;
    }
    i = 0;
    while (i < FDirty.size() && FPendingRows > 0) {
        if (!FDirty[i]) {
            ++i;
            continue;
        }
        const size_t top = i;
        // Only bar bits remain in this pass, so each run of consecutive dirty rows gets one signal
        // on the progress column.
        for (; i < FDirty.size() && FDirty[i]; ++i) {
            FDirty[i] = 0;
            --FPendingRows;
        }
        emit dataChanged(index(int(top), kProgress), index(int(i - 1), kProgress), {Qt::DisplayRole});
        ++emitted;
    }
    FPendingRows = 0;
    // The flush time only moves when something was emitted, so an empty flush does not delay the
    // next one.
    if (emitted > 0) {
        FFlushed = true;
        FLastFlushMs = TClock::Current().SteadyMs();
    }
    return emitted;
}

const TRace_GridModel::TRow* TGUI_RaceGridModel::Row(int index) const {
    // Null out of range. The pointer can dangle after SetRows adds rows, because the vector may
    // reallocate.
    return index >= 0 && index < int(FRows.size()) ? &FRows[size_t(index)] : nullptr;
}

int TGUI_RaceGridModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat table: no index has children.
    return parent.isValid() ? 0 : int(FRows.size());
}

int TGUI_RaceGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TGUI_RaceGridModel::Value(const TRace_GridModel::TRow& row, int column) const {
    switch (column) {
    case kIndex:
        // The index column shows the row's state.
        return int(row.State);
    case kNumber:
        return row.Number;
    case kProgress:
        return row.Progress;
    case kVehicleNr:
        return row.VehicleNr;
    case kDriver:
        return row.Driver;
    case kInfo:
        return row.Info;
    case kTrend:
        return TrendArrow(row.TrendCode);
    case kBestN:
        return row.BestN;
    case kRounds:
        return row.Rounds;
    case kRoundTime:
        return row.RoundTime;
    case kAbsolutTime:
        return row.AbsolutTime;
    case kBestTime:
        return row.BestTime;
    case kMediumTime:
        return row.MediumTime;
    case kForecast:
        return row.Forecast;
    case kTransponder:
        return row.Transponder;
    case kClub:
        return row.Club;
    case kCountry:
        return row.Country;
    case kPilotNumber:
        return row.PilotNumber;
    default:
        return {};
    }
}

// Numbers are formatted as decimal text. The progress column has no case and gives empty text, so
// the delegate draws no text there.
QString TGUI_RaceGridModel::CellText(int rowIndex, int column) const {
    const TRace_GridModel::TRow* row = Row(rowIndex);
    if (!row)
        return {};
    switch (column) {
    case kIndex:
        return QString::number(row->State);
    case kNumber:
        return QString::number(row->Number);
    case kVehicleNr:
        return QString::number(row->VehicleNr);
    case kDriver:
        return row->Driver;
    case kInfo:
        return row->Info;
    case kTrend:
        return TrendArrow(row->TrendCode);
    case kBestN:
        return row->BestN;
    case kRounds:
        return QString::number(row->Rounds);
    case kRoundTime:
        return row->RoundTime;
    case kAbsolutTime:
        return row->AbsolutTime;
    case kBestTime:
        return row->BestTime;
    case kMediumTime:
        return row->MediumTime;
    case kForecast:
        return QString::number(row->Forecast);
    case kTransponder:
        return row->Transponder;
    case kClub:
        return row->Club;
    case kCountry:
        return row->Country;
    case kPilotNumber:
        return QString::number(row->PilotNumber);
    default:
        return {};
    }
}

// Names, club and country are left-aligned, info and trend are centred, and numbers and times are
// right-aligned.
Qt::Alignment TGUI_RaceGridModel::CellAlignment(int column) {
    switch (column) {
    case kDriver:
    case kClub:
    case kCountry:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case kInfo:
    case kTrend:
        return Qt::AlignCenter;
    default:
        return Qt::AlignRight | Qt::AlignVCenter;
    }
}

QVariant TGUI_RaceGridModel::data(const QModelIndex& index, int role) const {
    const TRace_GridModel::TRow* row = index.isValid() ? Row(index.row()) : nullptr;
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The progress column shows a bar only.
        return index.column() == kProgress ? QVariant() : Value(*row, index.column());
    case Qt::EditRole:
        return Value(*row, index.column());
    case kStateRole:
        return int(row->State);
    case Qt::TextAlignmentRole:
        return QVariant(CellAlignment(index.column()));
    default:
        return {};
    }
}

// Only horizontal display headers get text; a text id of 0 gives an empty header.
QVariant TGUI_RaceGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    const int id = ColumnTextId(section);
    return id > 0 ? TGUI_BaseFormDlg::LanguageText(id) : QString();
}

Qt::ItemFlags TGUI_RaceGridModel::flags(const QModelIndex& index) const {
    // Cells are selectable but not editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
