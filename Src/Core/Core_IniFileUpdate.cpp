/*
 * Runs numbered update steps over the settings files, starting after the step recorded in the
 * update file, and records each step as soon as it succeeds. Steps 1 to 5 apply the rows of the
 * decoder change table whose step number matches. Step 6 moves template images and style sheets
 * into the layout folders, and step 7 switches on the USB and TCP/IP keys a decoder type supports.
 * The first failure stops the run with LastError set, and Notes lists files left in place because
 * their target already existed.
 */
#include "Core_IniFileUpdate.h"

#include "Core_StartupProgress.h"
#include "DecoderList.h"
#include "FileUtils.h"
#include "Platform_Clock.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
struct TKeyValue {
    const char* Key;
    const char* Value;
};

// What one step writes into one decoder section.
struct TDecoderChange {
    int Step;
    const char* Section;
    // A whole decoder: the section is added when the file holds neither it nor another decoder
    // of its "DecoderType". Otherwise the keys go only into a section that is there.
    bool WholeDecoder;
    // For a whole decoder the first pair must be DecoderType, since UpdateDecoderFile reads the
    // type from it.
    std::initializer_list<TKeyValue> Keys;
    // The value an earlier step wrote, which this one replaces; null: the key is only added.
    const char* Replaces = nullptr;
};

const char* const kAddress = "127.0.0.1";

// Rows of one step are applied in table order; the rows of steps 2 and 4 add their key when it is
// missing and otherwise turn a "0" into "1".
const TDecoderChange kDecoderChanges[] = {
    {1,
     "14761956",
     false,
     {{"Active", "0"},
      {"COM-Interface", "1"},
      {"USB-Interface", "0"},
      {"TCP/IP-Interface", "0"},
      {"Address", kAddress},
      {"Port", "5403"}}},
    {1,
     "14785179",
     false,
     {{"Active", "0"},
      {"COM-Interface", "1"},
      {"USB-Interface", "1"},
      {"TCP/IP-Interface", "0"},
      {"Address", kAddress},
      {"Port", "5403"}}},
    {1,
     "14785189",
     false,
     {{"Active", "1"},
      {"COM-Interface", "1"},
      {"USB-Interface", "0"},
      {"TCP/IP-Interface", "0"},
      {"Address", kAddress},
      {"Port", "5403"}}},
    {1,
     "14791376",
     true,
     {{"DecoderType", "3"},
      {"InterfaceType", "2"},
      {"ComPort", "3"},
      {"BaudRate", "9600"},
      {"DataBits", "8"},
      {"StopBits", "1"},
      {"Parity", "2"},
      {"SWFlow", "0"},
      {"WFlow", "0"},
      {"DecoderID", "0"},
      {"Active", "0"},
      {"COM-Interface", "0"},
      {"USB-Interface", "0"},
      {"TCP/IP-Interface", "1"},
      {"Address", kAddress},
      {"Port", "5403"}}},
    {2, "14791376", false, {{"COM-Interface", "1"}}, "0"},
    {3,
     "14801437",
     true,
     {{"DecoderType", "4"},
      {"InterfaceType", "0"},
      {"ComPort", "1"},
      {"BaudRate", "9600"},
      {"DataBits", "8"},
      {"StopBits", "1"},
      {"Parity", "2"},
      {"SWFlow", "0"},
      {"WFlow", "0"},
      {"DecoderID", "0"},
      {"Active", "0"},
      {"COM-Interface", "1"},
      {"USB-Interface", "0"},
      {"TCP/IP-Interface", "1"},
      {"Address", kAddress},
      {"Port", "5403"},
      {"IgnoreWrongCRC", "1"},
      {"ShowSystemMessage", "1"},
      {"LogCommunication", "0"}}},
    {4, "14785189", false, {{"USB-Interface", "1"}}, "0"},
    {5, "14970153", true, {{"DecoderType", "5"},      {"InterfaceType", "0"},    {"ComPort", "1"},
                           {"BaudRate", "38400"},     {"DataBits", "8"},         {"StopBits", "1"},
                           {"Parity", "2"},           {"SWFlow", "0"},           {"WFlow", "0"},
                           {"DecoderID", "0"},        {"Active", "0"},           {"COM-Interface", "1"},
                           {"USB-Interface", "0"},    {"TCP/IP-Interface", "0"}, {"Address", kAddress},
                           {"Port", "5403"},          {"IgnoreWrongCRC", "1"},   {"ShowSystemMessage", "1"},
                           {"LogCommunication", "0"}, {"WatchDog", "0"}}},
};

