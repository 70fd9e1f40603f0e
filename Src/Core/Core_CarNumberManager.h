#pragma once
// One car number per transponder text for the whole program run: 1, 2, 3, ... in the order
// the texts first appear. Threads: window thread only.

#include "LookupItem.h"

#include <QString>
#include <vector>

class TCore_CarNumberManager {
public:
    // The text's number (exact, case-sensitive match); a new text gets count + 1.
    quint32 GetNumber(const QString& text);
    int Count() const { return int(FItems.size()); }

private:
    std::vector<TLookupItem> FItems;
};
