/*
 * Holds the settings of one decoder: its identity, transport (serial, USB or TCP/IP) and serial
 * line parameters. The three texts are guarded by FTextLock and reached only through their
 * accessors. The other settings are read with load(), and Assign copies them all from another
 * instance. A node callback attached with AttachNode is told the active or inactive image whenever
 * the active flag is set. The FromIni and ToIni pairs translate the serial parameters to and from
 * stored integer codes.
 */
#include "Decoder.h"

#include <QRegularExpression>

TDecoder::TDecoder() {
    Init();
}

void TDecoder::Init() {
    {
        QMutexLocker lock(&FTextLock);
        FName.clear();
        FAddress = QStringLiteral("127.0.0.1");
        FComDevice.clear();
    }
    FActive = false;
    DecoderID = 0;
    DecoderType = kNoDecoderType;
    InterfaceType = kNoInterface;
    ComInterface = true;
    UsbInterface = false;
    TcpIpInterface = false;
    Port = 5403;
    ComPort = 1;
    BaudRate = 9600;
    DataBits = dbEight;
    StopBits = sbOne;
    Parity = prNone;
    SWFlow = false;
    WFlow = false;
    WatchDog = true;
    IgnoreWrongCRC = true;
    ShowSystemMessage = true;
    LogCommunication = false;
    UsbVendorId = 0;
    UsbProductId = 0;
}

void TDecoder::AttachNode(TNodeImage node) {
    // The new node is shown the current active state at once.
    FNode = std::move(node);
    ApplyNodeImage();
}

void TDecoder::Assign(const TDecoder& other) {
    // DecoderID and the node are not copied. SetActive comes last, so the node image follows the
    // copied flag.
    if (&other == this)
        return;
    SetName(other.Name());
    SetAddress(other.Address());
    SetComDevice(other.ComDevice());
    DecoderType = other.DecoderType.load();
    InterfaceType = other.InterfaceType.load();
    ComInterface = other.ComInterface.load();
    UsbInterface = other.UsbInterface.load();
    TcpIpInterface = other.TcpIpInterface.load();
    Port = other.Port.load();
    ComPort = other.ComPort.load();
    BaudRate = other.BaudRate.load();
    DataBits = other.DataBits.load();
    StopBits = other.StopBits.load();
    Parity = other.Parity.load();
    SWFlow = other.SWFlow.load();
    WFlow = other.WFlow.load();
    WatchDog = other.WatchDog.load();
    IgnoreWrongCRC = other.IgnoreWrongCRC.load();
    ShowSystemMessage = other.ShowSystemMessage.load();
    LogCommunication = other.LogCommunication.load();
    UsbVendorId = other.UsbVendorId.load();
    UsbProductId = other.UsbProductId.load();
    SetActive(other.Active());
}

QString TDecoder::PortText() const {
    const QString device = ComDevice();
    // Without a device name the port reads as its number: ComPort 3 gives "COM 3".
    return device.isEmpty() ? QStringLiteral("COM %1").arg(ComPort.load()) : device;
}

bool TDecoder::SetPortText(const QString& text) {
    // Accepts "COM", optional spaces and one to four digits, in any case. So "com 12" sets ComPort
    // to 12 and clears the device name; any other non-empty text becomes the device name.
    static const QRegularExpression number(QStringLiteral("^COM\\s*(\\d{1,4})$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString port = text.trimmed();
    if (port.isEmpty())
        return false;
    const QRegularExpressionMatch match = number.match(port);
    if (match.hasMatch()) {
        const int n = match.captured(1).toInt();
        // "COM0" matches the pattern but is rejected, and the settings stay unchanged.
        if (n < 1)
            return false;
        ComPort = n;
        SetComDevice(QString());
    } else {
        SetComDevice(port);
    }
    return true;
}

void TDecoder::SetActive(bool value) {
    FActive = value;
    ApplyNodeImage();
}

void TDecoder::ApplyNodeImage() {
    if (FNode)
        FNode(FActive ? kImageActive : kImageInactive);
}

QString TDecoder::Name() const {
    QMutexLocker lock(&FTextLock);
    return FName;
}

void TDecoder::SetName(const QString& name) {
    QMutexLocker lock(&FTextLock);
    FName = name;
}

QString TDecoder::Address() const {
    QMutexLocker lock(&FTextLock);
    return FAddress;
}

void TDecoder::SetAddress(const QString& address) {
    QMutexLocker lock(&FTextLock);
    FAddress = address;
}

QString TDecoder::ComDevice() const {
    QMutexLocker lock(&FTextLock);
    return FComDevice;
}

void TDecoder::SetComDevice(const QString& device) {
    QMutexLocker lock(&FTextLock);
    FComDevice = device;
}

QString TDecoder::SerialPortName() const {
    const QString device = ComDevice();
    if (!device.isEmpty())
        return device;
    // COM n maps to /dev/ttyS(n-1), so COM 1 gives /dev/ttyS0; a port below 1 also gives ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(qMax(0, ComPort.load() - 1));
}

// Stored codes are 0 even, 1 mark, 3 odd and 4 space. Code 2 and any unknown code give no parity,
// which ParityToIni writes back as 2.
void TDecoder::SetParityFromIni(int n) {
    switch (n) {
    case 0:
        Parity = prEven;
        break;
    case 1:
        Parity = prMark;
        break;
    case 3:
        Parity = prOdd;
        break;
    case 4:
        Parity = prSpace;
        break;
    default:
        Parity = prNone;
        break;
    }
}

// Codes 5 to 7 select that many data bits; any other code gives eight.
void TDecoder::SetDataBitsFromIni(int n) {
    switch (n) {
    case 5:
        DataBits = dbFive;
        break;
    case 6:
        DataBits = dbSix;
        break;
    case 7:
        DataBits = dbSeven;
        break;
    default:
        DataBits = dbEight;
        break;
    }
}

// Code 0 means one and a half stop bits and 2 means two; any other code gives one.
void TDecoder::SetStopBitsFromIni(int n) {
    switch (n) {
    case 0:
        StopBits = sbOneAndHalf;
        break;
    case 2:
        StopBits = sbTwo;
        break;
    default:
        StopBits = sbOne;
        break;
    }
}

int TDecoder::ParityToIni() const {
    switch (Parity.load()) {
    case prOdd:
        return 3;
    case prEven:
        return 0;
    case prMark:
        return 1;
    case prSpace:
        return 4;
    default:
        return 2;
    }
}

int TDecoder::DataBitsToIni() const {
    switch (DataBits.load()) {
    case dbFive:
        return 5;
    case dbSix:
        return 6;
    case dbSeven:
        return 7;
    default:
        return 8;
    }
}

// The inverse of SetStopBitsFromIni: one stop bit is written as 1.
int TDecoder::StopBitsToIni() const {
    switch (StopBits.load()) {
    case sbOneAndHalf:
        return 0;
    case sbTwo:
        return 2;
    default:
        return 1;
    }
}
