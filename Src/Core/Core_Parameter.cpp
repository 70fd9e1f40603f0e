/*
 * Reads and writes the ini file key by key and maps the stored decoder type to its internal value
 * and back. Four interface settings sit in an array behind a mutex. Only Publisher and Voice are
 * read from or written to the file; Board and Signal keep the values from SetDefaults. Listening
 * addresses are chosen on each call against the machine's current IPv4 addresses.
 */
#include "Core_Parameter.h"

#include "FileUtils.h"
#include "Platform_IniFile.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {
// Indexed by loop position in LoadFromFile and SaveToFile alike: 0 is the Publisher section, 1 the
// Voice section.
const char* const kSections[] = {"Publisher Interface", "Voice Interface"};
const char* const kTimeFormat = "hh:mm:ss";

// Tries "h:mm:ss" first, then "h:mm", so "7:30" reads as 7:30:00. A missing, empty or malformed
// value gives the default.
QTime ReadTime(const TIniFile& ini, const QString& section, const QString& key, const QTime& defaultValue) {
    const QString text = ini.ReadString(section, key, QString()).trimmed();
    for (const char* format : {"h:mm:ss", "h:mm"}) {
        const QTime t = QTime::fromString(text, format);
        if (t.isValid())
            return t;
    }
    return defaultValue;
}
} // namespace

TCore_Parameter::TCore_Parameter() {
    SetDefaults();
}

void TCore_Parameter::SetDefaults() {
    QMutexLocker lock(&FMutex);
    FInterfaces[kBoard] = {false, 30001, QString(), 1};
    FInterfaces[kSignal] = {false, 30002, QString(), 1};
    FInterfaces[kPublisher] = {false, 30000, "127.0.0.1", 10};
    FInterfaces[kVoice] = {false, 30003, "127.0.0.1", 1};
}

void TCore_Parameter::LoadFromFile(const QString& fileName) {
    FFileName = fileName;
    const TIniFile ini(fileName);
    // A file value of 1 stays 1, 2 becomes internal 4, and anything else becomes 0. SaveToFile
    // reverses this, so a stored 3 is written back as 0.
    switch (ini.ReadInteger("Decoder", "DecoderType", 1)) {
    case 1:
        DecoderType = 1;
        break;
    case 2:
        DecoderType = 4;
        break;
    default:
        DecoderType = 0;
    }
    const int interfaceType = ini.ReadInteger("Decoder", "InterfaceType", 0);
    // Any value but 1 becomes 0.
    InterfaceType = interfaceType == 1 ? 1 : 0;

    // These match what SetDefaults gives Publisher and Voice, so a missing section leaves those
    // interfaces as they start.
    const TInterface defaults[] = {{false, 30000, "127.0.0.1", 10}, {false, 30003, "127.0.0.1", 1}};
    for (int i = 0; i < 2; ++i) {
        const QString section = kSections[i];
        TInterface value;
        value.Activated = ini.ReadBool(section, "Activated", defaults[i].Activated);
        value.ListenerPort = ini.ReadInteger(section, "ListenerPort", defaults[i].ListenerPort);
        value.ListenerAddress = ini.ReadString(section, "ListenerAddress", defaults[i].ListenerAddress);
        value.MaxConnections = ini.ReadInteger(section, "MaxConnections", defaults[i].MaxConnections);
        // Goes through SetInterface so the array is written under the mutex.
        SetInterface(i == 0 ? kPublisher : kVoice, value);
    }

    LogfileEnabled = ini.ReadBool("Logfile", "LogfileEnabled", false);
    MaxLogfileLines = ini.ReadInteger("Logfile", "MaxLogfileLines", 10000);
    ArchiveLogfiles = ini.ReadBool("Logfile", "ArchiveLogfiles", true);
    Port = ini.ReadInteger("ChipDrive", "Port", 2);
    Exhibitor = ini.ReadString("ChipDrive", "Exhibitor", "-");
    Cols = ini.ReadInteger("LapReport", "Cols", 6);
    Rows = ini.ReadInteger("LapReport", "Rows", 65);
    CheckFrequency = ini.ReadBool("ChipCard", "CheckFrequency", false);
    CheckTransponder = ini.ReadBool("ChipCard", "CheckTransponder", false);
    CheckRaceTime = ini.ReadBool("ChipCard", "CheckRaceTime", false);
    CheckBreakTime = ini.ReadBool("ChipCard", "CheckBreakTime", false);
    // MaxRaceTime defaults to five minutes and MinBreakTime to one hour.
    MaxRaceTime = ReadTime(ini, "ChipCard", "MaxRaceTime", QTime(0, 5, 0));
    MinBreakTime = ReadTime(ini, "ChipCard", "MinBreakTime", QTime(1, 0, 0));
}

