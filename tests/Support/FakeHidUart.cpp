/*
 * Plays the device side of a HID-to-UART bridge for tests. TFakeHidBackend lists each plugged
 * bridge as "fake-hid-<index>" and opens a TFakeHidHandle on it. The handle forwards every host
 * call to the shared TFakeHidBridge, which keeps plug and enable state, the line settings, an open
 * count and a queue of input reports under one mutex. Device bytes enter through DeviceSends and
 * leave through NextInput, while host data reports are unpacked in HostWrites and passed to
 * OnHostBytes. After Unplug, the handles' reads, writes and feature calls fail until Plug.
 */
#include "FakeHidUart.h"

namespace {
class TFakeHidHandle : public THidDevice {
public:
    // Each handle counts one open on the bridge, so Opens tells how many times the backend opened
    // it.
    explicit TFakeHidHandle(std::shared_ptr<TFakeHidBridge> bridge) : FBridge(std::move(bridge)) { FBridge->Opened(); }
    // The bridge refuses reports it cannot parse, and refuses all reports while unplugged; the
    // host then sees -1 instead of the report size.
    int Write(const QByteArray& report) override { return FBridge->HostWrites(report) ? int(report.size()) : -1; }
    // The timeout is ignored: an empty queue gives an empty report and true at once, so a read
    // never blocks.
    bool Read(QByteArray& report, int) override { return FBridge->NextInput(report); }
    bool SendFeatureReport(const QByteArray& report) override { return FBridge->Feature(report); }
    QByteArray GetFeatureReport(quint8 id, int length) override { return FBridge->GetFeature(id, length); }
    QString SerialNumber() const override { return QStringLiteral("0001"); }
    QString Manufacturer() const override { return QStringLiteral("Test Bridge"); }

private:
    std::shared_ptr<TFakeHidBridge> FBridge;
};
} // namespace

TFakeHidBridge::TFakeHidBridge() {
    // Line settings start at 9600 baud; the other fields keep TUartConfig's own defaults.
    FConfig.BaudRate = 9600;
}

void TFakeHidBridge::DeviceSends(const QByteArray& bytes) {
    QMutexLocker lock(&FLock);
    // Bytes sent while unplugged, or before the host enabled the UART with report
    // kReportUartEnable, are dropped.
    if (!FPlugged || !FEnabled)
        return;
    // Splits the bytes into data reports of at most kMaxDataReport bytes, each prefixed by its
    // byte count as the report id; if the maximum were 63, 100 bytes would give a 63-byte and a
    // 37-byte report.
    for (int i = 0; i < bytes.size(); i += THidUart::kMaxDataReport) {
        const QByteArray part = bytes.mid(i, THidUart::kMaxDataReport);
        FInput.append(QByteArray(1, char(part.size())) + part);
    }
}

void TFakeHidBridge::Unplug() {
    QMutexLocker lock(&FLock);
    FPlugged = false;
    // Unplugging also disables the UART and drops queued input, so after Plug the host must enable
    // again and sees none of the old bytes.
    FEnabled = false;
    FInput.clear();
}

void TFakeHidBridge::Plug() {
    QMutexLocker lock(&FLock);
    FPlugged = true;
}

bool TFakeHidBridge::Plugged() const {
    QMutexLocker lock(&FLock);
    return FPlugged;
}

THidUart::TUartConfig TFakeHidBridge::Config() const {
    QMutexLocker lock(&FLock);
    return FConfig;
}

void TFakeHidBridge::SetConfig(const THidUart::TUartConfig& config) {
    QMutexLocker lock(&FLock);
    FConfig = config;
}

int TFakeHidBridge::Opens() const {
    QMutexLocker lock(&FLock);
    return FOpens;
}

void TFakeHidBridge::Opened() {
    QMutexLocker lock(&FLock);
    ++FOpens;
}

