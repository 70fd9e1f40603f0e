#pragma once
// All persons, sorted by full name. The list refers to its persons: the master data frees
// them. Threads: window thread only.

#include "BaseList.h"
#include "KVX_User.h"

class TKVX_UserList : public TBaseList<TKVX_User, TListOwnership::RefersToItems> {
public:
    // Stable order of the full names, as the program's language sorts them.
    void Sort() override;
    // Every person becomes absent now.
    void ResetAllStates();
    // Appends one person per row of "users" in key order, then sorts once. A value out of
    // range (a key that is not positive, a block number or validity beyond 16 bits, a club key
    // beyond 32 bits) is logged; the row is skipped for a bad key, otherwise the value keeps
    // its default and the rest loads. False when the database failed.
    bool LoadFromDatabase();
};
