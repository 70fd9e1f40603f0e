#pragma once
// The lap view: every passing stored for one driver in the group's current heat, counted or
// not, newest first; Update reloads while passings keep arriving.
// Threads: window thread only.

#include "Race_EntryRef.h"

#include "GUI_RaceLapsDlg.h"

#include <QPointer>
#include <QString>
#include <memory>

class QWidget;
class TKVX_Lap;
class TKVX_LapList;

class TFlow_LapList {
public:
    explicit TFlow_LapList(QWidget* owner);
    ~TFlow_LapList();
    TFlow_LapList(const TFlow_LapList&) = delete;
    TFlow_LapList& operator=(const TFlow_LapList&) = delete;

    void Execute(const TRace_EntryRef& entry, int value);

    void Prepare(const TRace_EntryRef& entry);
    // Loads the driver's passings of the group's current heat (the list stays empty when the
    // driver is gone or the kind has no heats here).
    void LoadLaps();
    void Fill();
    void UpdateClick();
    bool Done() const { return FDone; }
    int LapCount() const;
    TGUI_RaceLapsDlg* Form() const { return FForm; }

    // Milliseconds as a time of day "hh:mm:ss.zzz" (hours wrap at 24), and as "mm:ss.zzz"
    // (whole hours dropped).
    static QString FormatAbsTime(quint32 ms);
    static QString FormatLapTime(quint32 ms);
    static QString ClassifyText(quint8 classification);
    // "MANUAL" for a manual lap, else the name of the source device.
    static QString CountingText(const TKVX_Lap& lap);

private:
    QPointer<TGUI_RaceLapsDlg> FForm;
    std::unique_ptr<TKVX_LapList> FLaps;
    TRace_EntryRef FEntry;
    int FValue = 0; // kept, not used
    bool FDone = false;
};
