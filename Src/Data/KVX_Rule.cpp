/*
 * Resets a rule's base fields, then empties its texts and drops every scheme pointer.
 */
#include "KVX_Rule.h"

void TKVX_Rule::Clear() {
    TBaseObject::Clear();
    Name.clear();
    Description.clear();
    FTrainingScheme = nullptr;
    FQualyScheme = nullptr;
    FFinalScheme = nullptr;
    FFourthScheme = nullptr;
}
