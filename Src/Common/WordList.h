#pragma once
// A first-in-first-out list of 16-bit values, bounded by MaxCount: when full, adding drops the
// oldest value first. Threads: one instance belongs to one thread.

#include <QtGlobal>
#include <deque>

class TWordList {
public:
    struct TItem {
        quint16 Value = 0;
    };

    // -1: unbounded.
    int MaxCount = -1;

    // Appends the value (dropping the oldest when full) and returns its index.
    int Add(quint16 value);
    // The item at the index (0 = the oldest), or null when there is none.
    const TItem* GetItem(int index) const;
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::deque<TItem> FItems;
};
