#pragma once
// A group: one line-up of drivers that runs its heats together, one row of table "groups".
// It holds its members and the display order in which the race grid shows them (both lists
// only refer to the entries), its heats per race kind (owned, each with its heat data) and
// the current heat.
//
// Provisional entries (made by the race engine for an unknown transponder) belong to the
// group they joined: AppendProvisional takes them over, and they are freed, with their person
// and their live results, when they leave the group (RemoveAutoCreated, or dropping what
// RemoveAt/Remove hand back) or when the group is destroyed.
// Threads: window thread only.

#include "BaseObject.h"
#include "KVX_HeatList.h"
#include "KVX_UserAddsList.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class TKVX_Heat;
class TKVX_Rule;
class TKVX_Track;
class TKVX_UserAdds;

class TKVX_Group : public TBaseObject {
public:
    // SortLive modes.
    enum TSortMode : int { kSortByCarNumber = 0, kSortByBestLap = 1, kSortByBestN = 2 };
    // Car numbers are 8-bit.
    static constexpr quint32 kMaxCarNumber = 255;

    TKVX_Group();
    ~TKVX_Group() override;
    TKVX_Group(const TKVX_Group&) = delete;
    TKVX_Group& operator=(const TKVX_Group&) = delete;

    // Race kind 6 (not yet set), number 0, letter "-", final level 1, final number 1.
    void Clear() override;
    // Frees every heat, clears the current heat and empties the members and the display
    // order (entries are not freed).
    void Reset() override;
    bool Update() override;
    quint32 Insert() override;
    bool Delete() override;
    bool ReadKey();

    TKVX_Rule* Rule() const { return FRule; }
    void SetRule(TKVX_Rule* rule) { FRule = rule; }
    TKVX_Track* Track() const { return FTrack; }
    void SetTrack(TKVX_Track* track) { FTrack = track; }

    // False when the entry is already a member, when another entry of its person is (a person
    // drives in a group once), or when the group has no car number left for it (it then does not
    // join; logged). A negative index puts the entry before the first provisional member (at the
    // end when there is none); otherwise it is inserted at the index and the members are
    // renumbered.
    bool AddParticipant(int index, TKVX_UserAdds* entry);
    // The member other than the entry that is an entry of the entry's person, or nullptr.
    TKVX_UserAdds* MemberOfPerson(const TKVX_UserAdds* entry) const;
    // The first provisional member that joined under one of the entry's transponders (compared
    // as numbers; "0" is none), or nullptr.
    TKVX_UserAdds* ProvisionalOf(const TKVX_UserAdds* entry) const;
    // The provisional member tied to the person with the key that carries the number as his
    // transponder 1 (compared as numbers), or nullptr.
    TKVX_UserAdds* DriverOfPerson(quint32 userKey, const QString& transponder) const;
    // The member entry takes the provisional member's place: the provisional's rows of the
    // group's laps become the entry's (by its pilot id of the group), the entry shows a passing
    // before the start as the provisional did, and the provisional leaves the group and is freed.
    // False, with both members left as they are, when the rows could not be moved or either is no
    // such member.
    bool TakeOverProvisional(TKVX_UserAdds* provisional, TKVX_UserAdds* entry);
    // Index of the first auto-created member, or -1.
    int FirstAutoCreatedIndex() const;
    // Appends the entry to the members and to the display order; its car number of the
    // group's race kind becomes its position. Returns the index.
    int Append(TKVX_UserAdds* entry);
    // Append for a provisional entry, which the group takes over.
    int AppendProvisional(std::unique_ptr<TKVX_UserAdds> entry);
    // Inserts the entry into the members at the index, appends it to the display order and
    // renumbers. False, with the entry left out again, when the renumbering fails.
    bool InsertAt(int index, TKVX_UserAdds* entry);
    // Ordinary members' car numbers of the group's race kind become their positions among the
    // ordinary members, 1 to count; a provisional member keeps his number unless another member
    // holds it, and then takes the smallest free one. Car numbers in a group are unique. False
    // when a number does not fit (more than 255 members).
    bool Renumber();
    // The wanted car number when no member but except holds it, else the smallest free one;
    // 0 when every number up to 255 is taken.
    quint32 FreeCarNumber(quint32 wanted, const TKVX_UserAdds* except) const;
    // Removes the member (its car number of the group's kind becomes 0, it leaves the display
    // order). A provisional entry that the group owned is handed back: dropping it frees it.
    [[nodiscard]] std::unique_ptr<TKVX_UserAdds> RemoveAt(int index);
    [[nodiscard]] std::unique_ptr<TKVX_UserAdds> Remove(TKVX_UserAdds* entry);
    // Only for an auto-created entry: deletes its laps of this group (unless keepLaps), removes
    // it and frees it (with its person and results). False when the entry is no provisional
    // member or its laps could not be deleted (it then stays).
    bool RemoveAutoCreated(TKVX_UserAdds* entry, bool keepLaps = false);
    bool Contains(const TKVX_UserAdds* entry) const;
    TKVX_UserAdds* GetParticipant(int index) const { return FMembers.GetItem(index); }
    int ParticipantCount() const { return FMembers.Count(); }
    const TKVX_UserAddsList& Members() const { return FMembers; }

