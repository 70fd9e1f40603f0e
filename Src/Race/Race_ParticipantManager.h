#pragma once
// The participant list of a section: the entries taking part on the race day. The list refers
// to the entries; it never frees them.
// Threads: window thread only.

#include <QtGlobal>
#include <memory>

class TKVX_UserAdds;
class TKVX_UserAddsList;

class TRace_ParticipantManager {
public:
    TRace_ParticipantManager();
    ~TRace_ParticipantManager();
    TRace_ParticipantManager(const TRace_ParticipantManager&) = delete;
    TRace_ParticipantManager& operator=(const TRace_ParticipantManager&) = delete;

    // Appends the entry and returns its index.
    int Add(TKVX_UserAdds* entry);
    void Move(int from, int to);
    // With deleteRow, the entry's race-day row is deleted first (bound values); the entry is
    // removed from the list, not freed. False for an index at or beyond the count.
    bool Remove(int index, quint32 sectionId, bool deleteRow);
    int Count() const;
    TKVX_UserAdds* GetEntry(int index) const;
    bool Contains(const TKVX_UserAdds* entry) const;
    int IndexOf(const TKVX_UserAdds* entry) const;
    // Stable sort by the persons' full names, case-sensitive.
    void SortByDriverName();

    TKVX_UserAddsList* List() const { return FList.get(); }

private:
    std::unique_ptr<TKVX_UserAddsList> FList;
};
