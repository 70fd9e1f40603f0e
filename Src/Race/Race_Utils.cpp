/*
 * Gathers the free helpers of racing and its dialogs: lap sorting and best-n sums over a results
 * object's sort list, writing and deleting pilot and linkup rows, filling tree models with
 * sections, participants and persons, searching item models row by row, and turning lap times,
 * frequencies and final levels into text and back. SumBestLaps is the one with a call order. It
 * partitions the sort list so counted laps come first, sorts them by time only for variant 0, and
 * hands their times to SumBestTimes. It stores the sum with KeepBestN, and a later call first
 * returns whatever KeptBestN yields for the same n and variant. Tree items keep their record only
 * as a pointer value in kTreeItemRecordRole, so the records must outlive the model's rows.
 */
#include "Race_Utils.h"

#include "Core.h"
#include "Core_Language.h"
#include "Core_MasterData.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_TextIds.h"
#include "KVX_Event.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_Lap.h"
#include "KVX_LinkUp.h"
#include "KVX_Pilot.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserList.h"
#include "Platform_Format.h"
#include "Race_ParticipantManager.h"
#include "Race_QualyRaceManager.h"
#include "Race_SectionManager.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <algorithm>
#include <limits>
#include <numeric>

// Worked values: -5 gives 0, 5000000000 gives 4294967295, and anything in between passes
// unchanged. The clamp works in 64 bits, so no value wraps before it is bounded.
quint32 Clamp32(qint64 value) {
    return quint32(std::clamp<qint64>(value, 0, std::numeric_limits<quint32>::max()));
}

namespace {

// Gives empty text when there is no core or no language object, so callers still get a string.
QString Text(int id) {
    return Core && Core->Language() ? Core->Language()->GetText(id) : QString();
}

// Pilot id of the entry for the group's race kind (and final level).
quint32 PilotIdForGroup(const TKVX_UserAdds* entry, const TKVX_Group* group) {
    if (group->RaceKind == 2 || group->RaceKind == 3)
        return entry->PilotId(group->RaceKind);
    if (group->RaceKind == 4)
        return entry->PilotIdFor(group->FinalLevel, 4);
    // Groups of any other race kind give 0.
    return 0;
}

// The item does not own the record; it holds only the pointer's integer value. Roots in this file
// pass -1 as image and children pass 3.
QStandardItem* TreeItem(const QString& text, const void* record, int image) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(QVariant::fromValue(quintptr(record)), kTreeItemRecordRole);
    item->setData(image, kTreeItemImageRole);
    return item;
}

