/*
 * Tests TCore_TxManager::Lookup, which maps transponder-number text to the position stored in an
 * assigned transponder list.
 */
#include "Core_TxManager.h"
#include "KVX_TransponderList.h"

#include <gtest/gtest.h>

TEST(Core_TxManagerTest, LookupGivesPositionOfTransponderNumber) {
    TCore_TxManager manager;
    EXPECT_EQ(manager.Lookup("100"), 0); // no list assigned

    TKVX_TransponderList list;
    for (auto [number, position] : {std::pair{100, 1}, {0, 7}, {-5, 9}, {100, 3}}) {
        // Entries are allocated with new and handed to the list.
        auto* tx = new TKVX_Transponder;
        tx->Number = number;
        tx->Position = quint16(position);
        list.Add(tx);
    }
    manager.SetList(&list);
    struct Case {
        const char* text;
        quint16 position;
    };
    // The first entry for number 100 wins, and text that does not parse matches number 0. Both -5
    // and a number with no entry give 0, even though an entry with -5 exists.
    const Case cases[] = {{"100", 1}, {"abc", 7}, {"-5", 0}, {"200", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(manager.Lookup(c.text), c.position) << c.text;
}
