#pragma once
// The heats whose laps are still in table "laps" when the program starts: a heat cut off by a
// crash, a kill or a power cut, or a finished heat whose page could not be written. A finished
// heat's rows go once its page exists and an abandoned heat's laps go at once, so whatever is
// left never reached a page. Each run of such a heat (its "heat_run" row keeps its group, start
// and whether it was finished) is read from its stored rows (before the master data empties the
// groups, heat data, link-up and pilot rows that name its drivers), written as a qualifying heat
// page marked as interrupted, and only once that page exists are its laps and results rows
// removed. Drivers without a pilot row of the heat (provisional drivers, or rows already emptied)
// are named by their transponder as the race window names them. Each driver has the car number
// the race grid showed with his laps rows, whatever became of the group since.
// Threads: window thread.

#include "Report_Heat.h"

#include <functional>
#include <optional>
#include <vector>

class TReport_InterruptedHeats {
public:
    // One run of a heat: the laps rows of one "heat_run" row, group and heat number; rows stored
    // without a run (by an earlier version) are one heat per group and heat number.
    struct THeat {
        qint64 RunKey = 0; // 0: rows without a run
        quint32 GroupKey = 0;
        quint32 HeatNumber = 0;
        quint32 LastLapKey = 0; // the heat's rows read, up to this key
        int CountedLaps = 0;
        bool CutOff = false; // it never reached its finish (known only with a run)
        TReport_HeatInput Input;
    };
    // Writes a heat page; returns its file name or "-".
    using TWriter = std::function<QString(const TReport_HeatInput&)>;
    // Tells the race director (kind as TSystemMessage::TKind).
    using TNotice = std::function<void(quint8 kind, const QString& text)>;

    // Every heat run with rows in "laps", in the order they were run. page: event, host and track
    // names of the pages. None when the database could not be read.
    static std::optional<std::vector<THeat>> Read(const TReport_TextLookup& texts, const TReport_PageInfo& page);
    // Deletes the heat's laps rows that were read and its results rows, together or not at all.
    static bool RemoveRows(const THeat& heat);
    // Deletes the "heat_run" rows that no laps row belongs to any more.
    static bool RemoveEmptyRuns();

    // Writes the page of every heat left, removes its rows once the page exists and tells the
    // director where the page is, and whether the heat was cut off or only not reported (a heat
    // stored without a run is named as neither); a page that cannot be written leaves the rows and
    // is told too. Then removes the runs left without
    // laps. Returns the number of pages written.
    static int ReportAll(const TReport_TextLookup& texts, const TReport_PageInfo& page, const TWriter& writer,
                         const TNotice& notice);
    // The same with the core's report manager, texts and page values (the step of the start
    // before the master data is loaded).
    static int ReportAllFromCore(const TNotice& notice);
};
