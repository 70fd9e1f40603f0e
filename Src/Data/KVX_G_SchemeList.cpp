/*
 * Looks up timing schemes by scheme id and appends the default one.
 */
#include "KVX_G_SchemeList.h"

TKVX_G_Scheme* TKVX_G_SchemeList::FindById(quint32 id) const {
    // Null entries are skipped, and with duplicate ids the earliest entry wins.
    for (TKVX_G_Scheme* scheme : *this)
        if (scheme && scheme->SchemeId == id)
            return scheme;
    return nullptr;
}

TKVX_G_Scheme* TKVX_G_SchemeList::AddDefault(int minLapTimeMs) {
    auto* scheme = new TKVX_G_Scheme;
    scheme->SetDefaults(minLapTimeMs);
    Add(scheme);
    return scheme;
}
