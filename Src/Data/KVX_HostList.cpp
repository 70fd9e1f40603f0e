/*
 * Orders hosts by their first text and builds the default host.
 */
#include "KVX_HostList.h"

void TKVX_HostList::Sort() {
    SortByText([](const TKVX_Host& host) { return host.Name(); });
}

TKVX_Host* TKVX_HostList::AddDefault(const std::function<void(TKVX_Track*)>& bindScheme) {
    auto* host = new TKVX_Host;
    host->Key = 1;
    host->SetName("&lt;HOSTNAME&gt;");
    // The track is created and bound before the host is appended to the list.
    host->AddDefaultTrack(bindScheme);
    Add(host);
    return host;
}
