#pragma once
// Free routines of the race engine, the standings and the administration dialogs: best-n lap
// sums and the lap sorts they rest on, "pilot" and "linkup" rows, the section and person trees
// and the grid searches of the dialogs (on item models, so the windows only show them),
// lap-time texts, and the names and letters of finals.
// Threads: window thread only.

#include <QString>
#include <QtGlobal>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QStandardItemModel;
class TCore_RaceResults;
class TKVX_Group;
class TKVX_Heat;
class TKVX_Lap;
class TKVX_Section;
class TKVX_UserAdds;

// Data roles of the tree items: the record the item stands for, and its image index.
constexpr int kTreeItemRecordRole = 0x0100 + 1; // Qt::UserRole + 1
constexpr int kTreeItemImageRole = 0x0100 + 2;

// The value clamped to the range of quint32: negative ones give 0.
quint32 Clamp32(qint64 value);

// Laps and total time of a heat's run (its kept result, else its live results); 0 without results.
quint32 HeatLaps(const TKVX_Heat* heat);
quint32 HeatTotalTime(const TKVX_Heat* heat);
// More laps first, on equal laps the smaller total time.
bool HeatLapsAndTimeBefore(const TKVX_Heat* a, const TKVX_Heat* b);

// Passes over neighbouring pairs until a pass swaps nothing; a pair is swapped only when
// secondFirst says its second item goes first, so equal items keep their order. The pass limit
// only guards against a rule that never settles.
template <class T, class SecondFirst> void BubbleSort(std::vector<T>& items, SecondFirst secondFirst) {
    const size_t limit = items.size() * items.size() + 1;
    for (size_t pass = 0; pass < limit; ++pass) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            if (secondFirst(items[i], items[i + 1])) {
                std::swap(items[i], items[i + 1]);
                swapped = true;
            }
        }
        if (!swapped)
            return;
    }
}

// Moves uncounted laps behind the counted ones; both keep their relative order.
bool SortLapsCountedFirst(std::vector<TKVX_Lap*>& laps);
// Orders the counted laps at the front by lap time, ascending; equal times keep their order.
bool SortLapsByTime(std::vector<TKVX_Lap*>& laps);
// Variant 0: the sum of the n smallest times; otherwise the smallest sum of n consecutive times;
// all of them when there are no more than n. n below 1 counts as 1.
quint64 SumBestTimes(std::vector<quint32> times, int n, int variant);
// Variant 0: the sum of the n best counted laps; variant 1: the smallest sum of n consecutive
// counted laps (all of them when there are no more than n). n below 1 counts as 1; only laps
// that exist and counted are summed. Other variants and no counted lap give 0. Reorders the
// results' sort list.
quint32 SumBestLaps(TCore_RaceResults* results, int n, int variant);

// Inserts the entry's "pilot" row for the group and keeps its key as the entry's pilot id of
// the race kind. False when the row could not be written or its key falls into the range of
// provisional pilot ids.
bool AddPilotToGroup(TKVX_Group* group, TKVX_UserAdds* entry, int raceKind);
bool DeletePilotRow(const TKVX_UserAdds* entry, const TKVX_Group* group);
bool CreateLinkUp(quint32 eventKey, quint32 sectionId, quint32 groupKey, int raceKind);

// Root item: the section's display name; one child per participant "Nr. %d - %s" (the section's
// participants sorted by driver name when the section is one of the race manager's).
void FillSectionTree(QStandardItemModel* tree, TKVX_Section* section);
// Root item: text 12364; one child per person of the master data.
void FillUserTree(QStandardItemModel* tree);
bool AddParticipantToSection(TKVX_Section* section, TKVX_UserAdds* entry, QStandardItemModel* tree, bool refresh);
// Searches the rows after startRow; the first row where a visible column's text contains the
// text becomes current and selected. Only the letters a to z are compared without regard to
// case. Returns the row, -1 when none.
int GridFindText(const QString& text, const QAbstractItemModel* model, QItemSelectionModel* selection,
                 const std::vector<int>& visibleColumns, int startRow);
// The first row after startRow whose first column, as an integer, equals the key.
int GridFindKey(int key, const QAbstractItemModel* model, QItemSelectionModel* selection, int startRow);

// "seconds.milliseconds" texts of the administration dialogs.
QString FormatLapTimeText(const QString& text);
QString FormatLapTimeNumber(qint64 number);
// A frequency in kHz as "%.2d.%.3d" of its thousands and the rest: 2400 is "02.400".
QString FormatFrequency(quint32 khz);
// The letters a to z in upper case; every other character as it is.
QString UpperCaseAscii(const QString& text);
// Removes every "." and reads the rest as a number; 0 when it is none or negative.
quint32 ParseLapTimeText(const QString& text);

int FinalSizeIndex(quint16 finalLevel);
QString FinalStageName(quint16 finalLevel);
// The same with the given word for "final" (a report's own language texts).
QString FinalStageName(quint16 finalLevel, const QString& finalText);
QString FinalLetter(int index);
QChar FinalLetterChar(int index);
