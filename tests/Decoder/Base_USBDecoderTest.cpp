#include "Base_USBDecoder.h"

#include <QMutex>
#include <gtest/gtest.h>

namespace {

struct TFakeUsbState {
    QMutex Lock;
    QByteArray ToHost;
    QByteArray FromHost;
    bool Present = true;
    bool Failing = false;
    int Opens = 0;
};

class TFakeUsbDevice : public TUsbDevice {
public:
    explicit TFakeUsbDevice(std::shared_ptr<TFakeUsbState> s) : FState(std::move(s)) {}
    bool Read(QByteArray& data, int max, int) override {
        QMutexLocker lock(&FState->Lock);
        if (FState->Failing)
            return false;
        data = FState->ToHost.left(max);
        FState->ToHost.remove(0, data.size());
        return true;
    }
    int Write(const QByteArray& data) override {
        QMutexLocker lock(&FState->Lock);
        if (FState->Failing)
            return -1;
        FState->FromHost += data;
        return int(data.size());
    }

private:
    std::shared_ptr<TFakeUsbState> FState;
};

class TFakeUsbBackend : public TUsbBackend {
public:
    std::unique_ptr<TUsbDevice> OpenFirst(const TUsbDeviceClass& c, QString* path) override {
        QMutexLocker lock(&State->Lock);
        if (!State->Present || c.VendorId != 0x1234 || c.ProductId != 0x5678)
            return nullptr;
        ++State->Opens;
        if (path)
            *path = "usb:1:7";
        return std::make_unique<TFakeUsbDevice>(State);
    }
    std::shared_ptr<TFakeUsbState> State = std::make_shared<TFakeUsbState>();
};

struct UsbDecoderTest : ::testing::Test {
    TFakeUsbBackend backend;
    UsbDecoderTest() { TUsbBackend::Install(&backend); }
    ~UsbDecoderTest() override { TUsbBackend::Install(nullptr); }
    const TUsbDeviceClass family{0x1234, 0x5678};
};

} // namespace

TEST_F(UsbDecoderTest, MissingDeviceGivesAnEmptyHandleThatNothingGoesThrough) {
    backend.State->Present = false;
    QString path;
    TBase_USBDecoder::THandle handle = TBase_USBDecoder::OpenDevice(family, &path);
    EXPECT_FALSE(handle);
    EXPECT_TRUE(TBase_USBDecoder::ReadData(handle).isEmpty());
    EXPECT_FALSE(TBase_USBDecoder::WriteText(handle, "x"));
    EXPECT_FALSE(TBase_USBDecoder::OpenDevice({0x1234, 0x9999}, &path));
}

TEST_F(UsbDecoderTest, ReadsAtMost1024BytesAndWritesWhole) {
    QString path;
    TBase_USBDecoder::THandle handle = TBase_USBDecoder::OpenDevice(family, &path);
    ASSERT_TRUE(handle);
    EXPECT_EQ(path, "usb:1:7");
    backend.State->ToHost = QByteArray(1500, 'a');
    EXPECT_EQ(TBase_USBDecoder::ReadData(handle).size(), 1024);
    EXPECT_EQ(TBase_USBDecoder::ReadData(handle).size(), 476);
    EXPECT_TRUE(TBase_USBDecoder::ReadData(handle).isEmpty());
    EXPECT_TRUE(TBase_USBDecoder::WriteText(handle, "#;1;\r\n"));
    EXPECT_EQ(backend.State->FromHost, "#;1;\r\n");
}

TEST_F(UsbDecoderTest, FailingDeviceIsToldApartFromASilentOne) {
    TBase_USBDecoder::THandle handle = TBase_USBDecoder::OpenDevice(family, nullptr);
    bool failed = true;
    EXPECT_TRUE(TBase_USBDecoder::ReadData(handle, &failed).isEmpty());
    EXPECT_FALSE(failed);
    backend.State->Failing = true;
    EXPECT_TRUE(TBase_USBDecoder::ReadData(handle, &failed).isEmpty());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(TBase_USBDecoder::WriteText(handle, "x"));
    TBase_USBDecoder::CloseDevice(handle);
    EXPECT_FALSE(handle);
}
