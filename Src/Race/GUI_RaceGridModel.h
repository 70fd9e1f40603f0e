#pragma once
// The race grid's item model: a copy of the race manager's grid rows, one row per participant in
// display order, the columns of the race window. A refresh compares the new rows with the shown
// ones and signals only the rows that changed (rows are appended or removed at the end), so the
// view never rebuilds itself for a passing.
// Threads: window thread only.

#include "Race_GridModel.h"

#include <QAbstractTableModel>
#include <vector>

class TGUI_RaceGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn : int {
        kIndex = 0,
        kNumber,
        kProgress,
        kVehicleNr,
        kDriver,
        kInfo,
        kTrend,
        kBestN,
        kRounds,
        kRoundTime,
        kAbsolutTime,
        kBestTime,
        kMediumTime,
        kForecast,
        kTransponder,
        kClub,
        kCountry,
        kPilotNumber,
        kColumnCount
    };
    // The row's result state (drives the colours), as an integer.
    static constexpr int kStateRole = Qt::UserRole + 1;

    explicit TGUI_RaceGridModel(QObject* parent = nullptr);

    // Takes the rows over; signals what changed. Returns the number of rows signalled.
    int SetRows(const std::vector<TRace_GridModel::TRow>& rows);
    const TRace_GridModel::TRow* Row(int index) const;

    // The form's column names, text ids and widths (0: the default width).
    static const char* ColumnName(int column);
    static int ColumnTextId(int column);
    static int ColumnWidth(int column);
    // The arrow shown for a trend code (0 steady, 1 faster, 2 slower).
    static QString TrendArrow(quint8 trendCode);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static bool SameRow(const TRace_GridModel::TRow& a, const TRace_GridModel::TRow& b);
    QVariant Value(const TRace_GridModel::TRow& row, int column) const;

    std::vector<TRace_GridModel::TRow> FRows;
};
