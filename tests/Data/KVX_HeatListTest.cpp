/*
 * Checks heat lookup by number, where a duplicate number resolves to the first heat, and that
 * SetTrack reaches only the heats already in the list.
 */
#include "KVX_HeatList.h"
#include "KVX_Track.h"

#include <gtest/gtest.h>

TEST(KVX_HeatListTest, FindByNumberReturnsFirstMatch) {
    TKVX_HeatList heats;
    for (int number : {1, 2, 2}) {
        auto* heat = new TKVX_Heat;
        heat->Number = number;
        heats.Add(heat);
    }
    EXPECT_EQ(heats.FindByNumber(2), heats.Get(1));
    EXPECT_EQ(heats.FindByNumber(3), nullptr);
    EXPECT_EQ(heats.Get(3), nullptr);
}

TEST(KVX_HeatListTest, SetTrackReachesHeatsPresentAtTheCall) {
    TKVX_Track track;
    TKVX_HeatList heats;
    heats.SetTrack(&track); // empty list: only stored
    EXPECT_EQ(heats.Track(), &track);
    heats.Add(new TKVX_Heat);
    // A heat added after SetTrack has no track until SetTrack is called again.
    EXPECT_EQ(heats.Get(0)->Track(), nullptr);
    heats.SetTrack(&track);
    EXPECT_EQ(heats.Get(0)->Track(), &track);
}
