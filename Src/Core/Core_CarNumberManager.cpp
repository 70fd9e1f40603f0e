/*
 * Gives each transponder text a number by linear search; a text not seen before is appended as
 * list size plus one.
 */
#include "Core_CarNumberManager.h"

quint32 TCore_CarNumberManager::GetNumber(const QString& text) {
    for (const TLookupItem& item : FItems)
        if (item.Number != 0 && item.Text == text)
            return item.Number;
    FItems.push_back({quint32(FItems.size() + 1), text});
    return FItems.back().Number;
}
