#pragma once
// The settings of one configured lap-counting decoder (one section of "Config/Decoder/Decoder.ini").
// Threads: written on the window thread (settings dialog, reload) and, for DecoderID, by the
// decoder's receiving thread; read by the decoder threads. Scalars are atomic; texts are replaced
// as a whole under a small lock.

#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>

class TDecoder {
public:
    // Serial line codes as the serial-port layer takes them.
    enum TDataBits : quint8 { dbFive = 0, dbSix = 1, dbSeven = 2, dbEight = 3 };
    enum TStopBits : quint8 { sbOne = 0, sbOneAndHalf = 1, sbTwo = 2 };
    enum TParity : quint8 { prNone = 0, prOdd = 1, prEven = 2, prMark = 3, prSpace = 4 };

    static constexpr quint8 kNoDecoderType = 8;
    static constexpr quint8 kNoInterface = 3;
    static constexpr int kImageActive = 25;
    static constexpr int kImageInactive = 26;

    TDecoder();
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    void Init();
    // Takes every setting of the other decoder, the Active flag included. DecoderID (the device's
    // answer, written by the receiving thread) and the attached node stay.
    void Assign(const TDecoder& other);

    // The settings dialog's tree node: it gets the image index of the active state whenever
    // that changes. The node itself is the dialog's; only the callback is kept.
    using TNodeImage = std::function<void(int image)>;
    void AttachNode(TNodeImage node);
    void SetActive(bool value);
    bool Active() const { return FActive; }

    QString Name() const;
    void SetName(const QString& name);
    QString Address() const;
    void SetAddress(const QString& address);
    // A serial device given by path ("/dev/ttyUSB0", a pseudo-terminal) instead of a port number;
    // empty when the port is a number.
    QString ComDevice() const;
    void SetComDevice(const QString& device);
    // The port as the settings dialogs show and take it: "COM <n>" for a port number, else the
    // device path. An empty text or "COM 0" changes nothing and gives false.
    QString PortText() const;
    bool SetPortText(const QString& text);
    // The device the serial port opens: the path when one is set, else "/dev/ttyS<ComPort-1>".
    QString SerialPortName() const;

    // Ini numbers of the serial line fields, as the file and the dialog's lists show them.
    void SetParityFromIni(int n);
    void SetDataBitsFromIni(int n);
    void SetStopBitsFromIni(int n);
    int ParityToIni() const;
    int DataBitsToIni() const;
    int StopBitsToIni() const;

    // Assign copies each of these settings: a new one goes there too.
    std::atomic<quint32> DecoderID{0};
    std::atomic<quint8> DecoderType{kNoDecoderType};
    std::atomic<quint8> InterfaceType{kNoInterface};
    std::atomic<bool> ComInterface{true};
    std::atomic<bool> UsbInterface{false};
    std::atomic<bool> TcpIpInterface{false};
    std::atomic<qint32> Port{5403};
    std::atomic<qint32> ComPort{1};
    std::atomic<qint32> BaudRate{9600};
    std::atomic<quint8> DataBits{dbEight};
    std::atomic<quint8> StopBits{sbOne};
    std::atomic<quint8> Parity{prNone};
    std::atomic<bool> SWFlow{false};
    std::atomic<bool> WFlow{false};
    std::atomic<bool> WatchDog{true};
    std::atomic<bool> IgnoreWrongCRC{true};
    std::atomic<bool> ShowSystemMessage{true};
    std::atomic<bool> LogCommunication{false};
    // The USB device of a USB decoder, by vendor and product id ("USB-VendorID", "USB-ProductID",
    // hexadecimal); 0 when not set.
    std::atomic<quint16> UsbVendorId{0};
    std::atomic<quint16> UsbProductId{0};

private:
    void ApplyNodeImage();

    mutable QMutex FTextLock;
    TNodeImage FNode;
    QString FName;
    std::atomic<bool> FActive{false};
    QString FAddress;
    QString FComDevice;
};
