#pragma once
// The program folder, the version data of the executable, the process's memory use and the
// single-instance guard. Threads: window thread (the memory readout may be read from any).

#include <QString>
#include <functional>
#include <memory>

class QLockFile;

class TCore_System {
public:
    TCore_System();
    ~TCore_System();
    TCore_System(const TCore_System&) = delete;
    TCore_System& operator=(const TCore_System&) = delete;

    // The program folder with a trailing "/"; the base of every path of the program.
    QString ApplicationDir() const { return FApplicationDir; }
    QString FileDescription() const { return FFileDescription; }
    QString CompanyName() const { return FCompanyName; }
    QString LegalCopyright() const { return FLegalCopyright; }
    QString ExeDate() const { return FExeDate; } // "dd.mm.yyyy"
    QString FileVersion() const { return FFileVersion; }
    QString ShortVersion() const { return FShortVersion; } // without the last component

    // Holds the program folder's lock file for the life of this object. Waits up to timeoutMs
    // (checking every pollMs, processing events meanwhile) while another process holds it;
    // false when it is still held after that, and false at once when the lock file cannot be
    // made at all (LockError() then says why): without it two instances could share a database.
    bool WaitForSingleInstance(int timeoutMs = 30000, int pollMs = 1000);
    static QString LockFileName();
    // Why the lock file could not be made; empty when the last wait failed only because
    // another instance runs.
    QString LockError() const { return FLockError; }

    // Resident size in KB (the current working set); the previous value stays when the query fails.
    int GetMemoryUsage();
    int PeakMemoryKB() const { return FPeakWorkingSetKB; }

    // The user default locale's item as an integer; only the code page item is answered.
    static constexpr int kLocaleDefaultCodePage = 11;
    static int GetLocaleInteger(int item);

    // Opens the help topic of a context number (a topic's HelpIndex) in the help window that the
    // application installs; nothing happens while none is installed.
    void ShowHelpContext(int context) const {
        if (FHelpSystem)
            FHelpSystem(context);
    }
    void SetHelpSystem(std::function<void(int context)> open) { FHelpSystem = std::move(open); }

private:
    void ReadVersionData();

    QString FApplicationDir;
    QString FFileDescription;
    QString FCompanyName;
    QString FLegalCopyright;
    QString FExeDate;
    QString FFileVersion;
    QString FShortVersion;
    int FPeakWorkingSetKB = 0;
    int FWorkingSetKB = 0;
    std::unique_ptr<QLockFile> FInstanceLock;
    QString FLockError;
    std::function<void(int)> FHelpSystem;
};
