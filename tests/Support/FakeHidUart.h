#pragma once
// A fake HID-to-UART bridge for tests, speaking the bridge's report protocol from the device
// side: feature reports 0x41 (enable), 0x43 (purge) and 0x50 (line settings), data reports whose
// id is the byte count. Bytes the host writes go to OnHostBytes (a device simulator); DeviceSends
// queues the device's bytes as input reports. Unplug makes every open handle fail and the bridge
// disappear from the enumeration. Install the backend with THidBackend::Install.
// Threads: any; state is guarded.

#include "Platform_HidBackend.h"
#include "Platform_HidUart.h"

#include <QList>
#include <QMutex>
#include <functional>
#include <memory>

class TFakeHidBridge {
public:
    TFakeHidBridge();
    void DeviceSends(const QByteArray& bytes);
    void Unplug();
    void Plug();
    bool Plugged() const;
    THidUart::TUartConfig Config() const;
    void SetConfig(const THidUart::TUartConfig& config);
    int Opens() const;

    std::function<void(const QByteArray&)> OnHostBytes;

    // Device side, called by the handles.
    bool Feature(const QByteArray& report);
    QByteArray GetFeature(quint8 id, int length);
    bool HostWrites(const QByteArray& report);
    bool NextInput(QByteArray& report);
    void Opened();

private:
    mutable QMutex FLock;
    bool FPlugged = true;
    bool FEnabled = false;
    int FOpens = 0;
    THidUart::TUartConfig FConfig;
    QList<QByteArray> FInput;
};

class TFakeHidBackend : public THidBackend {
public:
    QStringList Enumerate(quint16 vendorId, quint16 productId) override;
    std::unique_ptr<THidDevice> Open(const QString& path) override;

    quint16 VendorId = THidUart::kVendorId;
    quint16 ProductId = THidUart::kProductId;
    QList<std::shared_ptr<TFakeHidBridge>> Bridges;
};

// Installs a fake backend for the lifetime of the scope.
class THidBackendScope {
public:
    explicit THidBackendScope(THidBackend& backend) { THidBackend::Install(&backend); }
    ~THidBackendScope() { THidBackend::Install(nullptr); }
};
