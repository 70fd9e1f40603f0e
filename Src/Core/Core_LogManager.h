#pragma once
// Creates and owns every log and finds a log by its number. The main log is number 10000,
// "Logfile/LogFile.txt". Threads: any; a log once handed out stays valid until the manager is freed.

#include <QMutex>
#include <QString>
#include <memory>
#include <vector>

class TCore_Logfile;

class TCore_LogManager {
public:
    static constexpr int kMainLog = 10000;
    static constexpr int kImportLog = 10010;
    static constexpr int kExportLog = 10011;
    static constexpr int kChipCardLog = 10020;

    TCore_LogManager();
    ~TCore_LogManager();
    TCore_LogManager(const TCore_LogManager&) = delete;
    TCore_LogManager& operator=(const TCore_LogManager&) = delete;

    // The log registered under number, created when missing (naming mode 0: by date, 1: by date and time).
    TCore_Logfile* GetLog(int number, int namingMode);
    // A new log in the folder below the program folder, registered under a fresh number.
    TCore_Logfile* CreateLog(const QString& folder, bool keepOpen, int namingMode);
    TCore_Logfile* FindById(int number) const;
    int Count() const;
    TCore_Logfile* Items(int index) const;

    // Relative to the program folder, with a trailing "/".
    static QString FolderFor(int number);
    static QString FileNameFor(int number, int namingMode);

private:
    int NextId();
    TCore_Logfile* FindLocked(int number) const;

    mutable QMutex FMutex;
    int FCounter = 1;
    std::vector<std::unique_ptr<TCore_Logfile>> FLogs;
};
