// The race grid's model signals only what changed.
#include "GUI_RaceGridModel.h"
#include "Platform_FakeClock.h"

#include <QSignalSpy>
#include <cstddef>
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

TEST(GUI_RaceGridModelTest, RefreshSignalsChangedCellsOfEachBlockOfRowsAndResizesAtTheEnd) {
    TFakeClock clock; // stands still: every change below comes within kFlushMs of the one before
    TClockScope scope(clock);
    TGUI_RaceGridModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    EXPECT_EQ(model.SetRows(Rows(12)), 12);
    EXPECT_EQ(inserted.count(), 1);

    auto rows = Rows(12);
    EXPECT_EQ(model.SetRows(rows), 0); // nothing changed, nothing signalled
    EXPECT_FALSE(model.ChangesPending());
    // The first change goes to the view at once; the next ones are collected.
    rows[0].Rounds = 1;
    EXPECT_EQ(model.SetRows(rows), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(model.ChangesPending());
    changed.clear();
    rows[4].Rounds = 3;
    rows[4].RoundTime = "00:21.000";
    rows[5].State = 4;
    rows[9].TrendCode = 1;
    EXPECT_EQ(model.SetRows(rows), 3);
    // The values are there at once; the view hears of them with the next flush.
    EXPECT_EQ(model.data(model.index(5, TGUI_RaceGridModel::kIndex)).toInt(), 4);
    EXPECT_EQ(model.data(model.index(9, TGUI_RaceGridModel::kTrend)).toString(), TGUI_RaceGridModel::TrendArrow(1));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(model.ChangesPending());
    EXPECT_EQ(model.FlushChanges(), 2);
    EXPECT_FALSE(model.ChangesPending());
    struct Case {
        int Top, Bottom, First, Last;
    };
    const Case cases[] = {
        // Neighbours in one signal; the state colours the whole row.
        {4, 5, 0, TGUI_RaceGridModel::kColumnCount - 1},
        {9, 9, TGUI_RaceGridModel::kTrend, TGUI_RaceGridModel::kTrend},
    };
    ASSERT_EQ(changed.count(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto topLeft = changed[i][0].value<QModelIndex>();
        const auto bottomRight = changed[i][1].value<QModelIndex>();
        EXPECT_EQ(topLeft.row(), cases[i].Top) << i;
        EXPECT_EQ(bottomRight.row(), cases[i].Bottom) << i;
        EXPECT_EQ(topLeft.column(), cases[i].First) << i;
        EXPECT_EQ(bottomRight.column(), cases[i].Last) << i;
    }
    EXPECT_EQ(model.FlushChanges(), 0);

    // Only the bars moved: one signal for the progress cells of all rows, however often they
    // change before the flush.
    changed.clear();
    for (int step = 1; step <= 3; ++step) {
        for (auto& row : rows)
            row.Progress = step * 10;
        model.SetRows(rows);
    }
    EXPECT_EQ(model.FlushChanges(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), model.index(0, TGUI_RaceGridModel::kProgress));
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), model.index(11, TGUI_RaceGridModel::kProgress));

    // The bars moved and two drivers have new times: the times alone, the bars alone; the bars
    // of a row whose state changed go with its whole row.
    changed.clear();
    for (auto& row : rows)
        row.Progress = 50;
    rows[2].RoundTime = "00:20.500";
    rows[3].State = 2;
    rows[7].AbsolutTime = "00:01:40.000";
    model.SetRows(rows);
    EXPECT_EQ(model.FlushChanges(), 4);
    const Case split[] = {
        {2, 3, 0, TGUI_RaceGridModel::kColumnCount - 1},
        {7, 7, TGUI_RaceGridModel::kAbsolutTime, TGUI_RaceGridModel::kAbsolutTime},
        {0, 1, TGUI_RaceGridModel::kProgress, TGUI_RaceGridModel::kProgress},
        {4, 11, TGUI_RaceGridModel::kProgress, TGUI_RaceGridModel::kProgress},
    };
    ASSERT_EQ(changed.count(), int(std::size(split)));
    for (int i = 0; i < int(std::size(split)); ++i) {
        EXPECT_EQ(changed[i][0].value<QModelIndex>(), model.index(split[i].Top, split[i].First)) << i;
        EXPECT_EQ(changed[i][1].value<QModelIndex>(), model.index(split[i].Bottom, split[i].Last)) << i;
    }
    EXPECT_FALSE(model.ChangesPending());

    rows.resize(10);
    model.SetRows(rows);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(resets.count(), 0);
}

TEST(GUI_RaceGridModelTest, RowsThatChangeTheirDriverAreSignalledAtOnce) {
    // A click must find the driver the row shows: a re-sort is not held back.
    TGUI_RaceGridModel model;
    auto rows = Rows(3);
    // Identities only, never read.
    alignas(std::max_align_t) static char places[3][64];
    for (int i = 0; i < 3; ++i)
        rows[size_t(i)].Entry = reinterpret_cast<TKVX_UserAdds*>(places[i]);
    model.SetRows(rows);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::swap(rows[0], rows[2]);
    model.SetRows(rows);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(model.ChangesPending());
}

TEST(GUI_RaceGridModelTest, ChangeAfterAQuietSpellShowsAtOnceAndTheNextWaitsForTheRestOfTheSpell) {
    TFakeClock clock;
    TClockScope scope(clock);
    TGUI_RaceGridModel model;
    auto rows = Rows(5);
    model.SetRows(rows);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto change = [&](int row) {
        ++rows[size_t(row)].Rounds;
        model.SetRows(rows);
    };
    change(1);
    EXPECT_EQ(changed.count(), 1);
    clock.Advance(100);
    change(2);
    change(3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.ChangesPending());
    clock.Advance(TGUI_RaceGridModel::kFlushMs - 101);
    EXPECT_EQ(changed.count(), 1);
    clock.Advance(1);
    // Rows 2 and 3 in one range, kFlushMs after the first change was shown.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed[1][1].value<QModelIndex>().row(), 3);
    EXPECT_FALSE(model.ChangesPending());
    clock.Advance(TGUI_RaceGridModel::kFlushMs);
    change(4);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(model.ChangesPending());
}
