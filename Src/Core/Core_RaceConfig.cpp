/*
 * Loads and saves the race settings as an INI file through TIniFile. LoadFromFile reads each key
 * with a default and clamps each integer into its field's range before narrowing it. SaveToFile
 * writes the same keys under the same sections. The loaded name is kept in FFileName, and Save,
 * SetOffTime and SetClubTxEnabled all write back to it. OffTime alone has two units: a value below
 * 500 is taken as seconds, which LoadFromFile caps when too large and GetOffTime converts
 * otherwise.
 */
#include "Core_RaceConfig.h"

#include "Core_Logfile.h"
#include "FileUtils.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QFileInfo>

namespace {
// Reads an integer key and clamps it into [low, high], logging a value that did not fit.
qint64 ReadClamped(const TIniFile& ini, const QString& section, const QString& key, qint64 defaultValue, qint64 low,
                   qint64 high, TCore_Logfile* log) {
    // A missing key gives defaultValue, which goes through the same clamp; each caller's default
    // already lies inside its bounds, so only a stored value is ever logged.
    const qint64 value = ini.ReadInt64(section, key, defaultValue);
    // Example: RaceTime=-5 is clamped to 0 and logged with 0 used; RaceTime=5000000000 becomes
    // 4294967295.
    const qint64 clamped = std::clamp(value, low, high);
    if (clamped != value && log)
        log->Error(QString("%1: [%2] %3=%4 is out of range, %5 used")
                       .arg(QFileInfo(ini.FileName()).fileName(), section, key)
                       .arg(value)
                       .arg(clamped));
    return clamped;
}
// The field limits as 64-bit values, so the clamp runs before the narrowing casts in LoadFromFile
// and no cast wraps.
constexpr qint64 kMaxU32 = 0xFFFFFFFFLL;
constexpr qint64 kMaxI32 = 0x7FFFFFFFLL;
constexpr qint64 kMinI32 = -0x80000000LL;
} // namespace

void TCore_RaceConfig::LoadFromFile(const QString& fileName, TCore_Logfile* log) {
    FFileName = fileName;
    const TIniFile ini(fileName);
    ClubTxEnabled = ini.ReadBool("General", "ClubTxEnabled", false);
    RaceStart = quint32(ReadClamped(ini, "General", "RaceStart", 0, 0, kMaxU32, log));
    RatingScheme = quint32(ReadClamped(ini, "General", "RatingScheme", 0, 0, kMaxU32, log));
    OffTime = quint16(ReadClamped(ini, "General", "OffTime", 3000, 0, 65535, log));
    // Only 66 to 499 need this: 65 s is 65000 ms, which fits a quint16, while 66 s would be 66000.
    // Values 0 to 65 stay as read and GetOffTime converts them later, so OffTime=30 ends up as
    // 30000 ms.
    if (OffTime > 65 && OffTime < 500) {
        // Seconds that do not fit in milliseconds: the longest that does.
        if (log)
            log->Error(QString("%1: [General] OffTime=%2 s is out of range, 65535 ms used")
                           .arg(QFileInfo(fileName).fileName())
                           .arg(OffTime));
        OffTime = 65535;
    }
    RaceTime = quint32(ReadClamped(ini, "General", "RaceTime", 3000, 0, kMaxU32, log));
    TransponderSet = ini.ReadString("Defaults", "TransponderSet", QString());
    Host = ini.ReadString("Defaults", "Host", QString());
    AutoRaceMode = ini.ReadBool("Race", "AutoRaceMode", false);
    MediumTime = quint32(ReadClamped(ini, "Race", "MediumTime", 3000, 0, kMaxU32, log));
    TrendOffset = quint32(ReadClamped(ini, "Race", "TrendOffset", 150, 0, kMaxU32, log));
    MaxIdleTime = int(ReadClamped(ini, "Race", "MaxIdleTime", 300, kMinI32, kMaxI32, log));
    ResetAtMidnight = ini.ReadBool("Race", "ResetAtMidnight", true);
    AutoStart = ini.ReadBool("Race", "AutoStart", true);
    HidePrintDialog = ini.ReadBool("Race", "HidePrintDialog", false);
    FieldTransponder = ini.ReadBool("RaceOverview", "Field Transponder", false);
    FieldClub = ini.ReadBool("RaceOverview", "Field Club", false);
    FieldCountry = ini.ReadBool("RaceOverview", "Field Country", false);
    FieldPNumber = ini.ReadBool("RaceOverview", "Field PNumber", false);
    EventName = ini.ReadString("ReportData", "EventName", "QUENDRA");
    HostName = ini.ReadString("ReportData", "HostName", "KVX Host");
    TrackName = ini.ReadString("ReportData", "TrackName", "KVX Track");
}

