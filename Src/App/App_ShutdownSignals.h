#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop logout, kill, Ctrl+C, the terminal closed) turned into a
// call on the window thread:
// the handler only writes the signal's number to a socket pair, which is all a signal handler may
// safely do, and a notifier on the other end runs the callback from the event loop. One instance
// at a time holds the handlers; the ones it replaced come back when it is destroyed.
// Threads: created, used and destroyed on the window thread; the handler runs on whichever thread
// the signal lands.

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

class QSocketNotifier;

class TApp_ShutdownSignals {
public:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    static constexpr int kSignalCount = int(std::size(kSignals));

    // Installs the handlers before anything else of the program runs (first thing in main, no
    // application object needed): a signal that arrives before the first instance exists waits
    // for it, instead of ending the process. The first instance takes the handlers over.
    static void CatchEarly();

    explicit TApp_ShutdownSignals(std::function<void(int signal)> onSignal);
    ~TApp_ShutdownSignals();
    TApp_ShutdownSignals(const TApp_ShutdownSignals&) = delete;
    TApp_ShutdownSignals& operator=(const TApp_ShutdownSignals&) = delete;

    // False when the handlers could not be installed (another instance holds them, or no socket
    // pair could be made): the signals then keep what they did before.
    bool Installed() const { return FInstalled; }
    // Runs the callback for the signals that arrived and were not yet handled, without waiting
    // for the event loop: for work (the start) that does not return to it for a while.
    void Poll();

private:
    static void Handler(int signal);
    void ReadSignals();

    std::function<void(int)> FOnSignal;
    std::unique_ptr<QSocketNotifier> FNotifier;
    struct sigaction FOld[kSignalCount] {};
    bool FInstalled = false;
};
