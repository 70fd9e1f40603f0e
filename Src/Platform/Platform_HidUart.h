#pragma once
// The HID-to-UART bridge (CP2110 report protocol) on top of a HID device: UART data travels in
// interrupt reports whose id is the byte count (1 to 63); the UART is configured through feature
// reports (0x41 enable, 0x43 purge, 0x50 line settings: baud rate most significant byte first,
// parity, flow control, data bits, stop bits).
// Threads: Read on one thread and Write on another may run at once; Open and Close exclude both.

#include "Platform_HidBackend.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <memory>

class THidUart {
public:
    static constexpr quint16 kVendorId = 0x10C4;
    static constexpr quint16 kProductId = 0x86B9;
    static constexpr quint8 kReportUartEnable = 0x41;
    static constexpr quint8 kReportPurge = 0x43;
    static constexpr quint8 kReportUartConfig = 0x50;
    static constexpr int kMaxDataReport = 63;

    // Line settings as the bridge codes them: parity 0 none, 1 odd, 2 even, 3 mark, 4 space; flow
    // control 0 none, 1 hardware; data bits 0 to 3 for 5 to 8; stop bits 0 short, 1 long.
    struct TUartConfig {
        quint32 BaudRate = 0;
        quint8 Parity = 0;
        quint8 FlowControl = 0;
        quint8 DataBits = 3;
        quint8 StopBits = 0;
        bool operator==(const TUartConfig&) const = default;
    };

    static int GetNumDevices(quint16 vendorId = kVendorId, quint16 productId = kProductId);

    ~THidUart();
    // Opens the device of that index, enables the UART and empties its buffers.
    bool Open(int index, quint16 vendorId = kVendorId, quint16 productId = kProductId);
    void Close();
    bool IsOpen() const;
    QString SerialNumber() const { return FSerial; }
    QString Manufacturer() const { return FManufacturer; }
    QString Path() const { return FPath; }

    bool GetUartConfig(TUartConfig& config);
    bool SetUartConfig(const TUartConfig& config);
    // Up to max bytes of received UART data, without waiting; -1 when the device failed.
    int Read(char* data, int max);
    // Sends the bytes; the number written, or -1 when the device failed.
    int Write(const QByteArray& bytes);

private:
    mutable QMutex FReadLock;
    mutable QMutex FWriteLock;
    std::unique_ptr<THidDevice> FDevice;
    QByteArray FPending;
    QString FSerial;
    QString FManufacturer;
    QString FPath;
};