// The type a section's decoder has when its key is missing.
constexpr int kDefaultDecoderType = 1;

// A section without a DecoderType key counts as the default type, 1.
bool HasDecoderOfType(const TIniFile& ini, int type) {
    for (const QString& section : ini.ReadSections())
        if (ini.ReadInteger(section, "DecoderType", kDefaultDecoderType) == type)
            return true;
    return false;
}

QString Now() {
    return TClock::Current().Now().toString("dd.MM.yyyy hh:mm:ss");
}

QString StepText(int number) {
    // The number is padded with zeros to three digits, so step 5 shows "005".
    return QString("Processing IniFile Update >> %1").arg(number, 3, 10, QChar('0'));
}
} // namespace

TCore_IniFileUpdate::TCore_IniFileUpdate(TCore_StartupProgress* splash)
    : FSplash(splash), FConfigFolder(TProgramFolder::File("Config/")) {}

QString TCore_IniFileUpdate::UpdateFileName() const {
    return FConfigFolder + "Update/FileUpdate.ini";
}

int TCore_IniFileUpdate::GetVersion() const {
    return TIniFile(UpdateFileName()).ReadInteger("Version", "Number", 0);
}

bool TCore_IniFileUpdate::SetVersion(int step) {
    // The update file's folder may not exist yet on a first start.
    if (!QDir().mkpath(FConfigFolder + "Update")) {
        FLastError = QString("the folder %1 cannot be created").arg(FConfigFolder + "Update");
        return false;
    }
    TIniFile ini(UpdateFileName());
    const QString now = Now();
    ini.WriteInteger("Version", "Number", step);
    ini.WriteString("Version", "Date", now);
    // Each step also gets a section of its own, such as "Update-007", holding the time it ran.
    ini.WriteString(QString("Update-%1").arg(step, 3, 10, QChar('0')), "Date", now);
    if (!ini.UpdateFile()) {
        FLastError = QString("%1 cannot be written").arg(UpdateFileName());
        return false;
    }
    return true;
}

bool TCore_IniFileUpdate::Run() {
    FLastError.clear();
    int step = GetVersion();
    // A number below 0 was not written by this program: every step runs again, and only adds.
    step = std::max(step, 0);
    // A recorded number of 7 or more runs nothing and returns true.
    while (step < kLastStep) {
        const int next = step + 1;
        // SetVersion follows RunStep, so a step that fails leaves the recorded number at the step
        // before it.
        if (!RunStep(next) || !SetVersion(next))
            return false;
        // The first two steps keep their progress text up longer than the later ones.
        if (FSplash)
            FSplash->Pause(next <= 2 ? 1000 : 350);
        step = next;
    }
    return true;
}

bool TCore_IniFileUpdate::RunStep(int step) {
    if (FSplash)
        FSplash->SetActionText(StepText(step));
    // Step 6 shows the text for 81, "Processing IniFile Update >> 081", in place of the text for
    // 6.
    if (step == 6) {
        if (FSplash)
            FSplash->SetActionText(StepText(81));
        return MoveLayoutFiles();
    }
    if (step == 7)
        return RaiseDeviceInterfaces();
    // This check comes after steps 6 and 7, so it only ends numbers outside 1 to 7 and lets 1 to 5
    // through.
    if (step < 1 || step > kLastStep) {
        FLastError = QString("there is no step %1").arg(step);
        return false;
    }
    return UpdateDecoderFile(step);
}

