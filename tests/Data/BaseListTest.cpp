/*
 * Checks the generic item list through a small item type whose constructor and destructor count
 * live instances in a shared counter, so each test can tell whether the list deleted its items.
 * The named list sorts by its Name text. That lets the tests cover sorted adding with
 * language-aware order, stable sorting, lookups by index and key, freeing with null entries, and
 * the difference between owning and referring lists on destruction.
 */
#include "BaseList.h"
#include "BaseObject.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {
// Count of live TItem objects. Tests compare it with absolute values such as 2 or 0, so every test
// must leave it at 0 when it ends.
int gAlive = 0;

class TItem : public TBaseObject {
public:
    // Key is assigned in the body because it belongs to the base class and cannot appear in this
    // initialiser list.
    explicit TItem(QString name = {}, quint32 key = 0) : Name(std::move(name)) {
        Key = key;
        ++gAlive;
    }
    ~TItem() override { --gAlive; }
    // The persistence hooks do nothing, so the list is tested without any database.
    void Reset() override {}
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }
    QString Name;
};

template <TListOwnership O> class TNamedList : public TBaseList<TItem, O> {
public:
    void Sort() override {
        this->SortByText([](const TItem& item) { return item.Name; });
    }
};
using TOwning = TNamedList<TListOwnership::OwnsItems>;
using TReferring = TNamedList<TListOwnership::RefersToItems>;

// Flattens a list into its names in list order. A null entry is written as a dash, so it stays
// visible in the comparison.
QStringList Names(const TOwning& list) {
    QStringList names;
    for (const TItem* item : list)
        names << (item ? item->Name : "-");
    return names;
}
} // namespace

// Each case adds names one by one with the sorted flag set. Zeller lands after mayer, so case is
// not compared first. Öztürk falls between Oz and Zimmermann. Names that differ only by case end
// with Smith before smith, whatever the adding order.
TEST(BaseListTest, SortedAddOrdersByNameAsTheLanguageSortsKeepingEqualOrder) {
    struct Case {
        QStringList added;
        QStringList sorted;
    };
    const Case cases[] = {
        {{"b"}, {"b"}},
        {{"b", "a", "c"}, {"a", "b", "c"}},
        {{"Zeller", "mayer"}, {"mayer", "Zeller"}},
        {{"Zimmermann", "Öztürk", "Oz"}, {"Oz", "Öztürk", "Zimmermann"}},
        {{"smith", "Smith"}, {"Smith", "smith"}},
        {{"Smith Tom", "Smith Anna"}, {"Smith Anna", "Smith Tom"}},
        {{"x", "a", "x", "a"}, {"a", "a", "x", "x"}},
    };
    for (const Case& c : cases) {
        TOwning list;
        for (const QString& name : c.added)
            list.Add(new TItem(name), true);
        EXPECT_EQ(Names(list), c.sorted) << c.added.join(",").toStdString();
    }
    EXPECT_EQ(gAlive, 0);
}

// Keys 1 and 3 share a name. After Sort, key 2 (other) comes first and 1 stays before 3, so equal
// names keep their insertion order.
TEST(BaseListTest, SortKeepsInsertionOrderOfEqualNames) {
    TOwning list;
    list.Add(new TItem("same", 1));
    list.Add(new TItem("other", 2));
    list.Add(new TItem("same", 3));
    list.Sort();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0)->Key, 2u);
    EXPECT_EQ(list.GetItem(1)->Key, 1u);
    EXPECT_EQ(list.GetItem(2)->Key, 3u);
}

TEST(BaseListTest, LookupsByIndexAndKey) {
    TOwning list;
    TItem* first = new TItem("a", 7);
    list.Add(first);
    list.Add(new TItem("b", 7));
    // Index 2 is one past the end of a two-item list, and -1 is negative. Both give null.
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    // Both items carry key 7. FindByKey returns the first one added, and DeleteByKey removes only
    // that one, leaving b.
    EXPECT_EQ(list.FindByKey(7), first);
    EXPECT_EQ(list.FindByKey(8), nullptr);
    EXPECT_TRUE(list.DeleteByKey(7));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->Name, "b");
    // No item has key 8, so nothing is removed and false is returned.
    EXPECT_FALSE(list.DeleteByKey(7 + 1));
}

TEST(BaseListTest, FreeAllSkipsNullEntriesAndEmptiesList) {
    TReferring list;
    list.Add(new TItem("a"));
    // A null entry sits between two real items. FreeAll must skip it, still delete both items and
    // empty the list, even though this list type does not own its items.
    list.Add(nullptr);
    list.Add(new TItem("b"));
    EXPECT_EQ(gAlive, 2);
    list.FreeAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(gAlive, 0);
}

TEST(BaseListTest, OnlyOwningListFreesItsItemsWhenDestroyed) {
    // OwnsItems is a compile-time constant of each list type.
    static_assert(TOwning::OwnsItems && !TReferring::OwnsItems);
    // This item lives on the stack, so the referring list must not delete it when it goes out of
    // scope.
    TItem kept("kept");
    {
        TReferring refers;
        refers.Add(&kept);
    }
    EXPECT_EQ(gAlive, 1);
    {
        TOwning owns;
        owns.Add(new TItem("freed"));
        EXPECT_EQ(gAlive, 2);
    }
    // Only the owning list's item was deleted. The stack item still counts as alive until the test
    // returns.
    EXPECT_EQ(gAlive, 1);
}
