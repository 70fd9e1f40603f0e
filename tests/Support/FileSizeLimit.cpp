/*
 * Lowers the soft file-size limit for the object's lifetime and ignores SIGXFSZ meanwhile, so
 * oversized writes fail with an error instead of ending the process; the destructor restores both.
 */
#include "FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

TFileSizeLimit::TFileSizeLimit(std::uint64_t bytes) {
    FHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    FSoft = limit.rlim_cur;
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(FSoft);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, FHandler);
}
