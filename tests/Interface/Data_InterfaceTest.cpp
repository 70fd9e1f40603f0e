/*
 * Tests the shared interface data store. Each group of values is written with a stamp taken from
 * the clock, and the stamp is bumped by one when a write falls in the same tick; reads return a
 * whole copy of the group. The fixture installs a fake clock for the whole test so that stamps are
 * predictable, and a second set of tests builds the grid from a race fixture's group. Cases cover
 * start values, clock-derived remaining-time calls, clamping, lap history, bounded grid access,
 * row publishing and one-shot logo requests. A writer thread and a reader thread also race on the
 * same store.
 */
#include "Data_Interface.h"
#include "Core_RaceResults.h"
#include "KVX_Rule.h"
#include "KVX_T_Scheme.h"
#include "KVX_UserAdds.h"

#include "KVX_Group.h"
#include "Platform_FakeClock.h"
#include "RaceFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Data_InterfaceTest : public ::testing::Test {
protected:
    TFakeClock FClock;
    // Members are built in declaration order, so the scope installs the fake clock after FClock
    // exists and before FBoard is created.
    TClockScope FScope{FClock};
    TData_Interface FBoard;

    // Starting at a non-zero tick keeps stamps taken from the clock apart from the never-written
    // stamp 0.
    void SetUp() override { FClock.Advance(1000); }
};

TEST_F(Data_InterfaceTest, StartsWithTheInitialValues) {
    // 6 and 4 are the store's start values; no group has been written yet, so every stamp is 0.
    EXPECT_EQ(FBoard.RaceState(), 6);
    EXPECT_EQ(FBoard.RaceMode(), 4);
    EXPECT_EQ(FBoard.Ticker().Delay, 10);
    EXPECT_EQ(FBoard.Clock().Stamp, 0u);
    EXPECT_EQ(FBoard.Grid().Stamp, 0u);
    EXPECT_EQ(FBoard.RecordCount(), 0);
    EXPECT_FALSE(FBoard.LogoUpdateRequested());
}

