/*
 * Fakes one USB device for tests on a shared TFakeUsbState. OpenFirst hands out devices whose
 * reads take from the ToHost queue and whose writes append to FromHost, both under the state's
 * lock, and whose writes then call OnWrite outside it. WaitTaken lets a test block until the host
 * has drained the queue and read once more. SetFailing makes open devices fail until it is cleared
 * or the next OpenFirst resets it.
 */
#include "FakeUsb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
class TFakeUsbDevice : public TUsbDevice {
public:
    explicit TFakeUsbDevice(std::shared_ptr<TFakeUsbState> s) : FState(std::move(s)) {}
    // Takes up to max queued bytes; an empty queue gives an empty read, which still counts in
    // Reads.
    bool Read(QByteArray& data, int max, int) override {
        QMutexLocker lock(&FState->Lock);
        if (FState->Failing)
            return false;
        data = FState->ToHost.left(max);
        FState->ToHost.remove(0, data.size());
        ++FState->Reads;
        // Records which read emptied the queue, so WaitTaken can wait for a later read.
        if (!data.isEmpty() && FState->ToHost.isEmpty())
            FState->DrainingRead = FState->Reads;
        return true;
    }
    int Write(const QByteArray& data) override {
        std::function<void(const QByteArray&)> onWrite;
        {
            QMutexLocker lock(&FState->Lock);
            if (FState->Failing)
                return -1;
            FState->FromHost += data;
            // OnWrite is copied under the lock and called outside it, so the simulator can queue
            // answers with ToHost without deadlocking.
            onWrite = FState->OnWrite;
        }
        if (onWrite)
            onWrite(data);
        return int(data.size());
    }

private:
    std::shared_ptr<TFakeUsbState> FState;
};
} // namespace

std::unique_ptr<TUsbDevice> TFakeUsbBackend::OpenFirst(const TUsbDeviceClass& c, QString* path) {
    QMutexLocker lock(&State->Lock);
    if (!State->Present || c.VendorId != State->VendorId || c.ProductId != State->ProductId)
        return nullptr;
    ++State->Opens;
    // Opening again clears Failing, so a test that pulled the device can let the host reconnect.
    State->Failing = false;
    if (path)
        *path = "usb:1:7";
    return std::make_unique<TFakeUsbDevice>(State);
}

void TFakeUsbBackend::ToHost(const QByteArray& bytes) {
    QMutexLocker lock(&State->Lock);
    State->ToHost += bytes;
}

void TFakeUsbBackend::SetPresent(bool present) {
    QMutexLocker lock(&State->Lock);
    State->Present = present;
}

void TFakeUsbBackend::SetFailing(bool failing) {
    QMutexLocker lock(&State->Lock);
    State->Failing = failing;
}

bool TFakeUsbBackend::WaitTaken(int boundMs) {
    QElapsedTimer timer;
    timer.start();
    const auto taken = [this] {
        QMutexLocker lock(&State->Lock);
        // If read 4 took the last bytes, this holds only from read 5 on, and only while the queue
        // stays empty.
        return State->ToHost.isEmpty() && State->Reads > State->DrainingRead;
    };
    while (!taken()) {
        if (timer.elapsed() > boundMs)
            return false;
        // Runs events so that work posted to this thread can go on while the test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
