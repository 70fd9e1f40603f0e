/*
 * Checks TKVX_Result: its correction bit flags and their letter text, the Clear, Reset, Assign and
 * SaveOriginals steps, and how Insert, Update and Delete map its fields onto the results table.
 * Fill gives every field a distinct value, so a column or copy that reads the wrong source shows
 * up. The database tests read rows back through ReadRow. They also check that values above the
 * signed 32-bit range are written as 2147483647 and named in the engine's event log.
 */
#include "KVX_Result.h"

#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"

#include <QFile>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

TEST(KVX_ResultTest, CorrectionTextJoinsLettersInBitOrder) {
    struct Case {
        quint8 flags;
        const char* text;
    };
    // Letters follow bit order from bit 0. For example, 1|16 sets bits 0 and 4, giving "L, P", and
    // 127 sets all seven bits.
    const Case cases[] = {
        {0, ""},   {1 | 16, "L, P"}, {8, "Bn"}, {64 | 1, "L, S"}, {127, "L, T, B, Bn, P, D, S"},
        {128, ""}, // no letter beyond the seven bits
    };
    for (const Case& c : cases) {
        TKVX_Result result;
        result.CorrectionFlags = c.flags;
        EXPECT_EQ(result.CorrectionText(), QString(c.text)) << int(c.flags);
    }
}

TEST(KVX_ResultTest, SetCorrectedSetsFlagButClearingKeepsIt) {
    struct Case {
        int on;
        int bit;
        quint8 flagsAfter;
        bool correctedAfter;
    };
    // Each case starts from bit 0 and the corrected flag set.
    const Case cases[] = {
        {1, 4, 1 | 16, true}, {0, 0, 0, true}, // clearing a bit leaves the corrected flag
        {2, 3, 1, true},                       // another value changes nothing
        {1, 7, 1, true},                       // bit out of range changes nothing
        {1, -1, 1, true},
    };
    // Only on == 1 sets a bit and only on == 0 clears one; for {1, 4} the flags become 1 | 16 =
    // 17. Bits outside 0..6 are ignored.
    for (const Case& c : cases) {
        TKVX_Result result;
        result.SetCorrected(1, 0);
        result.SetCorrected(c.on, c.bit);
        EXPECT_EQ(result.CorrectionFlags, c.flagsAfter) << c.on << "/" << c.bit;
        EXPECT_EQ(result.Corrected, c.correctedAfter);
    }
    TKVX_Result fresh;
    // On a fresh result, clearing a bit does not set Corrected, whereas setting bit 6 does.
    // IsCorrected reads single bits and is false for bit 7, which SetCorrected refuses.
    fresh.SetCorrected(0, 2);
    EXPECT_FALSE(fresh.Corrected);
    fresh.SetCorrected(1, 6);
    EXPECT_TRUE(fresh.IsCorrected(6));
    EXPECT_FALSE(fresh.IsCorrected(5));
    EXPECT_FALSE(fresh.IsCorrected(7));
}

// The two SetCorrected calls make CorrectionFlags 1 | 16 = 17 and set Corrected, which the column
// checks below rely on.
void Fill(TKVX_Result& r) {
    r.GroupKey = 7;
    r.PilotId = 8;
    r.HeatNumber = 2;
    r.Laps = 12;
    r.Forecast = 13;
    r.PredictedLapTime.SetValue(20100);
    r.TotalTime.SetValue(240500);
    r.BestLap.SetValue(19800);
    r.BestNTime.SetValue(59800);
    r.BestNAverage.SetValue(19933);
    r.AverageLap.SetValue(20041);
    r.LastLap.SetValue(20300);
    r.SetCorrected(1, TKVX_Result::kCorrectedLaps);
    r.SetCorrected(1, TKVX_Result::kPenalty);
    r.JuryText = "jump start";
    r.LapsOriginal = 11;
    r.TotalTimeOriginal.SetValue(230000);
    r.BestLapOriginal.SetValue(19900);
    r.BestNTimeOriginal.SetValue(60000);
    r.PenaltyTime.SetValue(10000);
}