TEST_F(Data_InterfaceTest, UpdateClockDerivesTheRemainingTimeCalls) {
    struct Case {
        quint32 elapsed;
        quint32 remaining;
        bool minutes;
        quint16 minuteValue;
        bool seconds;
        quint16 secondValue;
    };
    // Per the table, a remaining time of whole minutes gives a minute call (120 gives 2, 60 gives
    // 1), and 30 and 0 seconds give a second call. Values such as 125 or 55 give neither, and
    // elapsed 0 suppresses the call even at 30.
    const Case cases[] = {
        {5, 120, true, 2, false, 0}, {5, 125, false, 0, false, 0}, {5, 30, false, 0, true, 30},
        {0, 30, false, 0, false, 0}, {1, 0, false, 0, true, 0},    {5, 60, true, 1, false, 0},
        {5, 55, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        // A new store for each case keeps calls from earlier cases out, and advancing the clock
        // gives each case its own tick.
        TData_Interface board;
        FClock.Advance(7);
        board.UpdateClock(0, c.elapsed, c.remaining);
        SCOPED_TRACE(testing::Message() << c.elapsed << "/" << c.remaining);
        EXPECT_EQ(board.Clock().Elapsed, c.elapsed);
        EXPECT_EQ(board.Clock().Remaining, c.remaining);
        EXPECT_NE(board.Clock().Stamp, 0u);
        EXPECT_EQ(board.RemainingMinutes().Stamp != 0, c.minutes);
        EXPECT_EQ(board.RemainingMinutes().Value, c.minuteValue);
        EXPECT_EQ(board.RemainingSeconds().Stamp != 0, c.seconds);
        EXPECT_EQ(board.RemainingSeconds().Value, c.secondValue);
    }
}

TEST_F(Data_InterfaceTest, StampIsTheTickCountAndMovesOnWithinOneTick) {
    // With tick T the first write is stamped T.
    FBoard.SetOffTime(3000);
    const quint32 first = FBoard.OffTime().Stamp;
    EXPECT_EQ(first, quint32(FClock.SteadyMs()));
    // A second write in the same tick is still a change a server must see.
    FBoard.SetOffTime(2500);
    EXPECT_EQ(FBoard.OffTime().Stamp, first + 1);
    EXPECT_EQ(FBoard.OffTime().Value, 2500);
    FClock.Advance(1);
    // The clock is now at T+1, equal to the last stamp, so the stamp still moves on by one to T+2.
    FBoard.SetOffTime(2000);
    EXPECT_EQ(FBoard.OffTime().Stamp, first + 2);
    FClock.Advance(10);
    FBoard.SetOffTime(1000);
    // Ten ticks later the clock is ahead of the last stamp again, and the stamp is the tick
    // itself.
    EXPECT_EQ(FBoard.OffTime().Stamp, quint32(FClock.SteadyMs()));
}

TEST_F(Data_InterfaceTest, MinimumLapTimeIsClampedToSixteenBits) {
    struct Case {
        qint64 offTime;
        quint16 published;
    };
    // Values above 65535 publish 65535, and negative values publish 0.
    const Case cases[] = {{3000, 3000}, {65535, 65535}, {70000, 65535}, {-5, 0}};
    for (const Case& c : cases) {
        FBoard.SetOffTime(c.offTime);
        EXPECT_EQ(FBoard.OffTime().Value, c.published) << c.offTime;
    }
}

TEST_F(Data_InterfaceTest, EveryLapOfOneTickIsKeptInOrder) {
    // Three laps written in the same tick each get their own sequence number: 1, 2 and 3.
    for (quint32 lap = 1; lap <= 3; ++lap)
        FBoard.UpdateLapData("Muster", "Max", 7, 1000 * lap, 1000, lap);
    const auto laps = FBoard.LapsSince(0);
    ASSERT_EQ(laps.size(), 3u);
    for (quint32 i = 0; i < 3; ++i) {
        EXPECT_EQ(laps[i].LapNumber, i + 1);
        EXPECT_EQ(laps[i].Sequence, i + 1);
    }
    // LapsSince returns only the laps whose sequence is above its argument.
    EXPECT_EQ(FBoard.LapsSince(2).size(), 1u);
    EXPECT_TRUE(FBoard.LapsSince(3).empty());
    EXPECT_EQ(FBoard.LapData().LapNumber, 3u);

    // Writing ten more laps than the history holds drops the oldest, which leaves kLapHistory laps
    // ending at the newest sequence.
    for (size_t i = 0; i < TData_Interface::kLapHistory + 10; ++i)
        FBoard.UpdateLapData("x", "y", 1, 1, 1, 1);
    const auto kept = FBoard.LapsSince(0);
    EXPECT_EQ(kept.size(), TData_Interface::kLapHistory);
    EXPECT_EQ(kept.back().Sequence, FBoard.LapSequence());
}

TEST_F(Data_InterfaceTest, GridRecordAccessIsBounded) {
    // The grid has 50 slots, indices 0 to 49; outside that range GetRecord returns no value.
    EXPECT_FALSE(FBoard.GetRecord(50).has_value());
    EXPECT_FALSE(FBoard.GetRecord(-1).has_value());
    EXPECT_TRUE(FBoard.GetRecord(49).has_value());
    // SetRecordCount clamps its argument into 0 to 50.
    FBoard.SetRecordCount(75);
    EXPECT_EQ(FBoard.RecordCount(), 50);
    FBoard.SetRecordCount(-3);
    EXPECT_EQ(FBoard.RecordCount(), 0);
}

TEST_F(Data_InterfaceTest, PublishRowsCapsAtFiftyAndKeepsTheRowsBehind) {
    std::vector<TInterfaceData> many(60);
    for (size_t i = 0; i < many.size(); ++i)
        many[i].Position = quint8(i + 1);
    // Of 60 rows only 50 are kept, the last of them with Position 50.
    FBoard.PublishRows(many);
    EXPECT_EQ(FBoard.RecordCount(), 50);
    EXPECT_EQ(FBoard.GetRecord(49)->Position, 50);

    std::vector<TInterfaceData> three(3);
    for (auto& row : three)
        row.Driver = "new";
    FClock.Advance(5);
    // Three new rows overwrite slots 0 to 2 only. Slot 3 still holds the earlier row with Position
    // 4 and no driver, and RecordCount 3 hides it.
    FBoard.PublishRows(three);
    const auto grid = FBoard.Grid();
    EXPECT_EQ(grid.RecordCount, 3);
    EXPECT_EQ(grid.Rows[2].Driver, "new");
    EXPECT_EQ(grid.Rows[3].Position, 4);
    EXPECT_TRUE(grid.Rows[3].Driver.isEmpty());
    EXPECT_EQ(grid.Stamp, quint32(FClock.SteadyMs()));
    // Publishing rows does not touch the spare record.
    EXPECT_EQ(FBoard.SpareRecord(), TInterfaceData());
}

TEST_F(Data_InterfaceTest, SettersStoreTheirGroupWithAStamp) {
    FBoard.UpdateLapData("Muster", "Max", 7, 61000, 20500, 3);
    const auto lap = FBoard.LapData();
    EXPECT_EQ(lap.Name, "Muster");
    EXPECT_EQ(lap.FirstName, "Max");
    EXPECT_EQ(lap.CarNumber, 7u);
    EXPECT_EQ(lap.AbsoluteTime, 61000u);
    EXPECT_EQ(lap.LapTime, 20500u);
    EXPECT_EQ(lap.LapNumber, 3u);
    EXPECT_NE(lap.Stamp, 0u);

    FBoard.SetDischarge(12);
    EXPECT_EQ(FBoard.Discharge().CarNumber, 12);
    // SetDischarge with only a car number leaves Second at 0.
    EXPECT_EQ(FBoard.Discharge().Second, 0);
    EXPECT_NE(FBoard.Discharge().Stamp, 0u);

    // UpdateEventData also raises a logo request, which TakeLogoUpdateRequest clears on its first
    // read.
    FBoard.UpdateEventData(0);
    EXPECT_NE(FBoard.EventData().Stamp, 0u);
    EXPECT_TRUE(FBoard.TakeLogoUpdateRequest());
    EXPECT_FALSE(FBoard.TakeLogoUpdateRequest());

    // The reset stamp stays 0 until SignalReset is called.
    EXPECT_EQ(FBoard.ResetStamp(), 0u);
    FBoard.SignalReset();
    EXPECT_EQ(FBoard.ResetStamp(), quint32(FClock.SteadyMs()));
}

TEST_F(Data_InterfaceTest, ZeroTickStillMarksAGroupAsWritten) {
    // At tick 0 a stamp equal to the tick would look unwritten, so a written group must still get
    // a non-zero stamp.
    TFakeClock zero;
    TClockScope scope(zero);
    TData_Interface board;
    board.SignalReset();
    EXPECT_NE(board.ResetStamp(), 0u);
}

// A reader thread must never see a stamp with values of another write, nor a half-written text.
TEST_F(Data_InterfaceTest, ReaderSeesEachGroupWhole) {
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    // The writer makes a lap's fields agree with one another and every row's Laps equal the row
    // count, so any mismatch seen here means a read mixed two writes.
    std::thread reader([&] {
        while (!done.load()) {
            const auto lap = FBoard.LapData();
            // Stamp 0: nothing written yet, the empty start values.
            if (lap.Stamp != 0 && (lap.Name != QString::number(lap.CarNumber) || lap.LapNumber != lap.CarNumber ||
                                   lap.FirstName.size() != int(lap.CarNumber % 50)))
                mismatches.fetch_add(1);
            const auto grid = FBoard.Grid();
            for (int i = 0; i < grid.RecordCount; ++i)
                if (grid.Rows[size_t(i)].Laps != grid.RecordCount)
                    mismatches.fetch_add(1);
        }
    });
    for (quint32 i = 0; i < 20000; ++i) {
        // Name, car number and lap number all derive from i, and the first name has i % 50
        // characters.
        FBoard.UpdateLapData(QString::number(i), QString(int(i % 50), QChar('x')), i, i, i, i);
        // Row counts cycle from 1 to 50, and each row holds its own row count in Laps.
        std::vector<TInterfaceData> rows(i % 50 + 1);
        for (auto& row : rows)
            row.Laps = quint16(rows.size());
        FBoard.PublishRows(rows);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace

namespace {

TEST(Data_InterfaceGridTest, KindsWithoutASchemePublishEmptyRows) {
    TRaceFixture race;
    race.Prepare();
    // Under the group's own kind the grid has three filled rows.
    ASSERT_TRUE(race.Board().UpdateGrid(race.Group()));
    ASSERT_EQ(race.Board().RecordCount(), 3);
    ASSERT_FALSE(race.Board().GetRecord(0)->Driver.isEmpty());
    const quint8 kind = race.Group()->RaceKind;
    // Race kinds 5 and 6 keep the count of 3 but reset every row to default, and the grid stamp
    // still moves on.
    for (quint8 other : {quint8(5), quint8(6)}) {
        race.Group()->RaceKind = other;
        const quint32 before = race.Board().Grid().Stamp;
        ASSERT_TRUE(race.Board().UpdateGrid(race.Group()));
        EXPECT_EQ(race.Board().RecordCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(*race.Board().GetRecord(i), TInterfaceData()) << int(other) << " row " << i;
        EXPECT_NE(race.Board().Grid().Stamp, before);
    }
    race.Group()->RaceKind = kind;
}

TEST(Data_InterfaceGridTest, TrainingRowsTakeTheTrainingCarNumberAndTheTrainingSchemesBestNColumn) {
    TRaceFixture race;
    race.Prepare();
    TKVX_UserAdds* first = race.Group()->OrderItem(0);
    // The first entry gets car number 9 through SetCarNumber(9, 2) and a best-N time of 61000, and
    // the grid is rebuilt with race kind 2.
    first->SetCarNumber(9, 2);
    first->CurrentResults()->BestNTime.SetValue(61000);
    race.Group()->RaceKind = 2;
    TKVX_T_Scheme training;
    struct Case {
        TKVX_T_Scheme* Scheme;
        quint8 Column;
        quint32 BestN; // 0: the column the live counting never fills
    };
    // Without a scheme, or with column 0, the best-N time shows; column 1 gives 0.
    const Case cases[] = {{nullptr, 0, 61000}, {&training, 0, 61000}, {&training, 1, 0}};
    for (const Case& c : cases) {
        training.BestNColumn = c.Column;
        race.Group()->Rule()->SetTrainingScheme(c.Scheme);
        ASSERT_TRUE(race.Board().UpdateGrid(race.Group()));
        EXPECT_EQ(race.Board().GetRecord(0)->CarNumber, 9) << int(c.Column);
        EXPECT_EQ(race.Board().GetRecord(0)->BestNTime, c.BestN) << (c.Scheme != nullptr) << int(c.Column);
    }
    race.Group()->Rule()->SetTrainingScheme(nullptr);
    race.Group()->RaceKind = 3;
}

} // namespace