    // The display order: the members in the order the race grid shows them.
    int OrderCount() const { return int(FOrder.size()); }
    TKVX_UserAdds* OrderItem(int index) const;
    const std::vector<TKVX_UserAdds*>& DisplayOrder() const { return FOrder; }
    // Takes the order when it holds exactly the members (false otherwise, nothing changes).
    bool SetOrder(const std::vector<TKVX_UserAdds*>& order);
    // Moves the entry at position from to position to (both within the order).
    void MoveInOrder(int from, int to);

    // Writes every member's car number of the group's kind as its "pilot" row position.
    bool StorePositions() const;

    // Appends heats numbered count + 1 ... n (with the group's track and heat data) and lets
    // every member do the same with its own heats (with results).
    void EnsureTrainingHeats(int n);
    void EnsureQualyHeats(int n);
    void EnsureFinalHeats(int n);
    int TrainingHeatCount() const { return FTrainingHeats.Count(); }
    int QualyHeatCount() const { return FQualyHeats.Count(); }
    int FinalHeatCount() const { return FFinalHeats.Count(); }
    TKVX_HeatList& TrainingHeats() { return FTrainingHeats; }
    TKVX_HeatList& QualyHeats() { return FQualyHeats; }
    TKVX_HeatList& FinalHeats() { return FFinalHeats; }
    // Heat n (one-based) of the kind becomes current (none when there is none) and every
    // member selects its heat n of the same kind.
    void SelectTrainingHeat(int n);
    void SelectQualyHeat(int n);
    void SelectFinalHeat(int n);
    TKVX_Heat* CurrentHeat() const { return FCurrentHeat; }

    // The current heat's data becomes started with end time now, and every member's heat of
    // the same round is marked as run.
    void MarkHeatRun();
    // The member's heat of the group's current round, by the group's race kind; nullptr when
    // the member has none.
    TKVX_Heat* MemberHeatOfRound(const TKVX_UserAdds* entry) const;
    void ClearActiveTransponders();
    // Deletes the laps of one pilot of a group, those waiting to be written too. False when the
    // database failed.
    static bool DeletePilotLaps(quint32 groupKey, quint32 pilotId);
    // Gives one pilot's laps of a group to another pilot, those waiting to be written too. False
    // when the database failed.
    static bool MovePilotLaps(quint32 groupKey, quint32 fromPilotId, quint32 toPilotId);
    // The member's pilot id for this group (by race kind and final level).
    quint32 PilotIdOf(const TKVX_UserAdds* entry) const;

    // Orders the display order (a stable sort): by car number, by best lap, or by best n.
    void SortLive(int mode, bool recompute);
    void SortByCarNumber();
    void SortByBestLap();
    void SortByBestN(bool recompute);

    QString DisplayName() const;
    QString FinalName() const;
    // 0: "Main" for a main final, else "h<letter>_s<level>"; 2: "h<letter>"; other modes empty.
    QString FileTag(int mode) const;
    bool IsMainFinal() const { return FinalLevel < 2; }

    quint8 RaceKind = 6;          // 2, 3, 4; 6 while not set
    quint32 Number = 0;           // "g_nr"
    quint8 FinalLetterIndex = 26; // 0..25 "A".."Z", 26 "-"
    quint16 FinalLevel = 1;       // 1 main final, 2 1/2 final, 4 1/4 final ...
    quint16 FinalNumber = 1;

private:
    TDbColumns Columns() const;
    // Group heats numbered count + 1 ... n, with the group's track and heat data.
    void EnsureHeats(TKVX_HeatList& heats, int n);
    void SelectHeat(TKVX_HeatList& heats, int n, int kind);
    std::unique_ptr<TKVX_UserAdds> TakeOwned(TKVX_UserAdds* entry);

    TKVX_Rule* FRule = nullptr;
    TKVX_Track* FTrack = nullptr;
    TKVX_UserAddsList FMembers;
    std::vector<TKVX_UserAdds*> FOrder;                       // refers to the members
    std::vector<std::unique_ptr<TKVX_UserAdds>> FProvisional; // provisional members, owned
    TKVX_HeatList FTrainingHeats;
    TKVX_HeatList FQualyHeats;
    TKVX_HeatList FFinalHeats;
    TKVX_Heat* FCurrentHeat = nullptr; // a heat of the three lists
};
