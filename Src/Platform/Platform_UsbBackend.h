#pragma once
// USB devices as the decoder transport needs them: the first present device of a device family
// (vendor and product id), opened for bulk reads and writes. The program uses libusb; tests
// install a fake. Threads: a device may be read on one thread while another writes to it.

#include <QByteArray>
#include <QString>
#include <memory>

struct TUsbDeviceClass {
    quint16 VendorId = 0;
    quint16 ProductId = 0;
};

class TUsbDevice {
public:
    virtual ~TUsbDevice() = default;
    // Up to max bytes within timeoutMs; empty when none came; false when the device failed.
    virtual bool Read(QByteArray& data, int max, int timeoutMs) = 0;
    // The bytes written, or -1.
    virtual int Write(const QByteArray& data) = 0;
};

class TUsbBackend {
public:
    virtual ~TUsbBackend() = default;
    // Opens the first present device of the class; its path (bus and address) goes to path.
    virtual std::unique_ptr<TUsbDevice> OpenFirst(const TUsbDeviceClass& deviceClass, QString* path) = 0;

    // The installed backend; libusb unless a test installed another.
    static TUsbBackend& Current();
    static void Install(TUsbBackend* backend); // nullptr restores libusb
};
