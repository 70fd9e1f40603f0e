/*
 * Looks up qualifying schemes by scheme id and appends the default one.
 */
#include "KVX_H_SchemeList.h"

TKVX_H_Scheme* TKVX_H_SchemeList::FindById(quint32 id) const {
    // Null entries are skipped, and with duplicate ids the earliest entry wins.
    for (TKVX_H_Scheme* scheme : *this)
        if (scheme && scheme->SchemeId == id)
            return scheme;
    return nullptr;
}

TKVX_H_Scheme* TKVX_H_SchemeList::AddDefault() {
    auto* scheme = new TKVX_H_Scheme;
    scheme->SetDefaults();
    Add(scheme);
    return scheme;
}
