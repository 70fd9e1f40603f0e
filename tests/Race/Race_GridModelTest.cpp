/*
 * Checks the update bracket of TRace_GridModel. TUpdateScope opens the bracket and closes it when
 * the scope ends, even on an early return. Brackets nest, and OnChanged is called once, when the
 * outermost one closes, and only if rows were set inside. Clear notifies at once, and an unmatched
 * EndUpdate leaves the model closed.
 */
#include "Race_GridModel.h"

#include <gtest/gtest.h>

namespace {

TEST(Race_GridModelTest, ObserverHearsOnceWhenTheOutermostBracketCloses) {
    TRace_GridModel model;
    int changes = 0;
    model.OnChanged = [&] { ++changes; };
    {
        TRace_GridModel::TUpdateScope outer(model);
        {
            TRace_GridModel::TUpdateScope inner(model);
            model.SetRows(std::vector<TRace_GridModel::TRow>(3));
        }
        EXPECT_EQ(changes, 0);
        EXPECT_TRUE(model.UpdateOpen());
    }
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(model.UpdateOpen());
    EXPECT_EQ(model.RowCount(), 3);
    EXPECT_EQ(model.Revision(), 1u);

    { TRace_GridModel::TUpdateScope nothing(model); }
    EXPECT_EQ(changes, 1); // a bracket without new rows tells nobody
    model.Clear();
    EXPECT_EQ(changes, 2);
    // A row past the end, here after Clear, comes back as nullptr.
    EXPECT_EQ(model.Row(0), nullptr);
    model.EndUpdate(); // an unmatched close is harmless
    EXPECT_FALSE(model.UpdateOpen());
}

// However a refresh is left, its bracket is closed.
TEST(Race_GridModelTest, ScopeClosesTheBracketOnAnEarlyExit) {
    TRace_GridModel model;
    const auto refresh = [&](bool fail) {
        TRace_GridModel::TUpdateScope update(model);
        if (fail)
            return;
        model.SetRows(std::vector<TRace_GridModel::TRow>(1));
    };
    refresh(true);
    EXPECT_FALSE(model.UpdateOpen());
    refresh(false);
    EXPECT_FALSE(model.UpdateOpen());
    EXPECT_EQ(model.RowCount(), 1);
}

} // namespace
