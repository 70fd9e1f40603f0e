/*
 * Reads and writes one column template kept in an INI file: a [Template] section with its name,
 * caption key, field count, key and save flag, and one [Field<n>] section per column. Loading uses
 * FieldCount only as an upper bound and reads the existing field sections in ascending number.
 * Their count then replaces FieldCount, and any difference is logged. Numeric column values
 * outside their type's range are logged and read as 0. Saving writes the columns back as Field1 to
 * FieldN in list order.
 */
#include "Report_Configuration.h"

#include "Platform_IniFile.h"
#include "Report_Log.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>

Q_LOGGING_CATEGORY(lcReportTemplate, "quendra.report.template")

namespace {
const QString kTemplate = QStringLiteral("Template");
// More columns than any page could show; a larger count is a broken file.
constexpr int kMaxFields = 1000;

// An integer key within [low, high]; a value outside is logged and gives the default.
int ReadRanged(const TIniFile& ini, const QString& section, const QString& key, int low, int high) {
    const int value = ini.ReadInteger(section, key, 0);
    // A missing key also reads as 0, which every caller accepts since all lower bounds are 0.
    // Example: Width=70000 is above 65535, so a warning is logged and the width becomes 0. The
    // range check also keeps the later narrowing casts from wrapping.
    if (value < low || value > high) {
        ReportWarning(lcReportTemplate(), QStringLiteral("%1 [%2] %3=%4 is out of range %5 to %6 - skipped")
                                              .arg(ini.FileName(), section, key)
                                              .arg(value)
                                              .arg(low)
                                              .arg(high));
        return 0;
    }
    return value;
}

// The numbers n of the file's [Field<n>] sections from 1 to count, ascending, at most kMaxFields.
QList<int> FieldSections(const TIniFile& ini, int count) {
    // At most nine digits keep toInt within int, and the match ignores case, so "field3" counts as
    // 3.
    static const QRegularExpression fieldSection(QStringLiteral("^Field([0-9]{1,9})$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QList<int> numbers;
    for (const QString& section : ini.ReadSections()) {
        const QRegularExpressionMatch m = fieldSection.match(section);
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (n >= 1 && n <= count && !numbers.contains(n))
            numbers.append(n);
    }
    // Sections above count and repeated numbers were skipped; sorting fixes the order whatever
    // order the sections come in. Example: FieldCount 5 with Field1, Field4, Field2 and Field9
    // gives 1, 2, 4.
    std::sort(numbers.begin(), numbers.end());
    if (numbers.size() > kMaxFields)
        numbers.resize(kMaxFields);
    return numbers;
}
} // namespace

TReport_ConfigItem* TReport_Configuration::GetItem(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

TReport_ConfigItem* TReport_Configuration::FindItem(const QString& name) const {
    for (const auto& item : FItems)
        if (item->Name == name)
            return item.get();
    return nullptr;
}

TReport_ConfigItem* TReport_Configuration::AddItem() {
    FItems.push_back(std::make_unique<TReport_ConfigItem>());
    return FItems.back().get();
}

QString TReport_Configuration::Caption(const TReport_TextLookup& texts) const {
    return ReportText(texts, TextKey);
}

void TReport_Configuration::LoadFromFile(const QString& fileName) {
    FFileName = fileName;
    const TIniFile ini(fileName);
    Name = ini.ReadString(kTemplate, QStringLiteral("Name"), QString());
    TextKey = ini.ReadInteger(kTemplate, QStringLiteral("TextKey"), 0);
    FieldCount = ini.ReadInteger(kTemplate, QStringLiteral("FieldCount"), 0);
    TemplateKey = ini.ReadInteger(kTemplate, QStringLiteral("TemplateKey"), 0);
    SaveReport = ini.ReadBool(kTemplate, QStringLiteral("SaveReport"), true);
    const int stored = FieldCount;
    const QList<int> fields = FieldSections(ini, FieldCount);
    // FieldCount now counts the sections actually read; in the example above it becomes 3, and the
    // warning names 5 and 3.
    FieldCount = int(fields.size());
    if (FieldCount != stored)
        ReportWarning(lcReportTemplate(), QStringLiteral("%1 FieldCount=%2, but %3 of its [FieldN] sections exist "
                                                         "(at most %4 are read) - %3 used")
                                              .arg(fileName)
                                              .arg(stored)
                                              .arg(FieldCount)
                                              .arg(kMaxFields));
    for (int n : fields) {
        const QString section = QStringLiteral("Field%1").arg(n);
        TReport_ConfigItem* item = AddItem();
        item->Name = ini.ReadString(section, QStringLiteral("Name"), QString());
        item->TextKey = ini.ReadInteger(section, QStringLiteral("TextKey"), 0);
        item->Mode = quint8(ReadRanged(ini, section, QStringLiteral("Mode"), 0, 255));
        item->Width = quint16(ReadRanged(ini, section, QStringLiteral("Width"), 0, 65535));
        item->Align = quint8(ReadRanged(ini, section, QStringLiteral("Align"), 0, 255));
        item->Pos = quint8(ReadRanged(ini, section, QStringLiteral("Pos"), 0, 255));
        item->AddOn = ini.ReadBool(section, QStringLiteral("AddOn"), false);
        // A field section without an Enabled key gives a hidden column, unlike the item's own
        // default of true.
        item->Enabled = ini.ReadBool(section, QStringLiteral("Enabled"), false);
    }
}

bool TReport_Configuration::SaveToFile() {
    TIniFile ini(FFileName);
    ini.WriteString(kTemplate, QStringLiteral("Name"), Name);
    ini.WriteInteger(kTemplate, QStringLiteral("TextKey"), TextKey);
    ini.WriteInteger(kTemplate, QStringLiteral("FieldCount"), FieldCount);
    ini.WriteBool(kTemplate, QStringLiteral("SaveReport"), SaveReport);
    // Items are written in list order as consecutive Field sections, so a file read from Field1,
    // Field2 and Field4 is saved as Field1 to Field3.
    for (int i = 1; i <= FieldCount; ++i) {
        const TReport_ConfigItem* item = GetItem(i - 1);
        if (!item)
            break;
        const QString section = QStringLiteral("Field%1").arg(i);
        ini.WriteString(section, QStringLiteral("Name"), item->Name);
        ini.WriteInteger(section, QStringLiteral("TextKey"), item->TextKey);
        ini.WriteInteger(section, QStringLiteral("Mode"), item->Mode);
        ini.WriteInteger(section, QStringLiteral("Width"), item->Width);
        ini.WriteInteger(section, QStringLiteral("Align"), item->Align);
        ini.WriteInteger(section, QStringLiteral("Pos"), item->Pos);
        ini.WriteBool(section, QStringLiteral("AddOn"), item->AddOn);
        ini.WriteBool(section, QStringLiteral("Enabled"), item->Enabled);
    }
    // The changes reach the file only through UpdateFile; a failure is logged and reported by the
    // false return.
    if (!ini.UpdateFile()) {
        ReportWarning(lcReportTemplate(), QStringLiteral("could not write %1").arg(FFileName));
        return false;
    }
    return true;
}

void TReport_Configuration::Reload() {
    // LoadFromFile appends items without clearing, so the old columns are removed first.
    FItems.clear();
    LoadFromFile(FFileName);
}
