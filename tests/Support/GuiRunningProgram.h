#pragma once
// The whole program started on a fresh temporary program folder: core, application object and
// main window, with the start-up pauses cut short. A prepare step may write settings files before
// the start. Window tests trigger the menu actions and read the files it writes.

#include "TempProgramFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class TMainDlg;

class TGuiRunningProgram {
public:
    // Whether the heat of the race window that the program opens at its start begins by itself a
    // second later, or waits: its timer stopped before any event runs (a busy machine can let
    // that second pass before the test's first step).
    enum class TAutoStart { Runs, Stopped };

    explicit TGuiRunningProgram(const std::function<void(TTempProgramFolder&)>& prepare = {},
                                TAutoStart autoStart = TAutoStart::Runs);
    ~TGuiRunningProgram();

    TMainDlg& Main() const { return *FMain; }
    TTempProgramFolder& Folder() { return FFolder; }
    QAction* Action(const char* name) const;
    // Closes the main window as a logout does: a heat that the race window's auto-start began on a
    // slow machine asks nothing.
    void Close();
    // A prepare step: the program opens no race window at its start, so no heat starts by itself
    // a second later (on a busy machine that second can pass before the test's first step).
    static void NoRaceWindowAtStart(TTempProgramFolder& folder);
    // A prepare step: the program and grid font at size points (0: the shipped ones).
    static void UseProgramFont(TTempProgramFolder& folder, int size);
    // Runs pending events (posted window messages included) for a short while.
    static void Settle(int ms = 50);
    // Runs events until done says so, also once every widget whose layout waits is laid out (true),
    // or until a bound has passed that only a hang reaches on a machine however loaded (false).
    static bool WaitUntil(const std::function<bool()>& done, int boundMs = 30000);
    // The bytes of a file of the program folder ("Config/config.ini").
    QByteArray File(const QString& relative) const;

    QStringList Errors;

private:
    TTempProgramFolder FFolder;
    std::unique_ptr<TMainDlg> FMain;
};
