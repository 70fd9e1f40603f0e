/*
 * Runs the AMBrc link over a USB device. The link sends its commands through Write. The loop in
 * Execute reads the handle every kReadPeriodMs and feeds the bytes to the link's Receive. The
 * handle and its path are shared with the window or control thread under FHandleLock; each user
 * copies the handle under the lock and does its I/O outside it. A failed read closes the device
 * and sets FLost. The loop then reopens the device at most once per kReopenPeriodMs and sets
 * FRestart, so the start sequence is run again until it succeeds.
 */
#include "AmbRC_USBDecoder.h"

#include "Core_TextIds.h"
#include "Decoder.h"
#include "Platform_Clock.h"

#include <QElapsedTimer>

TAmbRC_USBDecoder::TAmbRC_USBDecoder(TDecoderHost& host)
    : TBase_USBDecoder(host), FLink(*this, false, [this](const QByteArray& command) { return Write(command); }) {
    ResetState();
}

TAmbRC_USBDecoder::~TAmbRC_USBDecoder() {
    Stop();
    QMutexLocker lock(&FHandleLock);
    CloseDevice(FHandle);
}

QString TAmbRC_USBDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameAmbRc);
}

TUsbDeviceClass TAmbRC_USBDecoder::DeviceClass() const {
    TUsbDeviceClass c;
    if (Config) {
        c.VendorId = Config->UsbVendorId;
        c.ProductId = Config->UsbProductId;
    }
    return c;
}

bool TAmbRC_USBDecoder::DeviceOpen() const {
    QMutexLocker lock(&FHandleLock);
    return bool(FHandle);
}

QString TAmbRC_USBDecoder::DevicePath() const {
    QMutexLocker lock(&FHandleLock);
    return FDevicePath;
}

bool TAmbRC_USBDecoder::OpenConfiguredDevice() {
    const TUsbDeviceClass deviceClass = DeviceClass();
    // A vendor or product id of 0 names no device, so nothing is opened.
    if (deviceClass.VendorId == 0 || deviceClass.ProductId == 0)
        return false;
    QString path;
    // The open runs outside the lock; only storing the handle and its path is guarded.
    THandle handle = OpenDevice(deviceClass, &path);
    if (!handle)
        return false;
    QMutexLocker lock(&FHandleLock);
    FHandle = std::move(handle);
    FDevicePath = path;
    return true;
}

bool TAmbRC_USBDecoder::Connect() {
    {
        QMutexLocker lock(&FHandleLock);
        // A handle left open from before is closed first, so Connect always begins with a fresh
        // open.
        CloseDevice(FHandle);
    }
    // FLost is cleared so the loop does not reopen on its own; a Connect that fails stays closed
    // until it is called again.
    FLost = false;
    SetConnected(OpenConfiguredDevice());
    if (!Connected())
        return false;
    // The thread is started by the first successful connect; later connects reuse it.
    if (!isRunning())
        start();
    return true;
}

bool TAmbRC_USBDecoder::Write(const QByteArray& bytes) {
    THandle handle;
    {
        QMutexLocker lock(&FHandleLock);
        // The handle is copied under the lock and written outside it, so a slow write does not
        // block others that take the handle.
        handle = FHandle;
    }
    return WriteText(handle, bytes);
}

bool TAmbRC_USBDecoder::Disconnect() {
    // The goodbye needs the handle that is still open, so it must come before the close below.
    if (DeviceOpen())
        FLink.SendGoodbye();
    {
        QMutexLocker lock(&FHandleLock);
        CloseDevice(FHandle);
    }
    // Clearing FLost keeps the loop from reopening a device that was closed on request.
    FLost = false;
    SetConnected(false);
    return true;
}

bool TAmbRC_USBDecoder::InitDecoder() {
    // The identification that Start waits for through Delay has to be read by the loop in Execute.
    return DeviceOpen() && FLink.Start([this](int ms) { Delay(ms); });
}

bool TAmbRC_USBDecoder::ResetDecoderTime() {
    // With no device there is nothing to reset, and the call reports success.
    if (!DeviceOpen())
        return true;
    BeginClockReset();
    return FLink.SendResetTime();
}

void TAmbRC_USBDecoder::DeviceLost() {
    {
        QMutexLocker lock(&FHandleLock);
        CloseDevice(FHandle);
    }
    FLost = true;
    SetConnected(false);
    // Emptying the buffer keeps a partial record from the lost device from being joined to bytes
    // read after the reopen.
    FLink.ClearBuffer();
    // The status change is reported only when the decoder was online, so repeated failures report
    // it once.
    if (Online()) {
        SetOnline(false);
        DoStatusChange();
    }
}

void TAmbRC_USBDecoder::Execute() {
    // Reads are paced in real time; the watchdog and the reopening follow the program's clock.
    QElapsedTimer sinceRead;
    sinceRead.start();
    // lastReopen starts one period back, so a device that is already lost is tried on the first
    // turn.
    qint64 lastReopen = TClock::Current().SteadyMs() - kReopenPeriodMs;
    qint64 lastCheck = WatchdogFromMs();
    while (!Terminated()) {
        const qint64 now = TClock::Current().SteadyMs();
        // A reopened device has not been started, so FRestart asks for the start sequence further
        // down.
        if (FLost && now - lastReopen >= kReopenPeriodMs) {
            lastReopen = now;
            if (OpenConfiguredDevice()) {
                FLost = false;
                SetConnected(true);
                FRestart = true;
            }
        }
        if (sinceRead.elapsed() >= kReadPeriodMs) {
            sinceRead.restart();
            THandle handle;
            {
                QMutexLocker lock(&FHandleLock);
                handle = FHandle;
            }
            if (handle) {
                bool failed = false;
                const QByteArray bytes = ReadData(handle, &failed);
                if (failed) {
                    DeviceLost();
                    // A device that just failed is given one period before it is opened again.
                    lastReopen = now;
                } else if (!bytes.isEmpty())
                    FLink.Receive(bytes);
            }
        }
        // The start is tried on every turn until it succeeds, and each try blocks this loop for up
        // to kIdentificationWaitMs. Its wait therefore reads and feeds bytes itself, or the
        // identification could never arrive.
        if (FRestart && DeviceOpen() && FLink.Start([this](int ms) {
                // Reads go on while the start waits for the identification.
                THandle handle;
                {
                    QMutexLocker lock(&FHandleLock);
                    handle = FHandle;
                }
                const QByteArray bytes = ReadData(handle);
                if (!bytes.isEmpty())
                    FLink.Receive(bytes);
                QThread::msleep(ulong(ms));
            }))
            FRestart = false;
        // The watchdog is checked once per kWatchdogPeriodMs of program time, counted from
        // WatchdogFromMs.
        if (now - lastCheck > kWatchdogPeriodMs) {
            CheckWatchdog();
            lastCheck = now;
        }
        // The 10 ms sleep sets how fine the turns are: a read happens on the first turn once 50 ms
        // have passed.
        QThread::msleep(10);
    }
}