// An empty name or a folder that cannot be made returns false before anything is written. OffTime
// is written as it stands, so a seconds value that has not yet been through GetOffTime is saved as
// seconds.
bool TCore_RaceConfig::SaveToFile(const QString& fileName) {
    if (fileName.isEmpty() || !EnsureFolderOf(fileName))
        return false;
    TIniFile ini(fileName);
    ini.WriteBool("General", "ClubTxEnabled", ClubTxEnabled);
    ini.WriteInt64("General", "RaceStart", RaceStart);
    ini.WriteInt64("General", "RatingScheme", RatingScheme);
    ini.WriteInteger("General", "OffTime", OffTime);
    ini.WriteInt64("General", "RaceTime", RaceTime);
    ini.WriteString("Defaults", "TransponderSet", TransponderSet);
    ini.WriteString("Defaults", "Host", Host);
    ini.WriteBool("Race", "AutoRaceMode", AutoRaceMode);
    ini.WriteInt64("Race", "MediumTime", MediumTime);
    ini.WriteInt64("Race", "TrendOffset", TrendOffset);
    ini.WriteInteger("Race", "MaxIdleTime", MaxIdleTime);
    ini.WriteBool("Race", "ResetAtMidnight", ResetAtMidnight);
    ini.WriteBool("Race", "AutoStart", AutoStart);
    ini.WriteBool("Race", "HidePrintDialog", HidePrintDialog);
    ini.WriteBool("RaceOverview", "Field Transponder", FieldTransponder);
    ini.WriteBool("RaceOverview", "Field Club", FieldClub);
    ini.WriteBool("RaceOverview", "Field Country", FieldCountry);
    ini.WriteBool("RaceOverview", "Field PNumber", FieldPNumber);
    ini.WriteString("ReportData", "EventName", EventName);
    ini.WriteString("ReportData", "HostName", HostName);
    ini.WriteString("ReportData", "TrackName", TrackName);
    return ini.UpdateFile();
}

bool TCore_RaceConfig::Save() {
    // The default path is stored in FFileName, so later saves use the same file even without a
    // load.
    if (FFileName.isEmpty())
        FFileName = TProgramFolder::File("Config/Race/RaceConfig.ini");
    return SaveToFile(FFileName);
}

// Example: 3 becomes 3000, 70 becomes min(70000, 65535) = 65535, and 3000 is returned unchanged.
// The field itself is rewritten, so this getter cannot be const.
int TCore_RaceConfig::GetOffTime() {
    if (OffTime < 500)
        OffTime = quint16(std::min(int(OffTime) * 1000, 65535));
    return OffTime;
}

void TCore_RaceConfig::SetOffTime(int ms) {
    // Clamped first so the callback and the field get the same value: 70000 becomes 65535 and -1
    // becomes 0. A result below 500, such as 300, is later read by GetOffTime as seconds.
    ms = std::clamp(ms, 0, 65535);
    if (OnOffTimeSet)
        OnOffTimeSet(ms);
    OffTime = quint16(ms);
    // The save result is dropped; the new value stays in memory either way.
    Save();
}

bool TCore_RaceConfig::SetClubTxEnabled(bool enabled) {
    // The field changes even when the save fails, so a false result leaves memory and file out of
    // step.
    ClubTxEnabled = enabled;
    return Save();
}
