#pragma once
// The qualifying standings of one section: orders the section's qualifying standings list and
// fills each entry's standings aggregate from the results of its qualifying heats, by laps and
// time, by the best n laps, or by points per round. One calculator is made per calculation.
// The training standings run the same rankings on the training groups, heats and list.
// Threads: window thread only.

#include <QString>
#include <QtGlobal>
#include <map>
#include <vector>

class TKVX_Heat;
class TKVX_ReportData;
class TKVX_H_Scheme;
class TKVX_Section;
class TKVX_UserAdds;
class TKVX_UserAddsList;
class TRace_GroupManager;

class TRace_QualyTable {
public:
    enum TDirection { kAscending = 0, kDescending = 1 };

    explicit TRace_QualyTable(TKVX_Section* section);

    bool SingleRanking(int countedRounds);
    bool BestNRanking(int n, int variant, int countedRounds);
    bool PointsRankingAscending(int n, int variant, int countedRounds, int mode);
    bool PointsRankingDescending(int n, int variant, int countedRounds, int mode);

    // Points of places 1..k summed by the first term and the steps (for ascending points the
    // points of the k-th place); at most 65535.
    quint32 PointsSum(int k, TDirection direction) const;
    // On equal points: true when the later entry goes before the earlier one (heat points compared
    // in the calculation's heat order, in their full 16 bits).
    bool CompareTie(const TKVX_UserAdds* earlier, const TKVX_UserAdds* later, int countedRounds, int tieBreakMode,
                    TDirection direction) const;
    // The same rule on two lists of heats (earlier, later) in the order they are compared.
    static bool CompareTieHeats(const std::vector<TKVX_Heat*>& earlier, const std::vector<TKVX_Heat*>& later,
                                int countedRounds, int tieBreakMode, TDirection direction);
    // The entry's qualifying heats in the order the calculation gave them.
    std::vector<TKVX_Heat*> HeatsOf(const TKVX_UserAdds* entry) const;

protected:
    // Race kind 2 (training) or 3 (qualifying).
    TRace_QualyTable(TKVX_Section* section, int kind);

private:
    TRace_GroupManager* GroupManager() const;
    TKVX_UserAddsList& StandingsList() const;
    TKVX_Heat* HeatAt(const TKVX_UserAdds* entry, int index) const;
    int HeatCount(const TKVX_UserAdds* entry) const;
    bool PointsRanking(int n, int variant, int countedRounds, int mode, TDirection direction);
    bool EnsureList();
    void RebuildList();
    void DropWithoutLaps();
    bool SortHeatsByLapsAndTime();
    bool PrepareBestN(int n, int variant);
    bool SortByRound(int round);
    bool RoundStarted(int round) const;
    void AwardRoundPoints(int round, TDirection direction);
    void SumPoints(int countedRounds, int n, bool bestN, TDirection direction);
    void SortByPoints(int countedRounds, int tieBreakMode, TDirection direction);
    std::vector<TKVX_Heat*>& Heats(const TKVX_UserAdds* entry);
    // The numbers of the heats that have run, in the calculation's heat order, for the reports.
    static void KeepRunHeats(const std::vector<TKVX_Heat*>& heats, TKVX_ReportData& data);
    std::vector<TKVX_UserAdds*> Members() const;
    std::vector<TKVX_UserAdds*> Standings() const;
    void SetStandings(const std::vector<TKVX_UserAdds*>& entries);
    const TKVX_H_Scheme* Scheme() const;

    TKVX_Section* FSection;
    int FKind;
    std::map<const TKVX_UserAdds*, std::vector<TKVX_Heat*>> FHeats;
};
