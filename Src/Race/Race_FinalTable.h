#pragma once
// The final standings of one section: rebuilds the section's final standings list from its
// final groups, ladder finals (main, 1/2, 1/4 ... finals, single or double) or letter finals
// ("A", "B", ... in two sets), with placeholder lines for the places still to be run, and fills
// each entry's standings aggregate. One calculator is made per calculation.
// Threads: window thread only.

#include <QtGlobal>
#include <functional>
#include <map>
#include <vector>

class TKVX_F_Scheme;
class TKVX_Group;
class TKVX_Heat;
class TKVX_HeatData;
class TKVX_Section;
class TKVX_UserAdds;
class TKVX_UserAddsList;
class TRace_FinalManager;

class TRace_FinalTable {
public:
    // Points directions of the letter finals.
    enum TDirection { kMoreIsBetter = 0, kFewerIsBetter = 1 };

    explicit TRace_FinalTable(TKVX_Section* section);

    // Type 0 ladder finals, 2 letter finals, 3 no standings (nothing changes). False for
    // another type, without a final scheme or group manager, for a letter scheme whose first
    // set has no last letter "A" to "Z" (the list is then empty), and when a ladder step fails.
    bool Calculate(int finalType);

    // Points of each final heat of the group by its place in that heat; with kMoreIsBetter the
    // winner gets winnerPoints and each next place one less, down to 0.
    void AwardFinalHeatPoints(TKVX_Group* group, int winnerPoints, TDirection direction);
    // The entry's final heats in the order the calculation gave them.
    std::vector<TKVX_Heat*> HeatsOf(const TKVX_UserAdds* entry) const;

private:
    using TBefore = std::function<bool(const TKVX_UserAdds*, const TKVX_UserAdds*)>;

    const TKVX_F_Scheme* Scheme() const;
    TRace_FinalManager* Groups() const;
    TKVX_UserAddsList& List() const;

    bool PrepareLadder(int finalType);
    bool LadderStandings();
    bool LadderSingle();
    bool LadderDouble();
    void AppendOneGroup(TKVX_Group* group, int i, int count);
    bool MergePair(TKVX_Group* a, TKVX_Group* b);
    bool InterleavePair(TKVX_Group* a, TKVX_Group* b);
    bool LetterStandings();
    void LetterRange(int first, int last, int set);
    void SumFinalPoints(TKVX_Group* group, int counted, TDirection direction);
    void SumFinalLapsAndTime(TKVX_Group* group, int counted);
    void SortGroupByPoints(TKVX_Group* group, int counted, TDirection direction, int tieBreakMode);

    void Append(TKVX_UserAdds* entry);
    void AppendWithGroup(TKVX_UserAdds* entry, const TKVX_Group* group, quint8 value);
    void AppendWithResult(TKVX_UserAdds* entry, const TKVX_Group* group, quint8 value);
    void AppendWithRating(TKVX_UserAdds* entry, const TKVX_Group* group);
    void CopyWithRating(TKVX_UserAdds* entry, const TKVX_Group* group) const;
    void AppendPlaceholders(const TKVX_Group* group, int count, bool withRating);
    bool InFinalList(const TKVX_UserAdds* entry) const;
    int PlaceholderCount(const TKVX_Group* group, int i, int count) const;
    TKVX_Group* FindGroup(int letterIndex, int level) const;
    bool AnyDoubleFinal() const;
    bool AnyHeatStarted(const TKVX_Group* group) const;
    void SortSameLevel(std::vector<TKVX_UserAdds*>& entries) const;
    void AssignPositions(int mode);
    std::vector<TKVX_Heat*>& Heats(const TKVX_UserAdds* entry);

    static TKVX_Heat* GroupLevelHeat(const TKVX_Group* group);
    static const TKVX_HeatData* LevelHeatData(const TKVX_Group* group);
    static bool LevelHeatStarted(const TKVX_Group* group);
    static TKVX_Heat* EntryLevelHeat(const TKVX_UserAdds* entry, const TKVX_Group* group);
    static void CopyLevelResult(TKVX_UserAdds* entry, const TKVX_Group* group);
    static void SortOrder(TKVX_Group* group, const TBefore& before);

    TKVX_Section* FSection;
    std::map<const TKVX_UserAdds*, std::vector<TKVX_Heat*>> FHeats;
};
