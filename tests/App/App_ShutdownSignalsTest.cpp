/*
 * Tests for TApp_ShutdownSignals, which takes over SIGTERM, SIGINT and SIGHUP while an instance
 * lives. Each caught signal is handed to the instance's callback later, from the Qt event loop,
 * never inside the handler. Only the first instance installs the handlers; destroying it restores
 * the handlers found before. CatchEarly catches signals before any instance exists and keeps them
 * until the first instance's Poll delivers them.
 */
#include "App_ShutdownSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {
// Pumps events in 10 ms slices until done holds or the timeout passes, then checks once more so
// the result reflects the final state.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer watch;
    watch.start();
    while (!done() && watch.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

using THandler = void (*)(int);
// Passing nullptr as the new action only queries the current handler and leaves it unchanged.
THandler Current(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// Counts calls to OldHandler, which stands for whatever handlers were in place before an instance
// existed.
int gOldHandlerCalls = 0;
void OldHandler(int) {
    ++gOldHandlerCalls;
}
} // namespace

// TERM (kill, a logout), INT (Ctrl+C) and HUP (the terminal closed) each end the program through
// its own shutdown.
TEST(App_ShutdownSignalsTest, TermIntAndHupReachTheCallbackFromTheEventLoopAndTheOldHandlersReturn) {
    const int caught[] = {SIGTERM, SIGINT, SIGHUP};
    std::vector<THandler> old;
    for (const int signal : caught)
        old.push_back(std::signal(signal, &OldHandler));
    const int oldCalls = gOldHandlerCalls;
    {
        std::vector<int> received;
        TApp_ShutdownSignals handlers([&](int signal) { received.push_back(signal); });
        ASSERT_TRUE(handlers.Installed());
        // A second instance leaves the handlers to the first.
        EXPECT_FALSE(TApp_ShutdownSignals([](int) {}).Installed());
        std::raise(SIGTERM);
        EXPECT_TRUE(received.empty()); // nothing runs inside the handler
        ASSERT_TRUE(WaitFor([&] { return received.size() == 1; }));
        std::raise(SIGINT);
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return received.size() == 4; }));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP, SIGTERM}));
        // While the instance held the signals, none of the four reached the old handlers.
        EXPECT_EQ(gOldHandlerCalls, oldCalls);
    }
    for (const int signal : caught)
        EXPECT_EQ(Current(signal), &OldHandler) << signal;
    // With the instance gone, SIGTERM reaches the restored old handler again.
    std::raise(SIGTERM);
    EXPECT_EQ(gOldHandlerCalls, oldCalls + 1);
    // Puts back the handlers the process had before the test.
    for (size_t i = 0; i < std::size(caught); ++i)
        std::signal(caught[i], old[i]);
}

TEST(App_ShutdownSignalsTest, SignalCaughtBeforeTheFirstInstanceWaitsForItAndTheOldHandlersReturnAfterIt) {
    const THandler oldTerm = std::signal(SIGTERM, &OldHandler);
    const int oldCalls = gOldHandlerCalls;
    TApp_ShutdownSignals::CatchEarly();
    std::raise(SIGTERM); // no instance yet: the process goes on
    // CatchEarly has already replaced the handler.
    EXPECT_NE(Current(SIGTERM), &OldHandler);
    {
        std::vector<int> received;
        TApp_ShutdownSignals handlers([&](int signal) { received.push_back(signal); });
        ASSERT_TRUE(handlers.Installed());
        handlers.Poll(); // the start looks without an event loop
        EXPECT_EQ(received, std::vector<int>{SIGTERM});
        std::raise(SIGINT);
        ASSERT_TRUE(WaitFor([&] { return received.size() == 2; }));
        EXPECT_EQ(received.back(), SIGINT);
    }
    // The early SIGTERM went to the callback, never to the old handler.
    EXPECT_EQ(gOldHandlerCalls, oldCalls);
    EXPECT_EQ(Current(SIGTERM), &OldHandler);
    std::signal(SIGTERM, oldTerm);
}
