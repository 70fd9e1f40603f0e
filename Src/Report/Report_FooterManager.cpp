/*
 * Keeps the footer fields of one ini file as owned TReport_Footer objects. Load appends one field
 * per section. Save erases the sections of fields marked Deleted and drops those fields, then
 * writes the rest, giving never-saved fields a new numeric key. Item indexes all fields, while
 * VisibleItem skips deleted ones, so the two numberings differ until Save runs. Pointers handed
 * out become invalid after Clear or Reload, and a deleted field's pointer becomes invalid after
 * Save.
 */
#include "Report_FooterManager.h"

#include "Platform_Clock.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"
#include "Report_Log.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcReportFooter, "quendra.report.footer")

TReport_FooterManager::TReport_FooterManager()
    : FFileName(TProgramFolder::File(QStringLiteral("Config\\Report\\Footer.ini"))) {}

TReport_FooterManager::TReport_FooterManager(const QString& fileName) : FFileName(fileName) {}

TReport_FooterManager::~TReport_FooterManager() {
    Clear();
}

void TReport_FooterManager::Load() {
    const TIniFile ini(FFileName);
    // A value below 0 or above high is logged and replaced by the fallback. For example,
    // FieldWidth=-5 gives width 1.
    const auto ranged = [&](const QString& section, const QString& key, int fallback, int high) {
        const int value = ini.ReadInteger(section, key, fallback);
        if (value < 0 || value > high) {
            ReportWarning(lcReportFooter(), QStringLiteral("%1 [%2] %3=%4 is out of range 0 to %5 - skipped")
                                                .arg(FFileName, section, key)
                                                .arg(value)
                                                .arg(high));
            return fallback;
        }
        return value;
    };
    for (const QString& section : ini.ReadSections()) {
        // A field is known by its section name; a nameless section could never be saved back.
        if (section.isEmpty()) {
            qCWarning(lcReportFooter).noquote() << FFileName << "section without a name - skipped";
            continue;
        }
        auto field = std::make_unique<TReport_Footer>();
        field->Key = section;
        // FieldPos, FieldName and FieldValue are taken as read, with no range check.
        field->FieldPos = ini.ReadInteger(section, QStringLiteral("FieldPos"), 0);
        field->FieldName = ini.ReadString(section, QStringLiteral("FieldName"), QString());
        field->FieldValue = ini.ReadString(section, QStringLiteral("FieldValue"), QString());
        // The allowed ranges match the target types, so the casts never truncate.
        field->FieldWidth = quint16(ranged(section, QStringLiteral("FieldWidth"), 1, 65535));
        field->AlignMode = quint8(ranged(section, QStringLiteral("AlignMode"), 0, 255));
        FItems.push_back(std::move(field));
    }
}

void TReport_FooterManager::Reload() {
    Clear();
    Load();
}

bool TReport_FooterManager::KeyInUse(const QString& key) const {
    for (const auto& item : FItems)
        if (item->Key == key)
            return true;
    return false;
}

QString TReport_FooterManager::NewKey() const {
    // The tick count, moved on by one while another field holds it, so two fields saved
    // within one millisecond still get different sections.
    qint64 tick = TClock::Current().SteadyMs();
    while (KeyInUse(QString::number(tick)))
        ++tick;
    return QString::number(tick);
}

bool TReport_FooterManager::Save() {
    TIniFile ini(FFileName);
    // Deleted fields first (from the last to the first), then the others in list order, so
    // new sections follow the list and a reload gives the same order.
    for (int i = Count() - 1; i >= 0; --i) {
        // The walk runs from the end, so erasing an entry does not shift indexes still to be
        // visited.
        const TReport_Footer* field = FItems[size_t(i)].get();
        if (!field->Deleted)
            continue;
        // A field that was never saved has no section to erase.
        if (!field->Key.isEmpty())
            ini.EraseSection(field->Key);
        FItems.erase(FItems.begin() + i);
    }
    for (const auto& field : FItems) {
        // The key stays on the field, so a later Save rewrites the same section.
        if (field->Key.isEmpty())
            field->Key = NewKey();
        ini.WriteInteger(field->Key, QStringLiteral("FieldPos"), field->FieldPos);
        ini.WriteString(field->Key, QStringLiteral("FieldName"), field->FieldName);
        ini.WriteString(field->Key, QStringLiteral("FieldValue"), field->FieldValue);
        ini.WriteInteger(field->Key, QStringLiteral("FieldWidth"), field->FieldWidth);
        ini.WriteInteger(field->Key, QStringLiteral("AlignMode"), field->AlignMode);
    }
    // On failure the deleted fields are already gone from the list and new keys are already
    // assigned.
    if (!ini.UpdateFile()) {
        ReportWarning(lcReportFooter(), QStringLiteral("could not write %1").arg(FFileName));
        return false;
    }
    return true;
}

TReport_Footer* TReport_FooterManager::Add() {
    // The width the visible fields leave of the line, at least 1 %: a width the editor can show.
    int used = 0;
    for (const auto& item : FItems)
        used += item->Deleted ? 0 : item->FieldWidth;
    auto field = std::make_unique<TReport_Footer>();
    // Deleted fields' widths are not counted. Visible widths of 30 and 50 give 20, widths
    // totalling 120 clamp to 1, and an empty list gives 100.
    field->FieldWidth = quint16(std::clamp(100 - used, int(kMinFieldWidth), int(kMaxFieldWidth)));
    FItems.push_back(std::move(field));
    return FItems.back().get();
}

TReport_Footer* TReport_FooterManager::Item(int index) const {
    // An out-of-range index gives nullptr.
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

int TReport_FooterManager::VisibleCount() const {
    int n = 0;
    for (const auto& item : FItems)
        n += item->Deleted ? 0 : 1;
    return n;
}

TReport_Footer* TReport_FooterManager::VisibleItem(int n) const {
    for (const auto& item : FItems) {
        if (item->Deleted)
            continue;
        // Counts from 0 over non-deleted fields only. A negative or too large n never reaches 0
        // here and gives nullptr.
        if (n-- == 0)
            return item.get();
    }
    return nullptr;
}

void TReport_FooterManager::Clear() {
    // Each pop destroys the owned field. The destructor relies on this.
    while (!FItems.empty())
        FItems.pop_back();
}
