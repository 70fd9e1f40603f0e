/*
 * Finds the single HID-to-UART bridge, opens it and sets its UART to 38,400 bit/s, then moves
 * bytes between the bridge and the decoder. Poll drains the bridge and hands what it read to
 * ProcessRxBuffer, and WriteBytes sends. Poll does nothing until OpenDevice has succeeded. A
 * failed read closes the bridge and calls OnDeviceLost.
 */
#include "Base_HidDecoder.h"

TBase_HidDecoder::TBase_HidDecoder(TDecoderHost& host) : TBase_Decoder(host) {}

bool TBase_HidDecoder::OpenDevice() {
    // The count is kept whatever the outcome, so DeviceCount() can report zero or several bridges
    // after a refused open.
    FDeviceCount = THidUart::GetNumDevices();
    // Two bridges would leave it to chance which decoder is read.
    if (FDeviceCount != 1)
        return false;
    if (!FUart.Open(0))
        return false;
    FSerialString = FUart.SerialNumber();
    FManufacturer = FUart.Manufacturer();
    FDevicePath = FUart.Path();
    THidUart::TUartConfig config;
    // The configuration is read first so that only the baud rate changes; the other settings are
    // written back as they were read.
    if (!FUart.GetUartConfig(config)) {
        FUart.Close();
        return false;
    }
    FUartConfig = config;
    // A bridge already at 38,400 is not written to at all.
    if (config.BaudRate == kBaudRate)
        return true;
    config.BaudRate = kBaudRate;
    if (!FUart.SetUartConfig(config)) {
        FUart.Close();
        return false;
    }
    FUartConfig = config;
    return true;
}

bool TBase_HidDecoder::CloseDevice() {
    FUart.Close();
    return true;
}

void TBase_HidDecoder::Poll() {
    if (!FUart.IsOpen())
        return;
    QByteArray received;
    char chunk[kReadChunk];
    for (;;) {
        // A read shorter than 4 bytes means the bridge is drained. The 4096-byte cap keeps a busy
        // bridge from holding one poll too long.
        const int n = FUart.Read(chunk, kReadChunk);
        // Bytes gathered before the failure still reach the log and the parser below.
        if (n < 0) {
            FUart.Close();
            SetConnected(false);
            OnDeviceLost();
            break;
        }
        received.append(chunk, n);
        if (n < kReadChunk || received.size() >= 4096)
            break;
    }
    if (received.isEmpty())
        return;
    LogData(received, 1, TDecoderHost::lkReceived);
    ProcessRxBuffer(received);
}

bool TBase_HidDecoder::WriteBytes(const QByteArray& bytes) {
    const int written = FUart.Write(bytes);
    if (written < 0)
        return false;
    // Only the bytes the bridge took are logged; a partial write returns false.
    LogData(bytes.left(written), 1, TDecoderHost::lkSent);
    return written == bytes.size();
}
