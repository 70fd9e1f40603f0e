/*
 * Clears the base fields and three unowned references; SetRefs overwrites all three together, with
 * nulls accepted and nothing checked.
 */
#include "KVX_ControlItem.h"

void TKVX_ControlItem::Clear() {
    TBaseObject::Clear();
    FSection = nullptr;
    FGroup = nullptr;
    FHeat = nullptr;
}

void TKVX_ControlItem::SetRefs(TKVX_Section* section, TKVX_Group* group, TKVX_Heat* heat) {
    FSection = section;
    FGroup = group;
    FHeat = heat;
}
