// The transponder log window.
#include "Flow_TxLogFile.h"

#include "Core_TextIds.h"
#include "KVX_Lap.h"
#include "KVX_UserAdds.h"
#include "RaceFixture.h"

#include <QImage>
#include <QTableWidget>
#include <gtest/gtest.h>

// Each case pairs a raw value with its expected battery and hit codes; for example, value 0 gives
// battery code 2, which the passing test below shows as red, and value 29 gives hit code 6, which
// CodeColor maps to yellow.
TEST(Flow_TxLogFileTest, SignalCodesFollowTheTrafficLight) {
    struct Case {
        qint32 Value;
        int Battery;
        int Hits;
    };
    const Case cases[] = {{0, 2, 2}, {1, 6, 2}, {3, 4, 2}, {5, 4, 2}, {6, 4, 6}, {29, 4, 6}, {30, 4, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(TFlow_TxLogFile::BatteryCode(c.Value), c.Battery) << c.Value;
        EXPECT_EQ(TFlow_TxLogFile::HitsCode(c.Value), c.Hits) << c.Value;
    }
    EXPECT_EQ(TGUI_TxLogFileDlg::CodeColor(6), QColor("#FFFF00"));
    // Code 3 is not one that BatteryCode or HitsCode returns for these values, and CodeColor gives
    // an invalid colour for it, so the cell keeps its plain background.
    EXPECT_FALSE(TGUI_TxLogFileDlg::CodeColor(3).isValid());
}

TEST(Flow_TxLogFileTest, EveryPassingGetsARowAndTheListStartsEmptyWhenReopened) {
    TRaceFixture fx({"1001"});
    TFlow_TxLogFile log;
    // The manager feeds the fixture's passings into this log; it is detached at the end because
    // the local log is destroyed before the fixture.
    fx.Manager().SetTxLog(&log);
    log.SetLogging(true);
    ASSERT_NE(log.Form(), nullptr);
    fx.Prepare();
    fx.Start();
    fx.PassAt("1001", 1000);
    TKVX_Lap unknown;
    unknown.TxNr = "99999";
    unknown.HitNr = 29;
    unknown.BatteryLoop = 0;
    // A transponder the race doesn't know, passed with no driver, still gets a row: car 0, name
    // "-", index 2 as the second passing.
    log.LogPassing(unknown, nullptr, 0);

    QTableWidget* table = log.Form()->cxLogfileTable;
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, TGUI_TxLogFileDlg::kCarNr)->data(Qt::DisplayRole).toInt(), 1);
    EXPECT_EQ(table->item(0, TGUI_TxLogFileDlg::kDriverName)->text(), "Driver 1001 First");
    EXPECT_EQ(table->item(1, TGUI_TxLogFileDlg::kIndex)->data(Qt::DisplayRole).toInt(), 2);
    EXPECT_EQ(table->item(1, TGUI_TxLogFileDlg::kCarNr)->data(Qt::DisplayRole).toInt(), 0);
    EXPECT_EQ(table->item(1, TGUI_TxLogFileDlg::kDriverName)->text(), "-");
    EXPECT_EQ(table->item(1, TGUI_TxLogFileDlg::kTxType)->text(),
              TGUI_TxLogFileDlg::LanguageText(TextId::kTransponderPersonal));
    EXPECT_EQ(table->item(1, TGUI_TxLogFileDlg::kAkku)->background().color(), QColor("#FF0000"));
    EXPECT_EQ(table->item(1, TGUI_TxLogFileDlg::kHitz)->background().color(), QColor("#FFFF00"));
    // The newest passing becomes the current row.
    EXPECT_EQ(table->currentRow(), 1);

    // Turning logging off drops the form, so turning it on again builds a new, empty table.
    log.SetLogging(false);
    EXPECT_EQ(log.Form(), nullptr);
    log.SetLogging(true);
    EXPECT_EQ(log.Form()->cxLogfileTable->rowCount(), 0);
    fx.Manager().SetTxLog(nullptr);
}

// The newest row is the selected one: its traffic lights must show in the painted view, not
// the selection colour.
TEST(Flow_TxLogFileTest, SelectedNewestRowStillShowsItsTrafficLights) {
    TRaceFixture fx({"1001"});
    TFlow_TxLogFile log;
    log.SetLogging(true);
    ASSERT_NE(log.Form(), nullptr);
    TKVX_Lap lap;
    lap.TxNr = "99999";
    lap.HitNr = 29;      // yellow
    lap.BatteryLoop = 0; // red
    log.LogPassing(lap, nullptr, 0);
    QTableWidget* table = log.Form()->cxLogfileTable;
    // The grab needs laid-out cells of real size to sample.
    log.Form()->resize(900, 400);
    ASSERT_EQ(table->currentRow(), 0);
    ASSERT_TRUE(table->selectionModel()->isRowSelected(0, {}));

    const QImage shown = table->viewport()->grab().toImage();
    const auto colourAt = [&](int column) {
        const QRect cell = table->visualItemRect(table->item(0, column));
        // Three pixels in from the cell's corner keeps the sample off the grid lines.
        return QColor(shown.pixel(cell.left() + 3, cell.top() + 3));
    };
    EXPECT_EQ(colourAt(TGUI_TxLogFileDlg::kAkku), QColor("#FF0000"));
    EXPECT_EQ(colourAt(TGUI_TxLogFileDlg::kHitz), QColor("#FFFF00"));
    // The rest of the row still shows the selection.
    EXPECT_EQ(colourAt(TGUI_TxLogFileDlg::kDriverName), table->palette().color(QPalette::Highlight));
    log.SetLogging(false);
}
