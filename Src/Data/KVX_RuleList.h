#pragma once
// An owning list of rules, sorted by name. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Rule.h"

class TKVX_RuleList : public TBaseList<TKVX_Rule, TListOwnership::OwnsItems> {
public:
    void Sort() override;
    // Appends rule 1 "Default Rule" with the given qualifying scheme, without sorting.
    TKVX_Rule* AddDefault(TKVX_H_Scheme* qualyScheme);
};
