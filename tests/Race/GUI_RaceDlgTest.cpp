// The race window's clock and layout.
#include "GUI_RaceDlg.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

TEST(GUI_RaceDlgTest, SpacerCentresTheClockAndNeverDropsBelowOne) {
    struct Case {
        int Panel;
        int Clock;
        int Expected;
    };
    const Case cases[] = {{1000, 160, 420}, {161, 160, 1}, {165, 160, 2}, {100, 160, 1}, {0, 160, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(TGUI_RaceDlg::SpacerWidth(c.Panel, c.Clock), c.Expected) << c.Panel;
}

TEST(GUI_RaceDlgTest, ClockDigitsComeFromTheShippedPictures) {
    TTempProgramFolder folder(false);
    for (int d = 0; d < 10; ++d) {
        const QPixmap& picture = TGUI_RaceDlg::DigitPicture(d);
        EXPECT_EQ(picture.size(), QSize(TGUI_RaceDlg::kDigitWidth, TGUI_RaceDlg::kDigitHeight)) << d;
    }
    // Digits differ from one another: each shows its own segments.
    EXPECT_NE(TGUI_RaceDlg::DigitPicture(1).toImage(), TGUI_RaceDlg::DigitPicture(7).toImage());
    EXPECT_NE(TGUI_RaceDlg::DigitPicture(8).toImage(), TGUI_RaceDlg::DigitPicture(0).toImage());
}