bool TFakeHidBridge::Feature(const QByteArray& r) {
    QMutexLocker lock(&FLock);
    if (!FPlugged || r.isEmpty())
        return false;
    switch (quint8(r[0])) {
    case THidUart::kReportUartEnable:
        // A nonzero byte 1 enables the UART; a report without byte 1 disables it and is refused.
        FEnabled = r.size() >= 2 && r[1] != 0;
        return r.size() >= 2;
    case THidUart::kReportPurge:
        // Only bit 0x02 of byte 1 clears the input queue; other purge bits are accepted and
        // ignored.
        if (r.size() >= 2 && (r[1] & 0x02))
            FInput.clear();
        return r.size() >= 2;
    case THidUart::kReportUartConfig:
        if (r.size() < 9)
            return false;
        // The baud rate is big-endian in bytes 1 to 4: 00 00 25 80 gives 9600.
        FConfig.BaudRate = (quint32(quint8(r[1])) << 24) | (quint32(quint8(r[2])) << 16) |
                           (quint32(quint8(r[3])) << 8) | quint32(quint8(r[4]));
        FConfig.Parity = quint8(r[5]);
        FConfig.FlowControl = quint8(r[6]);
        FConfig.DataBits = quint8(r[7]);
        FConfig.StopBits = quint8(r[8]);
        return true;
    default:
        return false;
    }
}

QByteArray TFakeHidBridge::GetFeature(quint8 id, int length) {
    QMutexLocker lock(&FLock);
    // Only the line-settings report can be read back, and only when at least 9 bytes are asked
    // for.
    if (!FPlugged || id != THidUart::kReportUartConfig || length < 9)
        return QByteArray();
    QByteArray r(9, '\0');
    r[0] = char(id);
    r[1] = char(FConfig.BaudRate >> 24);
    r[2] = char(FConfig.BaudRate >> 16);
    r[3] = char(FConfig.BaudRate >> 8);
    r[4] = char(FConfig.BaudRate);
    r[5] = char(FConfig.Parity);
    r[6] = char(FConfig.FlowControl);
    r[7] = char(FConfig.DataBits);
    r[8] = char(FConfig.StopBits);
    return r;
}

bool TFakeHidBridge::HostWrites(const QByteArray& report) {
    std::function<void(const QByteArray&)> sink;
    QByteArray data;
    {
        QMutexLocker lock(&FLock);
        if (!FPlugged)
            return false;
        // Byte 0 is the payload length: 03 61 62 63 passes the three bytes on, while a count of 0,
        // a count above the maximum or a count beyond the report's size is refused.
        const int count = report.isEmpty() ? 0 : quint8(report[0]);
        if (count < 1 || count > THidUart::kMaxDataReport || report.size() < count + 1)
            return false;
        data = report.mid(1, count);
        // The sink is copied under the lock and called after the lock is released, so a simulator
        // that answers with DeviceSends from inside the callback does not deadlock on the same
        // mutex.
        sink = OnHostBytes;
    }
    if (sink)
        sink(data);
    return true;
}

bool TFakeHidBridge::NextInput(QByteArray& report) {
    QMutexLocker lock(&FLock);
    if (!FPlugged)
        return false;
    // When nothing is queued this returns true with an empty report; reports come out in the order
    // DeviceSends queued them.
    report = FInput.isEmpty() ? QByteArray() : FInput.takeFirst();
    return true;
}

QStringList TFakeHidBackend::Enumerate(quint16 vendorId, quint16 productId) {
    QStringList paths;
    // Only the configured vendor and product ids list anything.
    if (vendorId != VendorId || productId != ProductId)
        return paths;
    for (int i = 0; i < Bridges.size(); ++i)
        if (Bridges[i]->Plugged())
            paths << QStringLiteral("fake-hid-%1").arg(i);
    return paths;
}

std::unique_ptr<THidDevice> TFakeHidBackend::Open(const QString& path) {
    // Parses the index that Enumerate wrote; the bridge must still be plugged when the host opens
    // it.
    const int i = path.mid(QStringLiteral("fake-hid-").size()).toInt();
    if (i < 0 || i >= Bridges.size() || !Bridges[i]->Plugged())
        return nullptr;
    return std::make_unique<TFakeHidHandle>(Bridges[i]);
}
