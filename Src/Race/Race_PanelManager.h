#pragma once
// The lap-correction strip: one correction panel per car of the bound group, placed in two rows
// of ten on the host panel, with a "+" that adds a manual lap and a "-" that takes one lap away.
// Each panel's buttons are bound to the member they were made for.
// Threads: window thread only.

#include "Race_EntryRef.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class QWidget;
class TRace_CorrectionPanel;

class TRace_PanelManager {
public:
    explicit TRace_PanelManager(QWidget* host);
    ~TRace_PanelManager();
    TRace_PanelManager(const TRace_PanelManager&) = delete;
    TRace_PanelManager& operator=(const TRace_PanelManager&) = delete;

    void Clear();
    // Adds a panel whose buttons act on the member the reference names.
    void AddCar(quint32 carNumber, const QString& transponder, const TRace_EntryRef& member = {});
    void Layout();
    void SetEnabled(bool enabled);
    bool Enabled() const { return FEnabled; }
    int Count() const { return int(FPanels.size()); }
    TRace_CorrectionPanel* Panel(int index) const;

    // A manual lap for the member; the display is refreshed also when the member is gone.
    static void PlusClick(const TRace_EntryRef& member);
    // One lap less for a member with at least one lap (correction flag L); false when nothing
    // changed.
    static bool MinusClick(const TRace_EntryRef& member);

private:
    struct TItem {
        std::unique_ptr<TRace_CorrectionPanel> Panel;
        TRace_EntryRef Member;
    };
    QWidget* FHost; // not owned
    bool FEnabled = false;
    std::vector<TItem> FPanels;
};
