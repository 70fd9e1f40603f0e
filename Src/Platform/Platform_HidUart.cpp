/*
 * Presents a HID-attached UART as a byte stream on top of THidBackend. Open picks the index-th
 * device of a vendor and product id, sends two feature reports before accepting it, and swaps it
 * in under both locks. Reads and writes then frame data in reports whose byte 0 is the payload
 * length. Reading and writing use separate mutexes so one thread can read while another writes.
 * Configuration calls and IsOpen take the write lock, and Open and Close take both, read first.
 */
#include "Platform_HidUart.h"

int THidUart::GetNumDevices(quint16 vendorId, quint16 productId) {
    // Enumerates afresh on each call, so the count can differ from the list a later Open sees.
    return int(THidBackend::Current().Enumerate(vendorId, productId).size());
}

THidUart::~THidUart() {
    Close();
}

bool THidUart::Open(int index, quint16 vendorId, quint16 productId) {
    // Closing first means a failed Open leaves the object closed, not on the previous device.
    Close();
    const QStringList paths = THidBackend::Current().Enumerate(vendorId, productId);
    if (index < 0 || index >= paths.size())
        return false;
    std::unique_ptr<THidDevice> device = THidBackend::Current().Open(paths[index]);
    if (!device)
        return false;
    // Runs before any lock is taken; if either report fails, the unique_ptr closes the device on
    // return.
    if (!device->SendFeatureReport(QByteArray::fromHex("4101")) ||
        !device->SendFeatureReport(QByteArray::fromHex("4303")))
        return false;
    // Taken in the same order as in Close, read then write, so the two cannot deadlock each other.
    QMutexLocker readLock(&FReadLock);
    QMutexLocker writeLock(&FWriteLock);
    FSerial = device->SerialNumber();
    FManufacturer = device->Manufacturer();
    FPath = paths[index];
    // Bytes buffered from an earlier device are dropped.
    FPending.clear();
    FDevice = std::move(device);
    return true;
}

void THidUart::Close() {
    QMutexLocker readLock(&FReadLock);
    QMutexLocker writeLock(&FWriteLock);
    FDevice.reset();
    FPending.clear();
}

bool THidUart::IsOpen() const {
    QMutexLocker lock(&FWriteLock);
    return FDevice != nullptr;
}

bool THidUart::GetUartConfig(TUartConfig& config) {
    QMutexLocker lock(&FWriteLock);
    if (!FDevice)
        return false;
    const QByteArray r = FDevice->GetFeatureReport(kReportUartConfig, 9);
    if (r.size() < 9 || quint8(r[0]) != kReportUartConfig)
        return false;
    // The baud rate is big-endian in bytes 1 to 4; e.g. 00 01 C2 00 gives 115200.
    config.BaudRate = (quint32(quint8(r[1])) << 24) | (quint32(quint8(r[2])) << 16) | (quint32(quint8(r[3])) << 8) |
                      quint32(quint8(r[4]));
    config.Parity = quint8(r[5]);
    config.FlowControl = quint8(r[6]);
    config.DataBits = quint8(r[7]);
    config.StopBits = quint8(r[8]);
    return true;
}

bool THidUart::SetUartConfig(const TUartConfig& config) {
    QMutexLocker lock(&FWriteLock);
    if (!FDevice)
        return false;
    // Uses the same 9-byte layout GetUartConfig parses: id first, then the baud rate big-endian.
    QByteArray r(9, '\0');
    r[0] = char(kReportUartConfig);
    r[1] = char(config.BaudRate >> 24);
    r[2] = char(config.BaudRate >> 16);
    r[3] = char(config.BaudRate >> 8);
    r[4] = char(config.BaudRate);
    r[5] = char(config.Parity);
    r[6] = char(config.FlowControl);
    r[7] = char(config.DataBits);
    r[8] = char(config.StopBits);
    return FDevice->SendFeatureReport(r);
}

int THidUart::Read(char* data, int max) {
    QMutexLocker lock(&FReadLock);
    if (!FDevice)
        return -1;
    // Drains reports with a zero timeout until max bytes are buffered or none is waiting, so Read
    // does not wait for data. A device error returns -1, and bytes already buffered stay for a
    // later call.
    while (FPending.size() < max) {
        QByteArray report;
        if (!FDevice->Read(report, 0))
            return -1;
        if (report.isEmpty())
            break;
        // Byte 0 is the payload length; a report claiming 0 or more than kMaxDataReport bytes is
        // dropped whole.
        const int count = quint8(report[0]);
        if (count >= 1 && count <= kMaxDataReport)
            FPending += report.mid(1, count);
    }
    // Bytes beyond max stay in FPending; e.g. with 10 buffered and max 4, 4 are returned and 6
    // remain.
    const int n = int(qMin<qsizetype>(max, FPending.size()));
    memcpy(data, FPending.constData(), size_t(n));
    FPending.remove(0, n);
    return n;
}

int THidUart::Write(const QByteArray& bytes) {
    QMutexLocker lock(&FWriteLock);
    if (!FDevice)
        return -1;
    int written = 0;
    while (written < bytes.size()) {
        // Data goes out in chunks of at most kMaxDataReport bytes, each sent as one report
        // prefixed by its length.
        const int n = int(qMin<qsizetype>(kMaxDataReport, bytes.size() - written));
        QByteArray report(1, char(n));
        report += bytes.mid(written, n);
        if (FDevice->Write(report) < 0)
            return written > 0 ? written : -1;
        written += n;
    }
    return written;
}
