#pragma once
// HID-to-UART bridge transport: opens the one bridge 0x10C4/0x86B9, runs its UART at 38,400
// bit/s, polls it for received bytes on the decoder thread and writes from any thread. A bridge
// that fails while open (pulled) is closed; the device class reopens it.
// Threads: OpenDevice/CloseDevice on the window thread or the decoder thread (never both at
// once: the device class sees to it); Poll on the decoder thread; WriteBytes from any thread.

#include "Base_Decoder.h"
#include "Platform_HidUart.h"

#include <atomic>

class TBase_HidDecoder : public TBase_Decoder {
public:
    static constexpr quint32 kBaudRate = 38400;
    static constexpr int kReadChunk = 4;

    explicit TBase_HidDecoder(TDecoderHost& host);

    bool OpenDevice();
    bool CloseDevice();
    bool DeviceOpen() const { return FUart.IsOpen(); }
    // Reads what the bridge holds, 4 bytes per read, and hands it to ProcessRxBuffer.
    void Poll();
    bool WriteBytes(const QByteArray& bytes);

    int DeviceCount() const { return FDeviceCount; }
    THidUart::TUartConfig UartConfig() const { return FUartConfig; }

protected:
    virtual void ProcessRxBuffer(const QByteArray& bytes) = 0;
    // The bridge failed while open and was closed; decoder thread.
    virtual void OnDeviceLost() {}

private:
    THidUart FUart;
    std::atomic<int> FDeviceCount{0};
    QString FSerialString;
    QString FManufacturer;
    QString FDevicePath;
    THidUart::TUartConfig FUartConfig;
};
