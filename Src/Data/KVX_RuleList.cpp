/*
 * Sorts rules by name and builds the default rule, which has key 1.
 */
#include "KVX_RuleList.h"

void TKVX_RuleList::Sort() {
    SortByText([](const TKVX_Rule& rule) { return rule.Name; });
}

TKVX_Rule* TKVX_RuleList::AddDefault(TKVX_H_Scheme* qualyScheme) {
    auto* rule = new TKVX_Rule;
    // Clearing first leaves every scheme pointer null, so only the qualifying scheme is set.
    rule->Clear();
    rule->Key = 1;
    rule->Name = "Default Rule";
    rule->SetQualyScheme(qualyScheme);
    Add(rule);
    return rule;
}