bool TCore_IniFileUpdate::UpdateDecoderFile(int step) {
    const QString fileName = FConfigFolder + "Decoder/Decoder.ini";
    // Without a decoder file the decoder list writes the program's default decoders itself.
    if (!QFileInfo::exists(fileName))
        return true;
    TIniFile ini(fileName);
    for (const TDecoderChange& change : kDecoderChanges) {
        if (change.Step != step)
            continue;
        const QString section = change.Section;
        // A key-only row skips a missing section. A whole decoder is added unless another section
        // already has its type, so a section with DecoderType=3 stops step 1 from adding 14791376.
        if (!ini.SectionExists(section)) {
            if (!change.WholeDecoder)
                continue;
            const int type = QString(change.Keys.begin()->Value).toInt();
            if (HasDecoderOfType(ini, type))
                continue;
        }
        for (const TKeyValue& kv : change.Keys) {
            const bool missing = !ini.ValueExists(section, kv.Key);
            // Example for step 2: COM-Interface=0 becomes 1, a missing key is added as 1, and a
            // value of 1 or anything else stays.
            if (missing || (change.Replaces && ini.ReadString(section, kv.Key, {}) == change.Replaces))
                ini.WriteString(section, kv.Key, kv.Value);
        }
    }
    // The file is written back even when no row changed it.
    if (!ini.UpdateFile()) {
        FLastError = QString("%1 cannot be written").arg(fileName);
        return false;
    }
    return true;
}

// Files shipped with every interface key at 0 left the dialog only the serial port. No window
// writes these keys, so a 0 where the device type has the transport is the old shipped value.
bool TCore_IniFileUpdate::RaiseDeviceInterfaces() {
    const QString fileName = FConfigFolder + "Decoder/Decoder.ini";
    if (!QFileInfo::exists(fileName))
        return true;
    TIniFile ini(fileName);
    for (const QString& section : ini.ReadSections()) {
        // A negative type leaves the section untouched.
        const int type = TDecoderList::TypeFromIni(ini.ReadInteger(section, "DecoderType", kDefaultDecoderType));
        if (type < 0)
            continue;
        const TDecoderList::TInterfaces interfaces = TDecoderList::DeviceInterfaces(quint8(type));
        // Keys are only raised: a missing or false key becomes true when the type has that
        // transport, while a key already true or a transport the type lacks stays as it is.
        if (interfaces.Usb && !ini.ReadBool(section, "USB-Interface", false))
            ini.WriteBool(section, "USB-Interface", true);
        if (interfaces.TcpIp && !ini.ReadBool(section, "TCP/IP-Interface", false))
            ini.WriteBool(section, "TCP/IP-Interface", true);
    }
    if (!ini.UpdateFile()) {
        FLastError = QString("%1 cannot be written").arg(fileName);
        return false;
    }
    return true;
}

bool TCore_IniFileUpdate::MoveLayoutFiles() {
    const QString layout = TProgramFolder::File("Template/Layout/");
    // Pictures go before style sheets, and a failure with the pictures leaves the style sheets
    // unmoved.
    return MoveFiles({"jpg", "gif", "png"}, layout + "Images/") && MoveFiles({"css"}, layout + "CSS/");
}

bool TCore_IniFileUpdate::MoveFiles(const QStringList& extensions, const QString& targetFolder) {
    const QString source = TProgramFolder::File("Template/");
    QStringList names;
    // Names are relative to the template folder, since each source path is that folder plus the
    // name.
    GetFileList(source, false, &names, 0);
    FilterByExtensions(&names, extensions);
    // With nothing to move, the target folder is not created.
    if (names.isEmpty())
        return true;
    if (!QDir().mkpath(targetFolder)) {
        FLastError = QString("the folder %1 cannot be created").arg(targetFolder);
        return false;
    }
    for (const QString& name : names) {
        const QString from = source + name;
        const QString to = targetFolder + name;
        // A target that exists is never overwritten, and its source stays where it is.
        if (QFileInfo::exists(to)) {
            FNotes << QString("%1 kept: %2 is there already").arg(from, to);
            continue;
        }
        // Copy first; the old file goes only once its copy is complete.
        if (!QFile::copy(from, to) || GetFileSizeOf(to) != GetFileSizeOf(from)) {
            // A partial or mismatched copy is removed, so the next attempt finds no file at the
            // target.
            QFile::remove(to);
            FLastError = QString("%1 cannot be copied to %2").arg(from, to);
            return false;
        }
        // If the removal fails, the step fails with both files present; on its next run the copy
        // counts as existing and the source is only noted.
        if (!QFile::remove(from)) {
            FLastError = QString("%1 cannot be removed after its copy").arg(from);
            return false;
        }
    }
    return true;
}
