#pragma once
// The window side of the core: the main window installs one of these into TCore before
// Initialize, so that the core (which holds no widget header) can create the services that
// need widgets, set menu states and show a start-up error. Threads: window thread.
//
// A service that lives in the window library is held by TCore in a TWindowPtr: the deleter is
// bound where the type is complete (MakeWindowPtr in window code), so the logic library can
// free it without knowing the type.

#include <QSizeF>
#include <QString>
#include <memory>

#include "SystemMessage.h"

template <class T> struct TWindowDeleter {
    void (*Free)(T*) = nullptr;
    void operator()(T* p) const {
        if (Free)
            Free(p);
    }
};
template <class T> using TWindowPtr = std::unique_ptr<T, TWindowDeleter<T>>;
template <class T> TWindowPtr<T> MakeWindowPtr(T* p) {
    return TWindowPtr<T>(p, TWindowDeleter<T>{[](T* q) { delete q; }});
}

class TCore_FormSetup;
class TCore_Language;
class TCore_RaceManager;
class TRace_Overview;

class TCore_WindowHooks {
public:
    virtual ~TCore_WindowHooks() = default;

    // Enables or disables a main-menu entry or action by its name ("dxBsiRace", "actQualyRace" ...).
    virtual void SetActionEnabled(const QString& name, bool enabled) = 0;
    // An error the user must see before the program ends (already running, no database).
    virtual void ShowError(const QString& text) = 0;
    // A notice that needs no answer (a repeated text id in a language file). It must not wait for
    // the user: the start goes on while it shows.
    virtual void ShowInformation(const QString& text) {}
    // The sliding panel of one notification; nullptr leaves notifications without a panel.
    virtual std::unique_ptr<TSystemMessage::TPanel> CreateMessagePanel(const TSystemMessage& message) = 0;
    // The registry that translates and places the windows; nullptr leaves windows untranslated.
    virtual TWindowPtr<TCore_FormSetup> CreateFormSetup(TCore_Language* language) { return {}; }
    // The participant overview on the main window's list, wired to the race manager's section and
    // participant changes; nullptr leaves the program without one.
    virtual TWindowPtr<TRace_Overview> CreateOverview() { return {}; }
    // Plugs the windows of a heat's finish (the report progress window) into the race manager.
    virtual void AttachRaceWindows(TCore_RaceManager& raceManager) {}
    // Writes a status-bar panel (0 decoder, 1 to 4 peer clients, 6 memory).
    virtual void SetStatusText(int panel, const QString& text) {}
    // The paper reports print on, in points, turned for landscape; empty leaves A4.
    virtual QSizeF ReportPaperPoints(bool landscape) { return {}; }
};
