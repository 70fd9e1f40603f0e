/*
 * Orders the events by name through the base list's text sort.
 */
#include "KVX_EventList.h"

void TKVX_EventList::Sort() {
    SortByText([](const TKVX_Event& event) { return event.Name; });
}