// Without a selection model the search only reports the row. Otherwise the row becomes current,
// and the whole row replaces the previous selection.
void SelectRow(const QAbstractItemModel* model, QItemSelectionModel* selection, int row) {
    if (!selection)
        return;
    const QModelIndex index = model->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

// Returns false without reordering when any pointer is null. The stable partition keeps counted
// laps in passing order: counted A, uncounted B and counted C become A, C, B.
bool SortLapsCountedFirst(std::vector<TKVX_Lap*>& laps) {
    if (std::any_of(laps.begin(), laps.end(), [](const TKVX_Lap* lap) { return !lap; }))
        return false;
    std::stable_partition(laps.begin(), laps.end(), [](const TKVX_Lap* lap) { return lap->ValidLap; });
    return true;
}

// Precondition: the counted laps already stand at the front, as SortLapsCountedFirst leaves them.
// The sorted range ends at the first uncounted lap.
bool SortLapsByTime(std::vector<TKVX_Lap*>& laps) {
    if (std::any_of(laps.begin(), laps.end(), [](const TKVX_Lap* lap) { return !lap; }))
        return false;
    const auto counted = std::find_if(laps.begin(), laps.end(), [](const TKVX_Lap* lap) { return !lap->ValidLap; });
    std::stable_sort(laps.begin(), counted, [](const TKVX_Lap* a, const TKVX_Lap* b) { return a->LTime < b->LTime; });
    return true;
}

// Example with times 30, 28, 35, 29 and n = 2. Variant 0 partially sorts to 28, 29 and returns 57.
// Variant 1 compares the windows 58, 63 and 64 and returns 58. When n is at least the size, both
// variants return the sum of all times, and an empty vector gives 0.
quint64 SumBestTimes(std::vector<quint32> times, int n, int variant) {
    n = std::max(n, 1);
    const size_t count = std::min(size_t(n), times.size());
    if (variant == 0 || times.size() <= size_t(n)) {
        std::partial_sort(times.begin(), times.begin() + qsizetype(count), times.end());
        return std::accumulate(times.begin(), times.begin() + qsizetype(count), quint64(0));
    }
    quint64 best = std::numeric_limits<quint64>::max();
    // This loop is reached only when there are more times than n, so count equals n here.
    for (size_t start = 0; start + count <= times.size(); ++start)
        best = std::min(best, std::accumulate(times.begin() + qsizetype(start),
                                              times.begin() + qsizetype(start + count), quint64(0)));
    return best;
}

quint32 SumBestLaps(TCore_RaceResults* results, int n, int variant) {
    if (!results)
        return 0;
    // Only the first ValidLapCount entries of the partitioned list are read, so uncounted laps
    // never enter a sum. A list shorter than that count contributes only the laps it holds.
    const int counted = results->ValidLapCount();
    if (counted == 0 || (variant != 0 && variant != 1))
        return 0;
    // A value that KeptBestN offers for this n and variant is returned before any sorting.
    if (const std::optional<quint32> kept = results->KeptBestN(n, variant))
        return *kept;
    // Consecutive laps are consecutive in passing order, whatever an earlier sum left behind.
    if (variant == 1)
        results->ResetSortList();
    std::vector<TKVX_Lap*>& laps = results->SortList();
    if (!SortLapsCountedFirst(laps))
        return 0;
    if (variant == 0 && !SortLapsByTime(laps))
        return 0;
    const int available = std::min<int>(counted, int(laps.size()));
    std::vector<quint32> times;
    times.reserve(size_t(available));
    for (int i = 0; i < available; ++i)
        times.push_back(laps[size_t(i)]->LTime);
    // The 64-bit sum is clamped, so laps adding up beyond quint32 give 4294967295 rather than a
    // wrapped value. The sum is then kept for later calls.
    const quint32 sum = Clamp32(qint64(SumBestTimes(std::move(times), n, variant)));
    results->KeepBestN(n, variant, sum);
    return sum;
}

// The row carries the car number of the group's own race kind, while the returned key is filed
// under the raceKind argument. For raceKind 4 the key goes to the slot of the group's final level.
// Any other raceKind inserts the row but stores no id. A key of 0 counts as a failed insert.
bool AddPilotToGroup(TKVX_Group* group, TKVX_UserAdds* entry, int raceKind) {
    if (!group || !entry)
        return false;
    TKVX_Pilot pilot;
    pilot.SetValues(group->Key, entry->Key, entry->MechanicKey, entry->CarNumber(group->RaceKind));
    const quint32 key = pilot.Insert();
    // Provisional participants hold ids from a range of their own; a row key there would let
    // two drivers share laps.
    if (key == 0 || key >= TRace_QualyRaceManager::kProvisionalPilotIdBase)
        return false;
    if (raceKind == 2 || raceKind == 3)
        entry->SetPilotId(key, raceKind);
    else if (raceKind == 4)
        entry->SetPilotIdAt(key, group->FinalLevel, 4);
    return true;
}

// The row to delete is chosen through PilotIdForGroup, that is, by the entry's id for the group's
// race kind. Returns the result of ExecSql.
bool DeletePilotRow(const TKVX_UserAdds* entry, const TKVX_Group* group) {
    if (!entry || !group || !Core || !Core->Client())
        return false;
    return Core->Client()->ExecSql(QStringLiteral("DELETE FROM pilot where key = ?;"), {PilotIdForGroup(entry, group)});
}

// The race kind is stored narrowed to 8 bits, and a key of 0 from Insert counts as failure.
bool CreateLinkUp(quint32 eventKey, quint32 sectionId, quint32 groupKey, int raceKind) {
    TKVX_LinkUp linkUp;
    linkUp.SetValues(eventKey, sectionId, groupKey, quint8(raceKind));
    return linkUp.Insert() != 0;
}

// The model is cleared first, so the tree holds this one section only. Participants are listed
// only when the section is in the race manager's list. They are then sorted by driver name and
// numbered by position in that order, so "Nr. 1" is the first entry after sorting, not a car
// number.
void FillSectionTree(QStandardItemModel* tree, TKVX_Section* section) {
    if (!tree || !section)
        return;
    tree->clear();
    QStandardItem* root = TreeItem(section->DisplayName(), section, -1);
    tree->appendRow(root);
    const TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr;
    const auto& sections = manager ? manager->SectionManager()->Sections() : std::vector<TKVX_Section*>();
    TRace_ParticipantManager* participants = section->ParticipantManager();
    if (participants && std::find(sections.begin(), sections.end(), section) != sections.end()) {
        participants->SortByDriverName();
        for (int i = 0; i < participants->Count(); ++i) {
            TKVX_UserAdds* entry = participants->GetEntry(i);
            // An entry without a user still gets a row, with an empty name.
            const QString name = entry && entry->User() ? entry->User()->FullName() : QString();
            root->appendRow(TreeItem(SafeFormat(QStringLiteral("Nr. %d - %s"), {i + 1, name}), entry, 3));
        }
    }
}

// Null users in the master data are skipped. Without master data only the root row remains.
void FillUserTree(QStandardItemModel* tree) {
    if (!tree)
        return;
    tree->clear();
    QStandardItem* root = TreeItem(Text(TextId::kPersonsRoot), nullptr, -1);
    tree->appendRow(root);
    const TCore_MasterData* master = Core ? Core->MasterData() : nullptr;
    if (!master)
        return;
    for (TKVX_User* user : *master->Users())
        if (user)
            root->appendRow(TreeItem(user->FullName(), user, 3));
}

// Refuses duplicates and sections without a participant manager. With refresh false, the tree
// keeps showing the old list until the next FillSectionTree.
bool AddParticipantToSection(TKVX_Section* section, TKVX_UserAdds* entry, QStandardItemModel* tree, bool refresh) {
    if (!section || !entry || !section->ParticipantManager() || section->ParticipantManager()->Contains(entry))
        return false;
    section->ParticipantManager()->Add(entry);
    if (refresh)
        FillSectionTree(tree, section);
    return true;
}

// The search starts after startRow, so -1 begins at row 0, and passing the last hit finds the next
// one. Columns are tried in the order given. For example, "ab" matches a cell "xAByz", while
// letters outside a to z must match exactly.
int GridFindText(const QString& text, const QAbstractItemModel* model, QItemSelectionModel* selection,
                 const std::vector<int>& visibleColumns, int startRow) {
    if (!model)
        return -1;
    const QString wanted = UpperCaseAscii(text);
    for (int row = std::max(startRow + 1, 0); row < model->rowCount(); ++row) {
        for (int column : visibleColumns) {
            const QString cell = UpperCaseAscii(model->data(model->index(row, column)).toString());
            if (cell.contains(wanted)) {
                SelectRow(model, selection, row);
                return row;
            }
        }
    }
    return -1;
}

// Cells that do not read as an integer count as -1, so a key of -1 also finds the first such row.
int GridFindKey(int key, const QAbstractItemModel* model, QItemSelectionModel* selection, int startRow) {
    if (!model)
        return -1;
    for (int row = std::max(startRow + 1, 0); row < model->rowCount(); ++row) {
        bool ok = false;
        const int value = model->data(model->index(row, 0)).toString().toInt(&ok);
        if ((ok ? value : -1) == key) {
            SelectRow(model, selection, row);
            return row;
        }
    }
    return -1;
}

// The part after the dot is read as a plain count of milliseconds: "5.7" gives "05.007" and
// "5.700" gives "05.700". Text without a dot gets 0 ms, and a part that is not a number counts as
// 0.
QString FormatLapTimeText(const QString& text) {
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString secondsText = dot < 0 ? text : text.left(dot);
    const QString msText = dot < 0 ? QString() : text.mid(dot + 1);
    bool ok = false;
    int seconds = secondsText.trimmed().toInt(&ok);
    if (!ok)
        seconds = 0;
    int ms = msText.trimmed().toInt(&ok);
    if (!ok)
        ms = 0;
    return SafeFormat(QStringLiteral("%.2d.%.3d"), {seconds, ms});
}

// Only five-digit numbers are split, into two digits of seconds and three of milliseconds: 12345
// gives "12.345". Every other length gives "00.000".
QString FormatLapTimeNumber(qint64 number) {
    const QString digits = QString::number(number);
    int seconds = 0;
    int ms = 0;
    if (digits.size() == 5) {
        seconds = digits.left(2).toInt();
        ms = digits.right(3).toInt();
    }
    return SafeFormat(QStringLiteral("%.2d.%.3d"), {seconds, ms});
}

// For example, 5865 kHz gives "05.865".
QString FormatFrequency(quint32 khz) {
    return SafeFormat(QStringLiteral("%.2d.%.3d"), {khz / 1000, khz % 1000});
}

// Letters outside a to z, such as accented ones, stay as they are, so the result does not depend
// on the locale.
QString UpperCaseAscii(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

// Reads back the texts of FormatLapTimeNumber: "12.345" gives 12345. Non-numbers give 0, and
// negative values clamp to 0.
quint32 ParseLapTimeText(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 value = digits.trimmed().toLongLong(&ok);
    return ok ? Clamp32(value) : 0;
}

// Powers of two from 2 to 32768 map to their exponent plus one: 2 gives 2 and 8 gives 4. The
// values 0, 1 and anything else give 1.
int FinalSizeIndex(quint16 finalLevel) {
    for (int power = 1; power <= 15; ++power)
        if (finalLevel == (1u << power))
            return power + 1;
    return 1;
}

QString FinalStageName(quint16 finalLevel) {
    return FinalStageName(finalLevel, Text(TextId::kReportFinal));
}

// 0 and 1 give the bare word. Powers of two from 2 to 8192 get a "1/n " prefix, so 8 gives "1/8 "
// before the word. Anything else, including 16384 and 32768, gives "-".
QString FinalStageName(quint16 finalLevel, const QString& finalText) {
    if (finalLevel <= 1)
        return finalText;
    for (int power = 1; power <= 13; ++power)
        if (finalLevel == (1u << power))
            return QStringLiteral("1/%1 ").arg(1u << power) + finalText;
    return QStringLiteral("-");
}

// 0 gives "A" and 25 gives "Z"; indexes outside that range give "-".
QString FinalLetter(int index) {
    return index >= 0 && index <= 25 ? QString(QChar('A' + index)) : QStringLiteral("-");
}

// Uses the same range; outside it the result is the null character.
QChar FinalLetterChar(int index) {
    return index >= 0 && index <= 25 ? QChar('A' + index) : QChar(0);
}

quint32 HeatLaps(const TKVX_Heat* heat) {
    return heat && heat->RunResult() ? heat->RunResult()->Laps : 0;
}

quint32 HeatTotalTime(const TKVX_Heat* heat) {
    return heat && heat->RunResult() ? heat->RunResult()->TotalTime.Value() : 0;
}

// A missing heat or result counts as 0 laps and 0 time, so such heats sort behind any heat with
// laps. Example: 10 laps in 300000 come before 9 laps in 250000, and 10 laps in 290000 come before
// 10 laps in 300000.
bool HeatLapsAndTimeBefore(const TKVX_Heat* a, const TKVX_Heat* b) {
    if (HeatLaps(a) != HeatLaps(b))
        return HeatLaps(a) > HeatLaps(b);
    return HeatTotalTime(a) < HeatTotalTime(b);
}
