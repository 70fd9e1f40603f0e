#pragma once
// USB transport: the first present device of a device family, read at most 1024 bytes at a time
// and written whole. The device handle is the device class's; an empty one means closed. Nothing
// of this transport goes to the communication log.
// Threads: the device class's decoder thread reads; writes may come from the window thread.

#include "Base_Decoder.h"
#include "Platform_UsbBackend.h"

#include <QMutex>
#include <memory>

class TBase_USBDecoder : public TBase_Decoder {
public:
    static constexpr int kMaxRead = 1024;
    static constexpr int kReadWaitMs = 10;

    explicit TBase_USBDecoder(TDecoderHost& host);

    using THandle = std::shared_ptr<TUsbDevice>;

    // The opened device, or an empty handle when none is present or it cannot be opened.
    static THandle OpenDevice(const TUsbDeviceClass& deviceClass, QString* devicePath);
    static void CloseDevice(THandle& handle);
    // One read of at most 1024 bytes; empty when nothing came or the device failed (then
    // deviceFailed is set).
    static QByteArray ReadData(const THandle& handle, bool* deviceFailed = nullptr);
    // True when every byte was written.
    static bool WriteText(const THandle& handle, const QByteArray& text);
};
