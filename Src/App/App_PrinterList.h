#pragma once
// The printers configured for reports, one section each in "Config/Printer/Printers.ini",
// pruned at load to the printers installed on the machine.
// The logic side cannot ask the print system itself: the window side installs the source of
// the installed printers' names (SetInstalledPrinters) at start-up, and tests install their own.
// Without a source nothing is pruned. Threads: window thread.

#include "App_Printer.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TApp_PrinterList {
public:
    using TInstalledPrinters = std::function<QStringList()>;

    TApp_PrinterList();
    ~TApp_PrinterList();
    TApp_PrinterList(const TApp_PrinterList&) = delete;
    TApp_PrinterList& operator=(const TApp_PrinterList&) = delete;

    static QString IniFileName();
    static void SetInstalledPrinters(TInstalledPrinters source);
    static bool HasInstalledPrinters();
    static QStringList InstalledPrinters();
    // True when the name is an installed printer, compared without regard to case.
    static bool IsInstalled(const QString& printerName);

    void LoadFromIniFile();
    void RemoveMissing();
    TApp_Printer* AddPrinter(const QString& printerName);
    int Add(std::unique_ptr<TApp_Printer> printer);
    bool WriteNewSection(TApp_Printer& printer);
    void RemoveByName(const QString& printerName);
    void Remove(const TApp_Printer* printer);
    void Delete(int index);
    bool SavePrinter(const TApp_Printer& printer);

    // The first entry whose printer name occurs inside the text.
    TApp_Printer* FindByName(const QString& text) const;
    bool Exists(const QString& printerName) const;
    int Count() const { return int(FItems.size()); }
    TApp_Printer* Items(int index) const;
    bool SectionExists(const QString& sectionId) const;

private:
    bool EraseSection(const QString& sectionId);
    std::vector<std::unique_ptr<TApp_Printer>> FItems;
};
