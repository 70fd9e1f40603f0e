/*
 * Add trims the front of the deque before it appends, and a MaxCount of 0 counts as 1. So with
 * MaxCount 0 or 1 only the newest value remains.
 */
#include "WordList.h"

#include <algorithm>

int TWordList::Add(quint16 value) {
    if (MaxCount >= 0)
        while (Count() >= std::max(MaxCount, 1))
            FItems.pop_front();
    FItems.push_back(TItem{value});
    return Count() - 1;
}

const TWordList::TItem* TWordList::GetItem(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return &FItems[size_t(index)];
}
