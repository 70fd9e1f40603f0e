/*
 * Implements the HID layer with hidapi and lets a test backend replace it. THidapiBackend lists
 * and opens devices by path, calling hid_init once before its first use. Each THidapiDevice owns
 * one hid_device handle, closes it on destruction, and turns hidapi's negative returns into -1,
 * false or empty results. Current returns the installed backend if one is set, otherwise a single
 * static hidapi backend.
 */
#include "Platform_HidBackend.h"

#include <hidapi.h>

#include <atomic>
#include <mutex>

namespace {

// A null pointer gives an empty QString.
QString WideText(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}

class THidapiDevice : public THidDevice {
public:
    explicit THidapiDevice(hid_device* handle) : FHandle(handle) {}
    ~THidapiDevice() override { hid_close(FHandle); }

    int Write(const QByteArray& report) override {
        return hid_write(FHandle, reinterpret_cast<const unsigned char*>(report.constData()), size_t(report.size()));
    }
    bool Read(QByteArray& report, int timeoutMs) override {
        unsigned char buf[64];
        // n is 0 when nothing arrived within the timeout, which gives an empty report and true. A
        // report longer than the 64-byte buffer does not fit.
        const int n = hid_read_timeout(FHandle, buf, sizeof buf, timeoutMs);
        if (n < 0)
            return false;
        report = QByteArray(reinterpret_cast<const char*>(buf), n);
        return true;
    }
    bool SendFeatureReport(const QByteArray& report) override {
        return hid_send_feature_report(FHandle, reinterpret_cast<const unsigned char*>(report.constData()),
                                       size_t(report.size())) >= 0;
    }
    QByteArray GetFeatureReport(quint8 reportId, int length) override {
        // Byte 0 carries the requested report id into hid_get_feature_report; on success the
        // result is trimmed to the n bytes it returned.
        QByteArray report(length, '\0');
        report[0] = char(reportId);
        const int n = hid_get_feature_report(FHandle, reinterpret_cast<unsigned char*>(report.data()), size_t(length));
        return n < 0 ? QByteArray() : report.left(n);
    }
    QString SerialNumber() const override { return String(&hid_get_serial_number_string); }
    QString Manufacturer() const override { return String(&hid_get_manufacturer_string); }

private:
    QString String(int (*get)(hid_device*, wchar_t*, size_t)) const {
        // The buffer is zeroed and only 255 characters are requested, which leaves the last
        // element as a terminator.
        wchar_t text[256] = {};
        return get(FHandle, text, 255) < 0 ? QString() : WideText(text);
    }
    hid_device* FHandle;
};

class THidapiBackend : public THidBackend {
public:
    QStringList Enumerate(quint16 vendorId, quint16 productId) override {
        Init();
        QStringList paths;
        hid_device_info* list = hid_enumerate(vendorId, productId);
        for (hid_device_info* d = list; d; d = d->next)
            paths << QString::fromLocal8Bit(d->path);
        hid_free_enumeration(list);
        return paths;
    }
    std::unique_ptr<THidDevice> Open(const QString& path) override {
        Init();
        hid_device* handle = hid_open_path(path.toLocal8Bit().constData());
        if (!handle)
            return nullptr;
        return std::make_unique<THidapiDevice>(handle);
    }

private:
    static void Init() {
        static std::once_flag once;
        // call_once makes the first Enumerate or Open on any thread initialise hidapi exactly
        // once; hid_init's result is not checked.
        std::call_once(once, [] { hid_init(); });
    }
};

THidapiBackend& SystemBackend() {
    static THidapiBackend backend;
    return backend;
}

// Null means hidapi; atomic loads and stores make Install visible across threads.
std::atomic<THidBackend*> gInstalled{nullptr};

} // namespace

THidBackend& THidBackend::Current() {
    THidBackend* installed = gInstalled;
    return installed ? *installed : SystemBackend();
}

void THidBackend::Install(THidBackend* backend) {
    gInstalled = backend;
}
