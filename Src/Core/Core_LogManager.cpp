/*
 * Owns every log in one vector guarded by a single mutex. GetLog returns the log already
 * registered under a number or creates one in the folder for that number. CreateLog adds a new log
 * on every call. File names are taken from the clock when a log is created, so logs created on
 * other days, or other seconds in naming mode 1, get other files.
 */
#include "Core_LogManager.h"

#include "Core_Logfile.h"
#include "Platform_Clock.h"
#include "Platform_ProgramFolder.h"

#include <QDateTime>

TCore_LogManager::TCore_LogManager() = default;
TCore_LogManager::~TCore_LogManager() = default;

// Any number but the three named ones, the main log included, falls to the plain log folder.
QString TCore_LogManager::FolderFor(int number) {
    switch (number) {
    case kImportLog:
        return "Logfile/Import/";
    case kExportLog:
        return "Logfile/Export/";
    case kChipCardLog:
        return "Logfile/ChipCard/";
    default:
        return "Logfile/";
    }
}

// Naming mode 1 is tested before the main log's fixed name, so the main log under mode 1 is not
// "LogFile.txt". Other modes give a name with the date only.
QString TCore_LogManager::FileNameFor(int number, int namingMode) {
    const QDateTime now = TClock::Current().Now();
    if (namingMode == 1)
        return QString("LogFile [%1].log").arg(now.toString("dd-MM-yyyy hh.mm.ss"));
    if (number == kMainLog)
        return "LogFile.txt";
    return QString("LogFile [%1].log").arg(now.toString("dd-MM-yyyy"));
}

int TCore_LogManager::NextId() {
    return ++FCounter;
}

// The caller must hold FMutex. Returns the first log with the number, searching all logs in order.
TCore_Logfile* TCore_LogManager::FindLocked(int number) const {
    for (const auto& log : FLogs)
        if (log->Number() == number)
            return log.get();
    return nullptr;
}

// A number already registered returns its log whatever namingMode asks, so the name chosen when
// that log was first created stays.
TCore_Logfile* TCore_LogManager::GetLog(int number, int namingMode) {
    QMutexLocker lock(&FMutex);
    if (TCore_Logfile* log = FindLocked(number))
        return log;
    auto log =
        std::make_unique<TCore_Logfile>(TProgramFolder::File(FolderFor(number) + FileNameFor(number, namingMode)));
    log->SetNumber(number);
    FLogs.push_back(std::move(log));
    return FLogs.back().get();
}

// The folder goes through MapSeparators and gets a trailing "/" so the file name can be appended
// directly.
TCore_Logfile* TCore_LogManager::CreateLog(const QString& folder, bool keepOpen, int namingMode) {
    QMutexLocker lock(&FMutex);
    QString dir = TProgramFolder::MapSeparators(folder);
    if (!dir.endsWith('/'))
        dir += '/';
    const QString name = FileNameFor(NextId(), namingMode);
    auto log = std::make_unique<TCore_Logfile>(TProgramFolder::File(dir + name));
    log->SetKeepOpen(keepOpen);
    log->SetNumber(NextId());
    FLogs.push_back(std::move(log));
    return FLogs.back().get();
}

TCore_Logfile* TCore_LogManager::FindById(int number) const {
    QMutexLocker lock(&FMutex);
    return FindLocked(number);
}

int TCore_LogManager::Count() const {
    QMutexLocker lock(&FMutex);
    return int(FLogs.size());
}

// An index outside 0 to Count()-1 gives nullptr. The manager has no way to remove a log, so the
// pointer stays usable after the lock is released.
TCore_Logfile* TCore_LogManager::Items(int index) const {
    QMutexLocker lock(&FMutex);
    return index >= 0 && index < int(FLogs.size()) ? FLogs[size_t(index)].get() : nullptr;
}
