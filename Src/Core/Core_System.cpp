/*
 * Collects process-wide facts: the version strings and the executable's date, read once by the
 * constructor; resident and peak memory from /proc/self/statm and getrusage; the code page number
 * of the locale's code set; and the single-instance lock. WaitForSingleInstance keeps its
 * QLockFile in FInstanceLock, so the lock is held until this object is destroyed.
 */
#include "Core_System.h"

#include "Platform_ProgramFolder.h"
#include "Platform_VersionInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>

#include <cstdlib>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/resource.h>
#include <unistd.h>

TCore_System::TCore_System() {
    ReadVersionData();
}

TCore_System::~TCore_System() = default;

void TCore_System::ReadVersionData() {
    FApplicationDir = TProgramFolder::Path();
    FFileDescription = QString::fromUtf8(VersionInfo::kFileDescription);
    FCompanyName = QString::fromUtf8(VersionInfo::kCompanyName);
    FLegalCopyright = QString::fromUtf8(VersionInfo::kLegalCopyright);
    FFileVersion = QString::fromUtf8(VersionInfo::kFileVersion);
    const int dot = FFileVersion.lastIndexOf('.');
    FShortVersion = dot < 0 ? FFileVersion : FFileVersion.left(dot);
    const QString exe = QCoreApplication::applicationFilePath();
    const QFileInfo info(exe);
    FExeDate = info.exists() ? info.lastModified().toString("dd.MM.yyyy") : QString();
}

QString TCore_System::LockFileName() {
    return TProgramFolder::File("Quendra.lock");
}

bool TCore_System::WaitForSingleInstance(int timeoutMs, int pollMs) {
    FLockError.clear();
    // A repeated call while the lock is held returns true without making a new lock file.
    if (FInstanceLock && FInstanceLock->isLocked())
        return true;
    FInstanceLock = std::make_unique<QLockFile>(LockFileName());
    // A running instance's lock never goes stale by age; a dead owner's lock is taken over.
    FInstanceLock->setStaleLockTime(0);
    QElapsedTimer watch;
    watch.start();
    for (;;) {
        if (FInstanceLock->tryLock(0))
            return true;
        // Any other error, such as the lock being held by a live process, keeps the loop polling
        // until the timeout.
        if (FInstanceLock->error() == QLockFile::PermissionError || FInstanceLock->error() == QLockFile::UnknownError) {
            FLockError = FInstanceLock->error() == QLockFile::PermissionError
                             ? QStringLiteral("permission denied")
                             : QStringLiteral("the lock file %1 cannot be created").arg(LockFileName());
            return false;
        }
        if (watch.elapsed() >= timeoutMs)
            return false;
        // Example: with a timeout of 30000, a poll of 1000 and 29500 elapsed, the wait is 500 ms;
        // the max with 1 below keeps the timer from being zero.
        const int wait = int(std::min<qint64>(pollMs, timeoutMs - watch.elapsed()));
        QEventLoop loop;
        QTimer::singleShot(std::max(wait, 1), &loop, &QEventLoop::quit);
        // Events are processed here, so other handlers of this thread can run during the wait.
        loop.exec();
    }
}

int TCore_System::GetMemoryUsage() {
    // Read twice a second for the status bar: plain calls, no file object.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[128];
        const ssize_t n = ::read(fd, text, sizeof(text) - 1);
        ::close(fd);
        if (n > 0) {
            text[n] = '\0';
            // "size resident shared ...": the second number, in pages.
            char* end = nullptr;
            // Parses the total size only to move end past it.
            std::strtoll(text, &end, 10);
            char* residentEnd = nullptr;
            const long long pages = std::strtoll(end, &residentEnd, 10);
            // If no digits followed, residentEnd equals end and the previous value is kept.
            // Example: 2500 pages of 4096 bytes give 10000 KB.
            if (residentEnd != end)
                FWorkingSetKB = int(qint64(pages) * sysconf(_SC_PAGESIZE) / 1024);
        }
    }
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        FPeakWorkingSetKB = int(usage.ru_maxrss); // KB on Linux
    return FWorkingSetKB;
}

int TCore_System::GetLocaleInteger(int item) {
    if (item != kLocaleDefaultCodePage)
        return 0;
    // "CP1252", "WINDOWS-1252" or "ISO-8859-1" style code set names; only the first two carry
    // a code page number.
    const QString codeset = QString::fromLatin1(nl_langinfo(CODESET)).toUpper();
    static const QRegularExpression number("^(?:CP|WINDOWS-|IBM)(\\d+)$");
    const QRegularExpressionMatch m = number.match(codeset);
    // Example: "CP1252" gives 1252, and "UTF-8" gives 0.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
