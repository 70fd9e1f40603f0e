// Cell colours of the race grid.
#include "GUI_RaceGridDelegate.h"

#include "GUI_RaceGridModel.h"

#include <gtest/gtest.h>

// Each case is one call to CellColor with a state code, row, column and selection flag, checked
// against the colour named in the case.
TEST(GUI_RaceGridDelegateTest, CellColoursFollowStateRowColumnAndSelection) {
    TGUI_RaceGridDelegate::TColors colors;
    // The six colours are distinct greys, so an expected colour can match only the one field it
    // comes from.
    colors.Line1 = QColor("#010101");
    colors.Line2 = QColor("#020202");
    colors.RaceTimeOver = QColor("#040404");
    colors.MediumTime = QColor("#050505");
    colors.LoopPassed = QColor("#060606");
    colors.LockTime = QColor("#070707");
    constexpr int kDriver = TGUI_RaceGridModel::kDriver;
    constexpr int kInfo = TGUI_RaceGridModel::kInfo;
    struct Case {
        const char* Name;
        quint8 State;
        int Row;
        int Column;
        bool Selected;
        // An invalid QColor means CellColor gives no colour of its own and the selection's colour
        // shows.
        QColor Expected; // invalid: the selection shows
    };
    // Traced from the cases: rows alternate Line1 and Line2; state 2 colours only the info cell
    // with LockTime, even when selected; states 4 to 6 colour the whole row.
    const Case cases[] = {
        {"waiting, even row", 0, 0, kDriver, false, colors.Line1},
        {"waiting, odd row", 0, 1, kDriver, false, colors.Line2},
        {"running, odd row", 1, 3, kDriver, false, colors.Line2},
        {"finished", 4, 1, kDriver, false, colors.RaceTimeOver},
        {"overdue", 5, 2, kDriver, false, colors.MediumTime},
        {"before the start", 6, 0, kDriver, false, colors.LoopPassed},
        {"finished, selected", 4, 1, kDriver, true, QColor()},
        {"blocked shows only in its info cell", 2, 1, kDriver, false, colors.Line2},
        {"blocked info cell", 2, 1, kInfo, false, colors.LockTime},
        {"blocked info cell, selected", 2, 1, kInfo, true, colors.LockTime},
        {"running info cell, selected", 1, 0, kInfo, true, colors.Line1},
        {"finished info cell", 4, 0, kInfo, false, colors.RaceTimeOver},
        {"finished info cell, selected", 4, 0, kInfo, true, QColor()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGUI_RaceGridDelegate::CellColor(c.State, c.Row, c.Column, c.Selected, colors), c.Expected) << c.Name;
}
