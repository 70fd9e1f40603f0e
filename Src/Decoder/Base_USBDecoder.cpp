/*
 * Thin static helpers over the platform USB backend. OpenDevice wraps the first matching device in
 * a shared handle, ReadData and WriteText treat an empty handle as closed, and CloseDevice drops
 * the caller's reference.
 */
#include "Base_USBDecoder.h"

TBase_USBDecoder::TBase_USBDecoder(TDecoderHost& host) : TBase_Decoder(host) {}

TBase_USBDecoder::THandle TBase_USBDecoder::OpenDevice(const TUsbDeviceClass& deviceClass, QString* devicePath) {
    std::unique_ptr<TUsbDevice> device = TUsbBackend::Current().OpenFirst(deviceClass, devicePath);
    return THandle(std::move(device));
}

void TBase_USBDecoder::CloseDevice(THandle& handle) {
    handle.reset();
}

QByteArray TBase_USBDecoder::ReadData(const THandle& handle, bool* deviceFailed) {
    if (deviceFailed)
        *deviceFailed = false;
    if (!handle)
        return QByteArray();
    QByteArray data;
    // A failed read is told apart from an empty one only through deviceFailed.
    if (!handle->Read(data, kMaxRead, kReadWaitMs)) {
        if (deviceFailed)
            *deviceFailed = true;
        return QByteArray();
    }
    // A read that returned more than 1024 bytes is trimmed to 1024.
    return data.left(kMaxRead);
}

bool TBase_USBDecoder::WriteText(const THandle& handle, const QByteArray& text) {
    if (!handle)
        return false;
    // A partial write returns false.
    return handle->Write(text) == text.size();
}
