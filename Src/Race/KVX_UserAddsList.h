#pragma once
// A list of participant entries that only refers to them: destroying the list frees no entry.
// The master data frees the entries it loaded; a group frees the provisional entries it owns.
// Threads: window thread only.

#include "BaseList.h"
#include "KVX_UserAdds.h"

#include <QString>
#include <functional>

class TKVX_UserAddsList : public TBaseList<TKVX_UserAdds, TListOwnership::RefersToItems> {
public:
    // The first entry, in list order, that carries the text in transponder 1, 2, 3, 4 or the
    // temporary transponder (compared in that order, as numbers: "01001" is "1001"; a text that
    // is no number exactly, without surrounding blanks). It becomes the entry's active
    // transponder. An empty text matches nothing, and an empty slot never matches.
    TKVX_UserAdds* FindByTransponder(const QString& text) const;

    // Appends one new entry per row of "user_adds", in key order, each handed to bind (when
    // given) before it is appended. A value out of range is skipped and logged; the rest of
    // the row and the other rows load. False when the database failed.
    bool LoadFromDatabase(const std::function<void(TKVX_UserAdds*)>& bind = {});
};
