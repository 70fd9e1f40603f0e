#pragma once
// The participant overview in the main window's left panel: the members of the current
// qualifying group sorted by name, and on the selected member: print or preview his lap list,
// remove him, or (Enter) print his lap list on every enabled printer and remove him.
// A member stays whenever his lap list was not written or not printed, and the race director is
// told; the voice peer hears of a removal only when the member was removed.
// Threads: window thread.

#include "Flow_Base.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QListWidget;
class QMenu;
class QWidget;
class TKVX_Group;
class TKVX_Section;
class TKVX_UserAdds;

class TRace_Overview : public QObject, public TFlow_Base {
    Q_OBJECT
public:
    // What the overview calls outside itself; each defaults to the core's services.
    struct TServices {
        // Writes the member's lap list; its file name or "-".
        std::function<QString(const TKVX_Group&, const TKVX_UserAdds&)> CreateLapList;
        std::function<void(const QString& file)> PrintWithWizard;
        std::function<void(const QString& file)> Preview;
        // Prints on every enabled printer; true when every one printed every copy.
        std::function<bool(const QString& file)> PrintToAllPrinters;
        std::function<void(const QString& text)> ShowError;
        std::function<void(qint32 carNumber)> Discharge;
        std::function<void()> RefreshDisplay;
        std::function<QString()> EventName;
        std::function<TKVX_Section*()> FirstSection;
    };

    // list: the main window's lbPilots; panel: the panel that holds it (may be null).
    TRace_Overview(QListWidget* list, QWidget* panel, TServices services = {});
    ~TRace_Overview() override;

    // The main window's actions and hide button; the popup menu offers the three actions.
    void BindEvents(QAction* print, QAction* preview, QAction* remove, QAbstractButton* hideButton);

    void SectionChanged();
    void UpdateTexts() override { Refresh(); }
    void Refresh();
    void Reload() { Fill(FSection); }
    void SetSection(TKVX_Section* section) { FSection = section; }
    TKVX_Section* Section() const { return FSection; }
    QString EventName() const { return FEventName; }

    bool IsPanelVisible() const;
    void SetPanelVisible(bool visible);
    void TogglePanel() { SetPanelVisible(!IsPanelVisible()); }
    void HidePanel() { SetPanelVisible(false); }

    int SelectedIndex() const;
    int Count() const { return int(FEntries.size()); }
    TKVX_UserAdds* Entry(int index) const;

    void PrintSelected();
    void PreviewSelected();
    // Removes the selected provisional member; true when he was removed.
    bool RemoveSelected();
    // Enter: prints the lap list on every printer, then removes the member; true when removed.
    bool PrintAndRemoveSelected();
    // Right button over an item: selects it and pops up the menu (returns true then).
    bool ListMouseDown(const QPoint& pos, Qt::MouseButton button);
    QMenu* PopupMenu() const { return pmPrintTools; }

    // The core's way of printing a file on every enabled printer.
    static bool PrintFileOnAllPrinters(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(TKVX_Section* section);
    void SortByName();
    TKVX_Group* CurrentGroup() const;
    TKVX_UserAdds* Selected() const;
    QString LapList(const TKVX_UserAdds& entry) const;
    static bool Written(const QString& file);
    void Error(const QString& text) const;

    QListWidget* lbPilots; // not owned
    QWidget* pnlPrintMenu; // not owned
    QMenu* pmPrintTools;   // child of the list
    TServices FServices;
    std::vector<TKVX_UserAdds*> FEntries; // not owned, display order
    TKVX_Section* FSection = nullptr;     // not owned
    QString FEventName;
    bool FRegistered = false;
};
