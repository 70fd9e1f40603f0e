/*
 * Implements the USB backend on libusb. A single libusb context, created on the first OpenFirst,
 * is used to scan for the first device with the given vendor and product id. The backend claims
 * the first interface of that device's active configuration and wraps the handle in a device that
 * does blocking bulk transfers. Current returns a backend a test installed, else the static libusb
 * one.
 */
#include "Platform_UsbBackend.h"

#include <libusb.h>

#include <atomic>
#include <mutex>

namespace {

class TLibUsbDevice : public TUsbDevice {
public:
    TLibUsbDevice(libusb_device_handle* handle, int interfaceNumber, quint8 in, quint8 out)
        : FHandle(handle), FInterface(interfaceNumber), FIn(in), FOut(out) {}
    // The device owns the claimed interface and the handle, releasing the interface before closing
    // the handle.
    ~TLibUsbDevice() override {
        libusb_release_interface(FHandle, FInterface);
        libusb_close(FHandle);
    }
    bool Read(QByteArray& data, int max, int timeoutMs) override {
        data.resize(max);
        int got = 0;
        // libusb takes a timeout of 0 as no limit, so it is raised to 1 ms to keep the read
        // bounded. The buffer grows to max and then shrinks to the count received. A timeout is
        // not a failure: a read that gets nothing in time returns true with empty data.
        const int rc = libusb_bulk_transfer(FHandle, FIn, reinterpret_cast<unsigned char*>(data.data()), max, &got,
                                            unsigned(qMax(1, timeoutMs)));
        if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT) {
            data.clear();
            return false;
        }
        data.resize(got);
        return true;
    }
    int Write(const QByteArray& data) override {
        int sent = 0;
        // libusb takes a non-const buffer, so the bytes are copied first.
        QByteArray copy = data;
        const int rc = libusb_bulk_transfer(FHandle, FOut, reinterpret_cast<unsigned char*>(copy.data()),
                                            int(copy.size()), &sent, 1000);
        // A timeout after a partial send reports the bytes that went out; a timeout with nothing
        // sent gives -1.
        return rc == 0 || (rc == LIBUSB_ERROR_TIMEOUT && sent > 0) ? sent : -1;
    }

private:
    libusb_device_handle* FHandle;
    int FInterface;
    quint8 FIn;
    quint8 FOut;
};

class TLibUsbBackend : public TUsbBackend {
public:
    ~TLibUsbBackend() override {
        if (FContext)
            libusb_exit(FContext);
    }
    std::unique_ptr<TUsbDevice> OpenFirst(const TUsbDeviceClass& deviceClass, QString* path) override {
        // call_once runs the init once, even across threads; a failed init leaves FContext null,
        // and every later call returns null without retrying.
        std::call_once(FOnce, [this] {
            if (libusb_init(&FContext) != 0)
                FContext = nullptr;
        });
        if (!FContext)
            return nullptr;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(FContext, &list);
        std::unique_ptr<TUsbDevice> result;
        // The scan stops at the first matching device that opens; a match that fails to open lets
        // it go on to the next.
        for (ssize_t i = 0; i < count && !result; ++i) {
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(list[i], &desc) != 0 || desc.idVendor != deviceClass.VendorId ||
                desc.idProduct != deviceClass.ProductId)
                continue;
            result = Open(list[i]);
            if (result && path)
                *path = QStringLiteral("usb:%1:%2")
                            .arg(libusb_get_bus_number(list[i]))
                            .arg(libusb_get_device_address(list[i]));
        }
        // Frees the list and unreferences its devices; an opened handle keeps its own reference.
        if (list)
            libusb_free_device_list(list, 1);
        return result;
    }

private:
    static std::unique_ptr<TUsbDevice> Open(libusb_device* device) {
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(device, &config) != 0 || !config || config->bNumInterfaces < 1)
            return nullptr;
        // The first interface with a bulk endpoint each way.
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        quint8 in = 0, out = 0;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN)
                in = in ? in : ep.bEndpointAddress;
            else
                out = out ? out : ep.bEndpointAddress;
        }
        // The interface number is copied before the descriptor is freed.
        const int number = alt.bInterfaceNumber;
        libusb_free_config_descriptor(config);
        if (!in || !out)
            return nullptr;
        libusb_device_handle* handle = nullptr;
        if (libusb_open(device, &handle) != 0)
            return nullptr;
        // A kernel driver bound to the interface is detached on claim and reattached on release,
        // where the platform supports it.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        if (libusb_claim_interface(handle, number) != 0) {
            libusb_close(handle);
            return nullptr;
        }
        return std::make_unique<TLibUsbDevice>(handle, number, in, out);
    }

    std::once_flag FOnce;
    libusb_context* FContext = nullptr;
};

TLibUsbBackend& SystemBackend() {
    static TLibUsbBackend backend;
    return backend;
}

// Atomic so that Current on any thread sees an Install made on another; the pointed-to backend is
// not owned here.
std::atomic<TUsbBackend*> gInstalled{nullptr};

} // namespace

TUsbBackend& TUsbBackend::Current() {
    TUsbBackend* installed = gInstalled;
    return installed ? *installed : SystemBackend();
}

void TUsbBackend::Install(TUsbBackend* backend) {
    gInstalled = backend;
}