TEST(KVX_ResultTest, ClearKeepsTimesAndResetKeepsKeys) {
    TKVX_Result cleared;
    Fill(cleared);
    // Clear zeroes keys, counts, flags and jury text but leaves the lap-time objects alone, as
    // BestLap and PenaltyTime show.
    cleared.Clear();
    EXPECT_EQ(cleared.GroupKey, 0u);
    EXPECT_EQ(cleared.PilotId, 0u);
    EXPECT_EQ(cleared.HeatNumber, 0u);
    EXPECT_EQ(cleared.Laps, 0u);
    EXPECT_EQ(cleared.LapsOriginal, 0u);
    EXPECT_FALSE(cleared.Corrected);
    EXPECT_EQ(cleared.CorrectionFlags, 0);
    EXPECT_TRUE(cleared.JuryText.isEmpty());
    EXPECT_EQ(cleared.BestLap.Value(), 19800u);
    EXPECT_EQ(cleared.PenaltyTime.Value(), 10000u);

    TKVX_Result reset;
    Fill(reset);
    // Reset splits the other way: it keeps GroupKey, PilotId and HeatNumber, and zeroes counts,
    // flags and all eleven time values.
    reset.Reset();
    EXPECT_EQ(reset.GroupKey, 7u);
    EXPECT_EQ(reset.PilotId, 8u);
    EXPECT_EQ(reset.HeatNumber, 2u);
    EXPECT_EQ(reset.Laps, 0u);
    EXPECT_EQ(reset.Forecast, 0u);
    EXPECT_EQ(reset.CorrectionFlags, 0);
    for (const TKVX_LapTime* t : {&reset.PredictedLapTime, &reset.TotalTime, &reset.BestLap, &reset.BestNTime,
                                  &reset.BestNAverage, &reset.AverageLap, &reset.LastLap, &reset.TotalTimeOriginal,
                                  &reset.BestLapOriginal, &reset.BestNTimeOriginal, &reset.PenaltyTime})
        EXPECT_EQ(t->Value(), 0u);
}

TEST(KVX_ResultTest, AssignCopiesEveryValueAndSaveOriginalsTakesCurrentOnes) {
    TKVX_Result source;
    Fill(source);
    source.Key = 44;
    TKVX_Result copy;
    // Assign copies Key and the original-value fields as well as the current ones.
    copy.Assign(source);
    EXPECT_EQ(copy.Key, 44u);
    EXPECT_EQ(copy.PredictedLapTime.Value(), 20100u);
    EXPECT_EQ(copy.BestNAverage.Value(), 19933u);
    EXPECT_EQ(copy.CorrectionText(), "L, P");
    EXPECT_EQ(copy.PenaltyTime.Value(), 10000u);
    EXPECT_EQ(copy.BestNTimeOriginal.Value(), 60000u);

    // SaveOriginals copies laps, total time, best lap and best-N time into their original fields,
    // replacing Fill's 11, 230000, 19900 and 60000; PenaltyTime stays as it was.
    copy.SaveOriginals();
    EXPECT_EQ(copy.LapsOriginal, 12u);
    EXPECT_EQ(copy.TotalTimeOriginal.Value(), 240500u);
    EXPECT_EQ(copy.BestLapOriginal.Value(), 19800u);
    EXPECT_EQ(copy.BestNTimeOriginal.Value(), 59800u);
    EXPECT_EQ(copy.PenaltyTime.Value(), 10000u);
}

// Returns an empty record when no row has the key, since the callback then never runs.
QSqlRecord ReadRow(TDatabaseFixture& db, quint32 key) {
    QSqlRecord found;
    db.Client().SelectSql("SELECT * FROM results WHERE key = ?", {qint64(key)},
                          [&](const QSqlRecord& row) { found = row; });
    return found;
}

