#include "GUI_RaceGridModel.h"

#include "Core_TextIds.h"
#include "GUI_BaseForm.h"

namespace {

struct TColumnInfo {
    const char* Name;
    int TextId;
    int Width;
};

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

} // namespace

TGUI_RaceGridModel::TGUI_RaceGridModel(QObject* parent) : QAbstractTableModel(parent) {}

const char* TGUI_RaceGridModel::ColumnName(int column) {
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
    case 1:
        return QString(QChar(0x2B06)); // faster
    case 2:
        return QString(QChar(0x2B07)); // slower
    default:
        return QString(QChar(0x2794)); // steady
    }
}

bool TGUI_RaceGridModel::SameRow(const TRace_GridModel::TRow& a, const TRace_GridModel::TRow& b) {
    return a.Entry == b.Entry && a.State == b.State && a.Number == b.Number && a.VehicleNr == b.VehicleNr &&
           a.Progress == b.Progress && a.Driver == b.Driver && a.Info == b.Info && a.TrendCode == b.TrendCode &&
           a.Rounds == b.Rounds && a.BestN == b.BestN && a.RoundTime == b.RoundTime && a.AbsolutTime == b.AbsolutTime &&
           a.BestTime == b.BestTime && a.MediumTime == b.MediumTime && a.Forecast == b.Forecast &&
           a.Transponder == b.Transponder && a.Club == b.Club && a.Country == b.Country &&
           a.PilotNumber == b.PilotNumber;
}

int TGUI_RaceGridModel::SetRows(const std::vector<TRace_GridModel::TRow>& rows) {
    const int oldCount = int(FRows.size());
    const int newCount = int(rows.size());
    const int common = std::min(oldCount, newCount);
    int signalled = 0;
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        FRows.resize(size_t(newCount));
        endRemoveRows();
        signalled += oldCount - newCount;
    }
    // Runs of changed rows are signalled together.
    int first = -1;
    for (int i = 0; i <= common; ++i) {
        const bool changed = i < common && !SameRow(FRows[size_t(i)], rows[size_t(i)]);
        if (changed) {
            FRows[size_t(i)] = rows[size_t(i)];
            if (first < 0)
                first = i;
            ++signalled;
        } else if (first >= 0) {
            emit dataChanged(index(first, 0), index(i - 1, kColumnCount - 1));
            first = -1;
        }
    }
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        FRows.insert(FRows.end(), rows.begin() + oldCount, rows.end());
        endInsertRows();
        signalled += newCount - oldCount;
    }
    return signalled;
}

const TRace_GridModel::TRow* TGUI_RaceGridModel::Row(int index) const {
    return index >= 0 && index < int(FRows.size()) ? &FRows[size_t(index)] : nullptr;
}

int TGUI_RaceGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FRows.size());
}

int TGUI_RaceGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TGUI_RaceGridModel::Value(const TRace_GridModel::TRow& row, int column) const {
    switch (column) {
    case kIndex:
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
        switch (index.column()) {
        case kDriver:
        case kClub:
        case kCountry:
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case kInfo:
        case kTrend:
            return QVariant(Qt::AlignCenter);
        default:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
    default:
        return {};
    }
}

QVariant TGUI_RaceGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    const int id = ColumnTextId(section);
    return id > 0 ? TGUI_BaseFormDlg::LanguageText(id) : QString();
}

Qt::ItemFlags TGUI_RaceGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
