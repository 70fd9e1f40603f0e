#pragma once
// The race grid's item model: a copy of the race manager's grid rows, one row per participant in
// display order, the columns of the race window. A refresh compares the new rows with the shown
// ones cell by cell (rows are appended or removed at the end, at once). The changed cells are
// signalled at once when the view was last told kFlushMs ago or earlier, else collected and
// signalled together once that time is up: one range per block of neighbouring changed rows over
// the columns changed in them (the progress bars apart), so the view repaints only the cells that
// changed and at most a few times a second, however often the race manager refreshes. data()
// answers the newest rows at once.
// Threads: window thread only.

#include "Race_GridModel.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

class TTimer;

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

    // The longest a changed cell waits before the view is told.
    static constexpr int kFlushMs = 250;

    explicit TGUI_RaceGridModel(QObject* parent = nullptr);
    ~TGUI_RaceGridModel() override;

    // Takes the rows over. Added and removed rows are signalled at once, changed cells at once
    // after a quiet kFlushMs, else by the next FlushChanges. Returns the number of rows that
    // changed, were added or removed.
    int SetRows(const std::vector<TRace_GridModel::TRow>& rows);
    // Signals the changed cells collected since the last flush: one dataChanged per block of
    // neighbouring changed rows, over the columns that changed in any of them, the progress bars
    // left out; then one per block of rows whose bars moved and were not in such a range.
    // Returns the number of signals.
    int FlushChanges();
    bool ChangesPending() const { return FPendingRows > 0; }
    const TRace_GridModel::TRow* Row(int index) const;
    // The text a cell shows (empty for the progress bar); no variant on the paint path.
    QString CellText(int row, int column) const;
    static Qt::Alignment CellAlignment(int column);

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
    // Columns whose shown value differs between the rows, as a bit set.
    static quint32 ChangedColumns(const TRace_GridModel::TRow& a, const TRace_GridModel::TRow& b);
    QVariant Value(const TRace_GridModel::TRow& row, int column) const;

    std::vector<TRace_GridModel::TRow> FRows;
    std::vector<quint32> FDirty; // per row, the changed columns not yet signalled
    int FPendingRows = 0;
    std::unique_ptr<TTimer> FFlushTimer;
    bool FFlushed = false;   // the view was told of changed cells before
    qint64 FLastFlushMs = 0; // steady time it was last told
};
