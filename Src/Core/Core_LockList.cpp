/*
 * Answers whether a login address is refused by scanning the items in the order they were added.
 * Each item is held through unique_ptr, so a pointer from GetItem stays valid while later items
 * are added, until Clear.
 */
#include "Core_LockList.h"

bool TCore_LockList::IsLocked(const QString& address) const {
    for (const auto& item : FItems)
        if (item->Locked && item->Name.compare(address, Qt::CaseSensitive) == 0)
            return true;
    return false;
}

const TCore_LockList::TItem* TCore_LockList::GetItem(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

void TCore_LockList::Add(const QString& name, bool locked) {
    auto item = std::make_unique<TItem>();
    item->Name = name;
    item->Locked = locked;
    FItems.push_back(std::move(item));
}
