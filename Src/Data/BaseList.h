#pragma once
// Base of every record list. The ownership is part of the list's type:
//   TBaseList<T, TListOwnership::OwnsItems>    frees its items when destroyed;
//   TBaseList<T, TListOwnership::RefersToItems> never frees on destruction (the items belong
//                                               to someone else, e.g. the master data).
// FreeAll, DeleteByKey and FreeAndDelete free items in both kinds: only the items' owner calls
// them. Look-ups by index return nullptr at or beyond the count (and for a negative index);
// FindByKey returns the first item in list order. Name-sorted lists override Sort with
// SortByText, a stable sort in the order of the program's language, as the tables sort (equal
// texts keep their order).
// Threads: window thread only.

#include "Core_NameOrder.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <utility>
#include <vector>

enum class TListOwnership { OwnsItems, RefersToItems };

template <class T, TListOwnership Ownership> class TBaseList {
public:
    static constexpr bool OwnsItems = Ownership == TListOwnership::OwnsItems;

    TBaseList() = default;
    virtual ~TBaseList() {
        if constexpr (OwnsItems)
            FreeAll();
    }
    TBaseList(const TBaseList&) = delete;
    TBaseList& operator=(const TBaseList&) = delete;

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }

    // Appends the item and returns its index; sorts the list afterwards when asked.
    int Add(T* item, bool sort = false) {
        FItems.push_back(item);
        const int index = Count() - 1;
        if (sort)
            Sort();
        return index;
    }
    // Inserts at the index (clamped to 0..Count).
    void Insert(int index, T* item) {
        index = std::clamp(index, 0, Count());
        FItems.insert(FItems.begin() + index, item);
    }

    T* GetItem(int index) const { return index >= 0 && index < Count() ? FItems[size_t(index)] : nullptr; }

    T* FindByKey(quint32 key) const {
        for (T* item : FItems)
            if (item && item->Key == key)
                return item;
        return nullptr;
    }

    int IndexOf(const T* item) const {
        const auto it = std::find(FItems.begin(), FItems.end(), item);
        return it == FItems.end() ? -1 : int(it - FItems.begin());
    }

    // Removes the item at the index without freeing it.
    void Delete(int index) {
        if (index >= 0 && index < Count())
            FItems.erase(FItems.begin() + index);
    }
    // Removes the first occurrence of the item without freeing it; false when absent.
    bool Remove(const T* item) {
        const int index = IndexOf(item);
        Delete(index);
        return index >= 0;
    }
    // Frees the item at the index and removes it.
    void FreeAndDelete(int index) {
        if (index < 0 || index >= Count())
            return;
        T* item = FItems[size_t(index)];
        FItems.erase(FItems.begin() + index);
        delete item;
    }
    // Frees the first item with the key and removes it; false when there is none.
    bool DeleteByKey(quint32 key) {
        for (int i = 0; i < Count(); ++i) {
            if (FItems[size_t(i)] && FItems[size_t(i)]->Key == key) {
                FreeAndDelete(i);
                return true;
            }
        }
        return false;
    }
    // Empties the list without freeing.
    void Clear() { FItems.clear(); }
    // Frees every item, last to first (null entries are skipped), and empties the list.
    void FreeAll() {
        std::vector<T*> items;
        items.swap(FItems);
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            delete *it;
    }

    virtual void Sort() {}

    const std::vector<T*>& Items() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    QChar Delimiter = ';';

protected:
    // Stable sort by a text of each item in the order of the program's language ("Öztürk"
    // beside "Oz…", upper case first among texts equal but for case); null entries go last.
    // Each item's text is taken once.
    template <class TextOf> void SortByText(TextOf textOf) {
        if (FItems.size() < 2)
            return;
        std::vector<std::pair<QString, T*>> keyed;
        keyed.reserve(FItems.size());
        for (T* item : FItems)
            keyed.emplace_back(item ? QString(textOf(*item)) : QString(), item);
        const TCore_NameOrder order = TCore_NameOrder::Current();
        std::stable_sort(keyed.begin(), keyed.end(), [&order](const auto& a, const auto& b) {
            if (!a.second || !b.second)
                return a.second && !b.second;
            return order.Less(a.first, b.first);
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            FItems[i] = keyed[i].second;
    }

    std::vector<T*> FItems;
};
