#include "App_ShutdownSignals.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// [0] is written by the handler, [1] read by the notifier; -1 while no instance holds them.
int gSignalFd[2] = {-1, -1};
// Caught before any instance exists (CatchEarly): the pair and the handlers wait for the first
// instance, which takes them over with the actions they replaced.
bool gCaughtEarly = false;
struct sigaction gEarlyOld[std::size(TApp_ShutdownSignals::kSignals)]{};

bool InstallHandlers(void (*handler)(int), struct sigaction* old) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return false;
    gSignalFd[0] = fds[0];
    gSignalFd[1] = fds[1];
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < TApp_ShutdownSignals::kSignalCount; ++i)
        ::sigaction(TApp_ShutdownSignals::kSignals[i], &action, &old[i]);
    return true;
}
} // namespace

void TApp_ShutdownSignals::CatchEarly() {
    if (gSignalFd[0] != -1)
        return;
    gCaughtEarly = InstallHandlers(&TApp_ShutdownSignals::Handler, gEarlyOld);
}

TApp_ShutdownSignals::TApp_ShutdownSignals(std::function<void(int signal)> onSignal) : FOnSignal(std::move(onSignal)) {
    if (gCaughtEarly) {
        // What arrived meanwhile waits in the pair for Poll or the notifier.
        gCaughtEarly = false;
        std::copy(std::begin(gEarlyOld), std::end(gEarlyOld), FOld);
    } else if (gSignalFd[0] != -1 || !InstallHandlers(&TApp_ShutdownSignals::Handler, FOld)) {
        return;
    }
    FNotifier = std::make_unique<QSocketNotifier>(gSignalFd[1], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] { ReadSignals(); });
    FInstalled = true;
}

TApp_ShutdownSignals::~TApp_ShutdownSignals() {
    if (!FInstalled)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &FOld[i], nullptr);
    FNotifier.reset();
    ::close(gSignalFd[0]);
    ::close(gSignalFd[1]);
    gSignalFd[0] = gSignalFd[1] = -1;
}

void TApp_ShutdownSignals::Handler(int signal) {
    const int saved = errno;
    const char number = char(signal);
    // Non-blocking: with the pair full, a signal already waits to be read and this one adds nothing.
    [[maybe_unused]] const ssize_t written = ::write(gSignalFd[0], &number, 1);
    errno = saved;
}

void TApp_ShutdownSignals::Poll() {
    if (FInstalled)
        ReadSignals();
}

void TApp_ShutdownSignals::ReadSignals() {
    char numbers[16];
    ssize_t n = 0;
    while ((n = ::read(gSignalFd[1], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (FOnSignal)
                FOnSignal(int(numbers[i]));
}
