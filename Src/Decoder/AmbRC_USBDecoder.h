#pragma once
// The AMBrc decoder on USB. The device is the first one present with the vendor and product id of
// the decoder's settings. Its thread reads every 50 ms and parses, keeps the watchdog, and when
// the device fails (pulled), takes the decoder offline and opens the device again once a second,
// running the start sequence once it is back.
// Threads: Connect, InitDecoder, ResetDecoderTime and Disconnect on the window or control thread;
// reading, parsing and the hand-over on the decoder thread. The handle is guarded.

#include "AmbRC_Link.h"
#include "Base_USBDecoder.h"

#include <QMutex>
#include <atomic>

class TAmbRC_USBDecoder : public TBase_USBDecoder {
public:
    static constexpr int kReadPeriodMs = 50;
    static constexpr int kReopenPeriodMs = 1000;

    explicit TAmbRC_USBDecoder(TDecoderHost& host);
    ~TAmbRC_USBDecoder() override;

    QString GetDecoderName() const override;
    // Fails when the settings name no device (vendor or product id 0) or no such device is there.
    bool Connect() override;
    bool Disconnect() override;
    bool InitDecoder() override;
    bool ResetDecoderTime() override;
    bool ResetsDeviceClock() const override { return true; }

    TAmbRC_Link& Link() { return FLink; }
    bool DeviceOpen() const;
    QString DevicePath() const;

protected:
    void Execute() override;

private:
    TUsbDeviceClass DeviceClass() const;
    bool OpenConfiguredDevice();
    bool Write(const QByteArray& bytes);
    void DeviceLost();

    TAmbRC_Link FLink;
    mutable QMutex FHandleLock;
    THandle FHandle;
    QString FDevicePath;
    std::atomic<bool> FLost{false};
    std::atomic<bool> FRestart{false};
};
