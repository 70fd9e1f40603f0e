#pragma once
// HID devices as the bridge layer needs them: enumerate by vendor and product id, open by path,
// output, input and feature reports. The program uses the hidapi backend; tests install a fake.
// Threads: a device may be read on one thread while another writes to it; the caller serialises
// opening and closing.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class THidDevice {
public:
    virtual ~THidDevice() = default;
    // An output report, byte 0 the report id; the bytes written or -1.
    virtual int Write(const QByteArray& report) = 0;
    // One input report (byte 0 the report id) within timeoutMs (0: only what is there); empty
    // when none came; false when the device failed.
    virtual bool Read(QByteArray& report, int timeoutMs) = 0;
    virtual bool SendFeatureReport(const QByteArray& report) = 0;
    // The feature report of that id with length bytes (id included); empty on failure.
    virtual QByteArray GetFeatureReport(quint8 reportId, int length) = 0;
    virtual QString SerialNumber() const = 0;
    virtual QString Manufacturer() const = 0;
};

class THidBackend {
public:
    virtual ~THidBackend() = default;
    virtual QStringList Enumerate(quint16 vendorId, quint16 productId) = 0;
    virtual std::unique_ptr<THidDevice> Open(const QString& path) = 0;

    // The installed backend; hidapi unless a test installed another.
    static THidBackend& Current();
    static void Install(THidBackend* backend); // nullptr restores hidapi
};
