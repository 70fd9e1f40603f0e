#pragma once
// Switches the race configuration's club-transponder setting and saves it at once; the menu
// entry's check mark follows the setting. Threads: window thread only.

class QAction;

class TFlow_ClubTxEnabled {
public:
    // The check mark to keep in step (may be null).
    explicit TFlow_ClubTxEnabled(QAction* menuEntry = nullptr) : FMenuEntry(menuEntry) {}
    // False when the setting could not be written (the director has been told; memory keeps
    // the value of the file).
    bool Execute();

private:
    QAction* FMenuEntry;
};
