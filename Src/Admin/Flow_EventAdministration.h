#pragma once
// The event data: edits the host and the track name of the race configuration, which the
// report and print headers show. Ok saves the whole race configuration; Cancel and closing the
// window save nothing. A name with characters that the Windows-1252 file cannot hold is refused
// with a message naming them. Threads: window thread only.

#include "Flow_Template.h"

#include <QPointer>
#include <functional>

class TGUI_EventAdministrationDlg;

class TFlow_EventAdministration : public TFlow_Template {
public:
    static constexpr int kWindowId = 34;

    TFlow_EventAdministration();
    ~TFlow_EventAdministration() override;

    void Execute();
    void Init() override;
    void HookEvents() override;
    // False when nothing was stored: a name holds characters the race configuration file
    // cannot hold, or the file could not be written (the director has been told either way).
    bool OkClick();
    void CancelClick();

    TGUI_EventAdministrationDlg* Form() const { return FForm; }
    // Tells the director that the save failed; tests watch it themselves.
    std::function<void(const QString& text)> ShowError;
    // True while the error box is open: the controller must not be freed.
    bool Busy() const { return FBusy; }
    // Runs (once) when the error box has returned.
    std::function<void()> OnIdle;

private:
    void Close();
    void Tell(const QString& text);

    QPointer<TGUI_EventAdministrationDlg> FForm;
    bool FClosing = false;
    bool FBusy = false;
};