TEST(KVX_ResultTest, InsertWritesAllColumnsAndUpdateRewritesThem) {
    TDatabaseFixture db;
    ASSERT_TRUE(db.Connected());
    TKVX_Result result;
    Fill(result);
    const quint32 key = result.Insert();
    ASSERT_GT(key, 0u);
    EXPECT_NE(result.FKey, 0);

    QSqlRecord row = ReadRow(db, key);
    // Twenty columns: key, the eighteen numeric ones listed below and r_jury_text, so
    // PredictedLapTime and BestNAverage have no column of their own.
    EXPECT_EQ(row.count(), 20);
    struct Column {
        const char* name;
        qint64 value;
    };
    // r_corrected holds the Corrected flag and r_was_corrected holds the bit flags, 17 from Fill.
    const Column columns[] = {
        {"f_key", result.FKey},
        {"group_id", 7},
        {"pilot_id", 8},
        {"h_nr", 2},
        {"r_laps", 12},
        {"r_forecast", 13},
        {"r_endtime", 240500},
        {"r_besttime", 19800},
        {"r_besttime_n", 59800},
        {"r_mediumtime", 20041},
        {"r_lastlaptime", 20300},
        {"r_corrected", 1},
        {"r_was_corrected", 17},
        {"r_laps_ori", 11},
        {"r_endtime_ori", 230000},
        {"r_besttime_ori", 19900},
        {"r_besttime_n_ori", 60000},
        {"r_penaltytime", 10000},
    };
    for (const Column& c : columns)
        EXPECT_EQ(row.value(c.name).toLongLong(), c.value) << c.name;
    EXPECT_EQ(row.value("r_jury_text").toString(), "jump start");

    result.Laps = 14;
    // Clearing the penalty bit leaves flags 1, the empty jury text must replace the stored one,
    // and FKey keeps its value across Update.
    result.SetCorrected(0, TKVX_Result::kPenalty);
    result.JuryText = "";
    EXPECT_TRUE(result.Update());
    row = ReadRow(db, key);
    EXPECT_EQ(row.value("r_laps").toLongLong(), 14);
    EXPECT_EQ(row.value("r_was_corrected").toLongLong(), 1);
    EXPECT_EQ(row.value("r_jury_text").toString(), "");
    EXPECT_EQ(row.value("f_key").toLongLong(), result.FKey);

    EXPECT_TRUE(result.Delete());
    EXPECT_EQ(db.RowCount("results"), 0);
}

TEST(KVX_ResultTest, UpdateWithoutKeyWritesNothing) {
    TDatabaseFixture db;
    TKVX_Result stored;
    Fill(stored);
    stored.Insert();
    TKVX_Result neverInserted;
    neverInserted.FKey = stored.FKey; // even a known stamp does not make it look a row up
    neverInserted.Laps = 99;
    // Without a Key, Update reports success yet leaves Key at 0 and the stored row at 12 laps.
    EXPECT_TRUE(neverInserted.Update());
    EXPECT_EQ(neverInserted.Key, 0u);
    EXPECT_EQ(db.Scalar("SELECT r_laps FROM results").toLongLong(), 12);
}

TEST(KVX_ResultTest, ValueAboveSignedRangeIsClampedAndLogged) {
    TDatabaseFixture db;
    TKVX_Result result;
    // 4000000000 and 2147483648 exceed 2147483647 and are stored as that maximum, with a log line
    // naming table.column. 2147483647 itself fits, so r_besttime is written unchanged and not
    // logged.
    result.TotalTime.SetValue(4000000000u);
    result.Laps = 2147483648u;
    result.BestLap.SetValue(2147483647u);
    const quint32 key = result.Insert();
    ASSERT_GT(key, 0u);
    const QSqlRecord row = ReadRow(db, key);
    EXPECT_EQ(row.value("r_endtime").toLongLong(), 2147483647);
    EXPECT_EQ(row.value("r_laps").toLongLong(), 2147483647);
    EXPECT_EQ(row.value("r_besttime").toLongLong(), 2147483647);

    QFile log(db.Engine().EventLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("results.r_endtime")) << text.toStdString();
    EXPECT_TRUE(text.contains("results.r_laps"));
    // The trailing colon ties the check to r_besttime alone, not to r_besttime_n or
    // r_besttime_ori.
    EXPECT_FALSE(text.contains("results.r_besttime:"));
}

} // namespace
