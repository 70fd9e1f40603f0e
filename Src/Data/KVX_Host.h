#pragma once
// The host club with its tracks (owned). No table. Threads: window thread only.

#include "BaseObject.h"
#include "KVX_TrackList.h"

#include <QString>
#include <array>
#include <functional>

class TKVX_Host : public TBaseObject {
public:
    static constexpr int kTextCount = 8;

    TKVX_Host() = default;

    // Empties the eight texts.
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    // The first text.
    QString Name() const { return Texts[0]; }
    void SetName(const QString& name) { Texts[0] = name; }

    // Adds track 1 "&lt;TRACKNAME&gt;", length 150, scheme id 1, bound by bindScheme
    // (the master data's track-scheme binding), without sorting.
    TKVX_Track* AddDefaultTrack(const std::function<void(TKVX_Track*)>& bindScheme = {});
    TKVX_Track* GetTrack(int index) const { return FTracks.GetItem(index); }
    TKVX_Track* FindTrack(quint32 key) const { return FTracks.FindByKey(key); }
    TKVX_TrackList& Tracks() { return FTracks; }
    const TKVX_TrackList& Tracks() const { return FTracks; }

    std::array<QString, kTextCount> Texts;

private:
    TKVX_TrackList FTracks;
};
