/*
 * Empties a host's texts and builds its default track.
 */
#include "KVX_Host.h"

// The tracks and base fields are left as they are.
void TKVX_Host::Clear() {
    for (QString& text : Texts)
        text.clear();
}

TKVX_Track* TKVX_Host::AddDefaultTrack(const std::function<void(TKVX_Track*)>& bindScheme) {
    auto* track = new TKVX_Track;
    track->Key = 1;
    track->TimingSchemeId = 1;
    track->Name = "&lt;TRACKNAME&gt;";
    track->Length = 150;
    // The binder runs before the track joins the list, so it sees a track that is not yet listed.
    if (bindScheme)
        bindScheme(track);
    FTracks.Add(track);
    return track;
}