bool TCore_Parameter::SaveToFile(const QString& fileName) {
    // An empty name, as from Save before any LoadFromFile, fails before any file is touched.
    if (fileName.isEmpty() || !EnsureFolderOf(fileName))
        return false;
    TIniFile ini(fileName);
    // Writes the file form of the decoder type: internal 4 as 2, 1 as 1, anything else as 0.
    ini.WriteInteger("Decoder", "DecoderType", DecoderType == 4 ? 2 : DecoderType == 1 ? 1 : 0);
    ini.WriteInteger("Decoder", "InterfaceType", InterfaceType);
    for (int i = 0; i < 2; ++i) {
        const QString section = kSections[i];
        const TInterface value = Interface(i == 0 ? kPublisher : kVoice);
        ini.WriteBool(section, "Activated", value.Activated);
        ini.WriteInteger(section, "ListenerPort", value.ListenerPort);
        ini.WriteString(section, "ListenerAddress", value.ListenerAddress);
        ini.WriteInteger(section, "MaxConnections", value.MaxConnections);
    }
    ini.WriteBool("Logfile", "LogfileEnabled", LogfileEnabled);
    ini.WriteInteger("Logfile", "MaxLogfileLines", MaxLogfileLines);
    ini.WriteBool("Logfile", "ArchiveLogfiles", ArchiveLogfiles);
    ini.WriteInteger("ChipDrive", "Port", Port);
    ini.WriteInteger("LapReport", "Cols", Cols);
    ini.WriteInteger("LapReport", "Rows", Rows);
    ini.WriteBool("ChipCard", "CheckFrequency", CheckFrequency);
    ini.WriteBool("ChipCard", "CheckTransponder", CheckTransponder);
    ini.WriteBool("ChipCard", "CheckRaceTime", CheckRaceTime);
    ini.WriteBool("ChipCard", "CheckBreakTime", CheckBreakTime);
    // Written as "hh:mm:ss", so five minutes becomes "00:05:00".
    ini.WriteString("ChipCard", "MaxRaceTime", MaxRaceTime.toString(kTimeFormat));
    ini.WriteString("ChipCard", "MinBreakTime", MinBreakTime.toString(kTimeFormat));
    // The result is that of UpdateFile, so a failed write returns false.
    return ini.UpdateFile();
}

TCore_Parameter::TInterface TCore_Parameter::Interface(TInterfaceKind kind) const {
    QMutexLocker lock(&FMutex);
    return FInterfaces[kind];
}

void TCore_Parameter::SetInterface(TInterfaceKind kind, const TInterface& settings) {
    // Board and Signal stay at their defaults; a setting passed for them is dropped without an
    // error.
    if (kind == kBoard || kind == kSignal)
        return; // built in
    QMutexLocker lock(&FMutex);
    FInterfaces[kind] = settings;
}

QString TCore_Parameter::ListenAddress(TInterfaceKind kind) const {
    // The own addresses are listed on each call, so an address that appears after start-up can be
    // chosen.
    return ChooseAddress(Interface(kind).ListenerAddress, LocalAddresses());
}

QString TCore_Parameter::ChooseAddress(const QString& configured, const QStringList& ownAddresses) {
    const QString address = configured.trimmed();
    const QHostAddress host(address);
    // Any loopback passes, whatever its protocol, as does the IPv4 any-address. The trimmed text
    // is returned as configured.
    if (!host.isNull() && (host.isLoopback() || host == QHostAddress(QHostAddress::AnyIPv4)))
        return address;
    // An empty or foreign address falls through to the first own address.
    if (!address.isEmpty() && ownAddresses.contains(address))
        return address;
    if (ownAddresses.isEmpty())
        return "127.0.0.1";
    return ownAddresses.first();
}

QStringList TCore_Parameter::LocalAddresses() {
    QStringList list;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        // Keeps only IPv4 addresses that are not loopback, in the order Qt lists them. The list
        // stops at 11 entries.
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            list << a.toString();
            if (list.size() == 11)
                break;
        }
    }
    return list;
}
