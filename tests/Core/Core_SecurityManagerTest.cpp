/*
 * Tests TCore_SecurityManager's menu switching and its four address lock lists. The manager takes
 * a callback that receives a name and an enabled flag. The tests record the last value per name in
 * a map and compare it with the expected set. TCore_LockList is also checked on its own for
 * exact-match refusal of addresses.
 */
#include "Core_SecurityManager.h"

#include <gtest/gtest.h>
#include <map>

TEST(Core_SecurityManagerTest, InitMenusEnablesTheMenusAndOnlyTheQualifyingKind) {
    std::map<QString, bool> state;
    TCore_SecurityManager manager([&](const QString& name, bool enabled) { state[name] = enabled; });
    // Construction alone reports each of these names. Among the race types only the qualifying one
    // is enabled, and classification starts disabled.
    const std::map<QString, bool> expected = {
        {"dxBsiFile", true},    {"dxBsiRace", true},        {"dxBsiMainData", true}, {"dxBsiConfiguration", true},
        {"dxBsiTools", true},   {"dxBsiWindows", true},     {"dxBsiHelp", true},     {"dxBsiClassification", false},
        {"actQualyRace", true}, {"actTrainingRace", false}, {"actFinalRace", false},
    };
    EXPECT_EQ(state, expected);
}

TEST(Core_SecurityManagerTest, OpeningAndClosingTheRaceWindowLeavesTrainingAndFinalEnabled) {
    std::map<QString, bool> state;
    TCore_SecurityManager manager([&](const QString& name, bool enabled) { state[name] = enabled; });
    // Locking turns off the three other race types. Unlocking turns them back on, while the
    // qualifying one stays enabled.
    manager.LockRaceTypes(true);
    EXPECT_FALSE(state["actTrainingRace"] || state["actFinalRace"] || state["actOnlineRace"]);
    manager.LockRaceTypes(false);
    EXPECT_TRUE(state["actTrainingRace"] && state["actFinalRace"] && state["actOnlineRace"]);
    EXPECT_TRUE(state["actQualyRace"]);
}

TEST(Core_SecurityManagerTest, LockListsStartEmptyAndRefuseNothing) {
    TCore_SecurityManager manager;
    for (TCore_LockList* list : {&manager.VoiceLockList(), &manager.BoardLockList(), &manager.SignalLockList(),
                                 &manager.PublisherLockList()}) {
        EXPECT_EQ(list->Count(), 0);
        EXPECT_FALSE(list->IsLocked("127.0.0.1"));
        EXPECT_EQ(list->GetItem(0), nullptr);
    }
}

TEST(Core_SecurityManagerTest, ALockedItemRefusesExactlyItsAddress) {
    TCore_LockList list;
    // The second argument marks whether an entry refuses. An entry added with false is listed but
    // refuses nothing.
    list.Add("192.168.0.5", true);
    list.Add("192.168.0.9", false);
    struct Case {
        const char* Address;
        bool Locked;
    };
    // Matching is whole-string, so a longer address, a prefix, a leading space or an empty string
    // is not refused.
    const Case cases[] = {{"192.168.0.5", true},   {"192.168.0.50", false}, {"192.168.0.", false},
                          {" 192.168.0.5", false}, {"192.168.0.9", false},  {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(list.IsLocked(c.Address), c.Locked) << c.Address;
}
