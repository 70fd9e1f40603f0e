/*
 * Starts a detached watchdog thread that sleeps for the configured time, prints a notice, has gdb
 * attach to this process and write every thread's backtrace to stderr, then aborts.
 */
#include "HangReport.h"

#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

void ReportStacksIfHung() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QUENDRA_TEST_HANG_S", &ok);
    // An unset or non-numeric variable gives 1000 s, and 0 or a negative value turns the watch
    // off.
    const int after = ok ? seconds : 1000;
    if (after <= 0)
        return;
    // gdb runs as a child of this process: it may trace its parent.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread([after] {
        std::this_thread::sleep_for(std::chrono::seconds(after));
        std::fprintf(stderr, "\n*** still running after %d s: the stacks of its threads follow\n", after);
        std::fflush(stderr);
        const std::string command = "command -v gdb >/dev/null && gdb -p " + std::to_string(getpid()) +
                                    " -batch -nx -ex 'thread apply all bt 40' 1>&2";
        // A nonzero status covers both a missing gdb, where the command -v test fails, and a
        // failed attach.
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "*** no stacks: gdb is missing or could not attach\n");
        std::fflush(stderr);
        std::abort();
    }).detach();
}
