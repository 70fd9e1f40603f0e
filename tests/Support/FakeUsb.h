#pragma once
// A fake USB backend for tests: one device of a given vendor and product id that can be present
// or not, and failing (pulled) or not. Bytes for the host are queued with ToHost; what the host
// writes is kept in FromHost and handed to OnWrite (a device simulator's input). Installed for the
// lifetime of the object.

#include "Platform_UsbBackend.h"

#include <QByteArray>
#include <QMutex>
#include <functional>
#include <memory>

struct TFakeUsbState {
    QMutex Lock;
    QByteArray ToHost;
    QByteArray FromHost;
    bool Present = true;
    bool Failing = false;
    int Opens = 0;
    // Reads by the host, and the one that took the last bytes queued.
    int Reads = 0;
    int DrainingRead = 0;
    quint16 VendorId = 0x1234;
    quint16 ProductId = 0x5678;
    std::function<void(const QByteArray&)> OnWrite; // called outside the lock
};

class TFakeUsbBackend : public TUsbBackend {
public:
    TFakeUsbBackend() { TUsbBackend::Install(this); }
    ~TFakeUsbBackend() override { TUsbBackend::Install(nullptr); }

    std::unique_ptr<TUsbDevice> OpenFirst(const TUsbDeviceClass& c, QString* path) override;
    void ToHost(const QByteArray& bytes);
    void SetPresent(bool present);
    void SetFailing(bool failing);
    // Waits until the host read everything queued for it and then read once more: every read runs
    // on the decoder's thread, so the one that took the last bytes has stamped and parsed them. A
    // test moves its fake clock only after this. False when the bound (real ms) passed first.
    bool WaitTaken(int boundMs = 8000);

    std::shared_ptr<TFakeUsbState> State = std::make_shared<TFakeUsbState>();
};
