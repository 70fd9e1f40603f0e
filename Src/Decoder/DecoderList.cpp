/*
 * Keeps the configured decoders in step with the ini file, one section per decoder, with the
 * section name as the decoder's Name. Load builds a TDecoder for each section through ReadKeys,
 * creates the default set when the file has none, and then makes sure one decoder is active.
 * Reload reads the keys again into the decoders already listed, matching them by name. Save and
 * SaveAll write through WriteKeys once the folder exists. Internal type codes and the numbers
 * stored in the file are translated through kIniTypes in both directions.
 */
#include "DecoderList.h"

#include "FileUtils.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

namespace {
// Indexed by internal code, holding the stored number: code 2 is written as 3, and a stored 2
// reads back as code 4.
constexpr int kIniTypes[8] = {0, 1, 3, 4, 2, 7, 5, 6};

struct TDefaultSection {
    const char* Name;
    quint8 Type;
};
// One default section for each internal code except 5, named as the section headers the file then
// carries.
constexpr TDefaultSection kDefaults[] = {
    {"AMB20", 0}, {"AMBrc", 1}, {"AMBrc3", 2}, {"AMBrc4", 3}, {"RobiLap", 4}, {"KyoshoICTag", 6}, {"GiroZ", 7},
};
// A USB id as hexadecimal digits, with or without "0x"; 0 when it is not one.
quint16 UsbIdFromIni(QString text) {
    // Examples: " 0x1A2b " gives 0x1A2B, "12345" parses to 0x12345 and so gives 0, and an empty
    // text fails to parse and gives 0.
    text = text.trimmed();
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const uint id = text.toUInt(&ok, 16);
    return ok && id <= 0xFFFF ? quint16(id) : 0;
}
} // namespace

QString TDecoderList::FilePath() {
    return TProgramFolder::File(QString::fromLatin1(kFileName));
}

int TDecoderList::TypeToIni(quint8 code) {
    // The bound keeps the table index in range; kNoDecoderType (8) gives -1.
    return code < 8 ? kIniTypes[code] : -1;
}

// A linear search for the stored number, which is the inverse of TypeToIni; a number not in the
// table gives -1.
int TDecoderList::TypeFromIni(int iniType) {
    for (int code = 0; code < 8; ++code)
        if (kIniTypes[code] == iniType)
            return code;
    return -1;
}

TDecoderList::TInterfaces TDecoderList::DeviceInterfaces(quint8 code) {
    switch (code) {
    case 1: // AMBrc: USB device
    case 4: // RobiLap: HID-to-UART bridge
        return {true, false};
    case 2: // AMBrc3
    case 3: // AMBrc4
        return {false, true};
    default:
        return {};
    }
}

void TDecoderList::Clear() {
    FItems.clear();
}

TDecoder* TDecoderList::Item(int i) const {
    if (i < 0 || i >= Count())
        return nullptr;
    return FItems[size_t(i)].get();
}

TDecoder* TDecoderList::Add(std::unique_ptr<TDecoder> decoder) {
    FItems.push_back(std::move(decoder));
    return FItems.back().get();
}

void TDecoderList::ReadKeys(const TIniFile& ini, TDecoder& d) {
    // The section is taken from the decoder's name, so SetName must come first; any missing key
    // takes the default given here.
    const QString s = d.Name();
    d.SetActive(ini.ReadBool(s, "Active", false));
    d.DecoderID = quint32(ini.ReadInt64(s, "DecoderID", 0));
    d.ComInterface = ini.ReadBool(s, "COM-Interface", true);
    d.UsbInterface = ini.ReadBool(s, "USB-Interface", false);
    d.TcpIpInterface = ini.ReadBool(s, "TCP/IP-Interface", false);
    d.SetAddress(ini.ReadString(s, "Address", "127.0.0.1"));
    d.Port = ini.ReadInteger(s, "Port", 5403);
    // A port is a number, or a device path taken as it stands.
    const QString comPort = ini.ReadString(s, "ComPort", "1").trimmed();
    bool isNumber = false;
    const int comNumber = comPort.toInt(&isNumber);
    // "3" sets ComPort 3 and clears the path; "/dev/ttyUSB0" keeps ComPort at 1 and sets the path,
    // and so does a text like "COM3".
    if (isNumber) {
        d.ComPort = comNumber;
        d.SetComDevice(QString());
    } else {
        d.ComPort = 1;
        d.SetComDevice(comPort);
    }
    d.BaudRate = ini.ReadInteger(s, "BaudRate", 9600);
    d.SetDataBitsFromIni(ini.ReadInteger(s, "DataBits", 8));
    d.SetStopBitsFromIni(ini.ReadInteger(s, "StopBits", 1));
    d.SetParityFromIni(ini.ReadInteger(s, "Parity", 2));
    d.SWFlow = ini.ReadBool(s, "SWFlow", false);
    d.WFlow = ini.ReadBool(s, "WFlow", false);
    d.IgnoreWrongCRC = ini.ReadBool(s, "IgnoreWrongCRC", true);
    d.WatchDog = ini.ReadBool(s, "WatchDog", false);
    d.ShowSystemMessage = ini.ReadBool(s, "ShowSystemMessage", true);
    d.LogCommunication = ini.ReadBool(s, "LogCommunication", false);
    d.UsbVendorId = UsbIdFromIni(ini.ReadString(s, "USB-VendorID", ""));
    d.UsbProductId = UsbIdFromIni(ini.ReadString(s, "USB-ProductID", ""));
    // A stored type that maps to no code leaves DecoderType as it was; the default stored 1 maps
    // to code 1.
    const int type = TypeFromIni(ini.ReadInteger(s, "DecoderType", 1));
    if (type >= 0)
        d.DecoderType = quint8(type);
    const int iface = ini.ReadInteger(s, "InterfaceType", 0);
    // A value outside 0 to 2 leaves InterfaceType unchanged.
    if (iface >= 0 && iface <= 2)
        d.InterfaceType = quint8(iface);
}

