/*
 * Checks how a frequency shows as text and how the manager returns the first list entry that
 * matches a channel id or an exact text.
 */
#include "Core_ChannelManager.h"
#include "KVX_FrequencyList.h"

#include <gtest/gtest.h>

TEST(Core_ChannelManagerTest, FrequencyText) {
    struct Case {
        quint32 kHz;
        const char* text;
    };
    const Case cases[] = {{27145, "27.145"}, {435125, "435.125"}, {1234, "."}, {0, "."}, {2400000, "."}};
    for (const Case& c : cases) {
        TKVX_Frequency frequency;
        frequency.FrequencyKHz = c.kHz;
        EXPECT_EQ(frequency.Text(), c.text) << c.kHz;
    }
}

TEST(Core_ChannelManagerTest, FindsFirstChannelByIdOrText) {
    TKVX_FrequencyList list;
    // Id 2 and 27145 kHz each occur twice, so the lookups below show that the first match in list
    // order wins.
    for (auto [id, kHz] : {std::pair{1u, 27145u}, {2u, 40665u}, {2u, 27145u}}) {
        auto* frequency = new TKVX_Frequency;
        frequency->ChannelId = id;
        frequency->FrequencyKHz = kHz;
        list.Add(frequency);
    }
    TCore_ChannelManager manager(&list);
    EXPECT_EQ(manager.FindById(2), list.GetItem(1));
    EXPECT_EQ(manager.FindByText("27.145"), list.GetItem(0));
    // Text must match exactly; one extra trailing digit finds nothing.
    EXPECT_EQ(manager.FindByText("27.1450"), nullptr);
    EXPECT_EQ(manager.FindById(9), nullptr);

    TKVX_FrequencyList empty;
    TCore_ChannelManager none(&empty);
    EXPECT_EQ(none.FindById(1), nullptr);
    EXPECT_EQ(none.FindByText("."), nullptr);
}
