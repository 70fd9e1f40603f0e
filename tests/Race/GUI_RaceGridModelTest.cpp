// The race grid's model signals only what changed.
#include "GUI_RaceGridModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
std::vector<TRace_GridModel::TRow> Rows(int count) {
    std::vector<TRace_GridModel::TRow> rows(size_t(count), TRace_GridModel::TRow{});
    for (int i = 0; i < count; ++i) {
        rows[size_t(i)].Number = quint32(i + 1);
        rows[size_t(i)].Driver = QStringLiteral("Driver %1").arg(i + 1);
    }
    return rows;
}
} // namespace

TEST(GUI_RaceGridModelTest, RefreshSignalsChangedRowsAndResizesAtTheEnd) {
    TGUI_RaceGridModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    EXPECT_EQ(model.SetRows(Rows(12)), 12);
    EXPECT_EQ(inserted.count(), 1);

    auto rows = Rows(12);
    EXPECT_EQ(model.SetRows(rows), 0); // nothing changed, nothing signalled
    rows[4].Rounds = 3;
    rows[5].State = 4;
    rows[9].TrendCode = 1;
    EXPECT_EQ(model.SetRows(rows), 3);
    ASSERT_EQ(changed.count(), 2); // rows 4-5 together, row 9 alone
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 4);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 5);
    EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 9);
    EXPECT_EQ(model.data(model.index(5, TGUI_RaceGridModel::kIndex)).toInt(), 4);
    EXPECT_EQ(model.data(model.index(9, TGUI_RaceGridModel::kTrend)).toString(), TGUI_RaceGridModel::TrendArrow(1));

    rows.resize(10);
    model.SetRows(rows);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(resets.count(), 0);
}