void TDecoderList::WriteKeys(TIniFile& ini, const TDecoder& d) {
    const QString s = d.Name();
    ini.WriteBool(s, "Active", d.Active());
    ini.WriteInt64(s, "DecoderID", qint64(d.DecoderID.load()));
    ini.WriteBool(s, "COM-Interface", d.ComInterface);
    ini.WriteBool(s, "USB-Interface", d.UsbInterface);
    ini.WriteBool(s, "TCP/IP-Interface", d.TcpIpInterface);
    ini.WriteString(s, "Address", d.Address());
    ini.WriteInteger(s, "Port", d.Port);
    const QString device = d.ComDevice();
    // A device path is written as text so that ReadKeys, failing to parse it as a number, takes it
    // back as the path.
    if (device.isEmpty())
        ini.WriteInteger(s, "ComPort", d.ComPort);
    else
        ini.WriteString(s, "ComPort", device);
    ini.WriteInteger(s, "BaudRate", d.BaudRate);
    ini.WriteInteger(s, "DataBits", d.DataBitsToIni());
    ini.WriteInteger(s, "StopBits", d.StopBitsToIni());
    ini.WriteInteger(s, "Parity", d.ParityToIni());
    ini.WriteBool(s, "SWFlow", d.SWFlow);
    ini.WriteBool(s, "WFlow", d.WFlow);
    ini.WriteBool(s, "IgnoreWrongCRC", d.IgnoreWrongCRC);
    ini.WriteBool(s, "WatchDog", d.WatchDog);
    ini.WriteBool(s, "ShowSystemMessage", d.ShowSystemMessage);
    ini.WriteBool(s, "LogCommunication", d.LogCommunication);
    const int type = TypeToIni(d.DecoderType);
    // A code outside 0 to 7 writes no key, and reading then keeps the decoder's prior type.
    if (type >= 0)
        ini.WriteInteger(s, "DecoderType", type);
    if (d.InterfaceType <= 2)
        ini.WriteInteger(s, "InterfaceType", d.InterfaceType);
}

void TDecoderList::Load() {
    {
        TIniFile ini(FilePath());
        for (const QString& section : ini.ReadSections()) {
            auto decoder = std::make_unique<TDecoder>();
            decoder->SetName(section);
            ReadKeys(ini, *decoder);
            Add(std::move(decoder));
        }
    }
    if (FItems.empty())
        CreateDefaults();
    EnsureActive();
}

void TDecoderList::Reload() {
    TIniFile ini(FilePath());
    // Only decoders already in the list are refreshed; sections added to the file since Load are
    // not picked up.
    for (const auto& decoder : FItems)
        ReadKeys(ini, *decoder);
}

void TDecoderList::CreateDefaults() {
    // Appends to the list without clearing it; each default gets the USB and TCP/IP flags its type
    // offers.
    for (const TDefaultSection& section : kDefaults) {
        auto decoder = std::make_unique<TDecoder>();
        decoder->SetName(QString::fromLatin1(section.Name));
        decoder->DecoderType = section.Type;
        const TInterfaces interfaces = DeviceInterfaces(section.Type);
        decoder->UsbInterface = interfaces.Usb;
        decoder->TcpIpInterface = interfaces.TcpIp;
        Add(std::move(decoder));
    }
    SaveAll();
    // The saved sections carry no interface key and read back as the serial port; the decoders in
    // memory must not differ from what the next start loads.
    for (const auto& decoder : FItems)
        decoder->InterfaceType = 0;
}

void TDecoderList::EnsureActive() {
    // Falls back to type 4; if no listed decoder has that type, every decoder ends up inactive.
    if (!FirstActive())
        SetActiveType(4);
}

void TDecoderList::Save(TDecoder* decoder) {
    // A null decoder, or a folder that cannot be made, writes nothing and is not reported.
    if (!decoder)
        return;
    const QString path = FilePath();
    if (!EnsureFolderOf(path))
        return;
    TIniFile ini(path);
    WriteKeys(ini, *decoder);
    ini.UpdateFile();
}

bool TDecoderList::SaveAll() {
    const QString path = FilePath();
    if (!EnsureFolderOf(path))
        return false;
    TIniFile ini(path);
    for (const auto& decoder : FItems)
        WriteKeys(ini, *decoder);
    return ini.UpdateFile();
}

TDecoder* TDecoderList::FirstActive() const {
    // Returns the first match in list order.
    for (const auto& decoder : FItems)
        if (decoder->Active())
            return decoder.get();
    return nullptr;
}

TDecoder* TDecoderList::FindByType(quint8 code) const {
    for (const auto& decoder : FItems)
        if (decoder->DecoderType == code)
            return decoder.get();
    return nullptr;
}

void TDecoderList::SetActiveType(quint8 code) {
    // Every decoder of that code becomes active and all the others inactive, so two decoders of
    // one type would both be active.
    for (const auto& decoder : FItems)
        decoder->SetActive(decoder->DecoderType == code);
}
