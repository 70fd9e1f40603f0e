/*
 * Keeps the printers configured for reports, one entry per section of Printers.ini.
 * LoadFromIniFile reads every section and then drops the printers that the installed-printer
 * source does not report, erasing their sections from the file as well. AddPrinter writes a new
 * section named by a tick count before it adds the entry. Delete, Remove and RemoveByName erase
 * the entry's section together with the entry. The source of installed printer names is one
 * function object shared by all instances.
 */
#include "App_PrinterList.h"

#include "FileUtils.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QElapsedTimer>

namespace {

// The function-local static is created on its first use, so SetInstalledPrinters works no matter
// when it is called.
TApp_PrinterList::TInstalledPrinters& InstalledSource() {
    static TApp_PrinterList::TInstalledPrinters source;
    return source;
}

const QString kEnabled = QStringLiteral("Enabled");
const QString kCopies = QStringLiteral("Copies");
const QString kUseDefault = QStringLiteral("UseDefault");
const QString kPrinterName = QStringLiteral("PrinterName");

} // namespace

TApp_PrinterList::TApp_PrinterList() = default;
TApp_PrinterList::~TApp_PrinterList() = default;

QString TApp_PrinterList::IniFileName() {
    return TProgramFolder::File(QStringLiteral("Config/Printer/Printers.ini"));
}

void TApp_PrinterList::SetInstalledPrinters(TInstalledPrinters source) {
    InstalledSource() = std::move(source);
}

bool TApp_PrinterList::HasInstalledPrinters() {
    return bool(InstalledSource());
}

QStringList TApp_PrinterList::InstalledPrinters() {
    // Without an installed source the result is an empty list, so IsInstalled then answers false
    // for every name.
    return InstalledSource() ? InstalledSource()() : QStringList();
}

bool TApp_PrinterList::IsInstalled(const QString& printerName) {
    return InstalledPrinters().contains(printerName, Qt::CaseInsensitive);
}

void TApp_PrinterList::LoadFromIniFile() {
    const TIniFile ini(IniFileName());
    for (const QString& section : ini.ReadSections()) {
        auto printer = std::make_unique<TApp_Printer>();
        printer->SectionId = section;
        // A missing key keeps the same default as a new TApp_Printer: enabled, one copy, default
        // printer.
        printer->Enabled = ini.ReadBool(section, kEnabled, true);
        printer->Copies = ini.ReadInteger(section, kCopies, 1);
        printer->UseDefault = ini.ReadBool(section, kUseDefault, true);
        printer->PrinterName = ini.ReadString(section, kPrinterName, QString());
        FItems.push_back(std::move(printer));
    }
    // Pruning deletes through Delete, so the sections of printers that are no longer installed
    // also leave the file.
    RemoveMissing();
}

void TApp_PrinterList::RemoveMissing() {
    // Without a source the name list would be empty and every entry would be deleted, so pruning
    // is skipped.
    if (!HasInstalledPrinters())
        return;
    const QStringList installed = InstalledPrinters();
    // Walking from the end keeps the indexes that are still to be visited valid while Delete
    // removes entries.
    for (int i = Count() - 1; i >= 0; --i)
        if (!installed.contains(FItems[size_t(i)]->PrinterName, Qt::CaseInsensitive))
            Delete(i);
}

TApp_Printer* TApp_PrinterList::AddPrinter(const QString& printerName) {
    auto printer = std::make_unique<TApp_Printer>();
    printer->PrinterName = printerName;
    // The section is written while the printer is not yet in the list, so SectionExists only sees
    // the other entries.
    WriteNewSection(*printer);
    TApp_Printer* result = printer.get();
    Add(std::move(printer));
    return result;
}

int TApp_PrinterList::Add(std::unique_ptr<TApp_Printer> printer) {
    FItems.push_back(std::move(printer));
    return Count() - 1;
}

bool TApp_PrinterList::WriteNewSection(TApp_Printer& printer) {
    const QString fileName = IniFileName();
    if (!EnsureFolderOf(fileName))
        return false;
    // The tick count as section name; the next free number when the list already holds it.
    QElapsedTimer ticks;
    ticks.start();
    qint64 id = ticks.msecsSinceReference();
    while (SectionExists(QString::number(id)))
        ++id;
    printer.SectionId = QString::number(id);
    TIniFile ini(fileName);
    // Unlike SavePrinter, this also writes PrinterName, which is the only place the name is
    // stored.
    ini.WriteBool(printer.SectionId, kEnabled, printer.Enabled);
    ini.WriteString(printer.SectionId, kPrinterName, printer.PrinterName);
    ini.WriteInteger(printer.SectionId, kCopies, printer.Copies);
    ini.WriteBool(printer.SectionId, kUseDefault, printer.UseDefault);
    return ini.UpdateFile();
}

void TApp_PrinterList::RemoveByName(const QString& printerName) {
    // Names are compared with case, and only the first match is deleted.
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->PrinterName == printerName) {
            Delete(i);
            return;
        }
}

void TApp_PrinterList::Remove(const TApp_Printer* printer) {
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == printer) {
            Delete(i);
            return;
        }
}

void TApp_PrinterList::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    EraseSection(FItems[size_t(index)]->SectionId);
    FItems.erase(FItems.begin() + index);
}

bool TApp_PrinterList::SavePrinter(const TApp_Printer& printer) {
    const QString fileName = IniFileName();
    if (!EnsureFolderOf(fileName))
        return false;
    TIniFile ini(fileName);
    // PrinterName is not rewritten; it stays as WriteNewSection stored it.
    ini.WriteBool(printer.SectionId, kEnabled, printer.Enabled);
    ini.WriteInteger(printer.SectionId, kCopies, printer.Copies);
    ini.WriteBool(printer.SectionId, kUseDefault, printer.UseDefault);
    return ini.UpdateFile();
}

bool TApp_PrinterList::EraseSection(const QString& sectionId) {
    return TIniFile::EraseSectionOf(IniFileName(), sectionId);
}

TApp_Printer* TApp_PrinterList::FindByName(const QString& text) const {
    for (const auto& item : FItems)
        if (!item->PrinterName.isEmpty() && text.contains(item->PrinterName))
            return item.get();
    return nullptr;
}

bool TApp_PrinterList::Exists(const QString& printerName) const {
    for (const auto& item : FItems)
        if (item->PrinterName == printerName)
            return true;
    return false;
}

TApp_Printer* TApp_PrinterList::Items(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

bool TApp_PrinterList::SectionExists(const QString& sectionId) const {
    for (const auto& item : FItems)
        if (item->SectionId == sectionId)
            return true;
    return false;
}
