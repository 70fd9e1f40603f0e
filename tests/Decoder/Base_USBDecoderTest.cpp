/*
 * Drives TBase_USBDecoder's static open, read, write and close calls against a fake USB backend
 * whose shared State sets whether a device is present, what it sends, what it received and whether
 * it fails.
 */
#include "Base_USBDecoder.h"
#include "FakeUsb.h"

#include <QMutex>
#include <gtest/gtest.h>

namespace {

struct UsbDecoderTest : ::testing::Test {
    TFakeUsbBackend backend;
    const TUsbDeviceClass family{0x1234, 0x5678};
};

} // namespace

TEST_F(UsbDecoderTest, MissingDeviceGivesAnEmptyHandleThatNothingGoesThrough) {
    backend.State->Present = false;
    QString path;
    TBase_USBDecoder::THandle handle = TBase_USBDecoder::OpenDevice(family, &path);
    EXPECT_FALSE(handle);
    // An empty handle is still accepted by ReadData and WriteText, which give an empty array and
    // false instead.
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
    // Reads are capped at 1024 bytes: 1500 queued bytes come back as 1024, then 1500 - 1024 = 476,
    // then nothing once drained.
    EXPECT_EQ(TBase_USBDecoder::ReadData(handle).size(), 1024);
    EXPECT_EQ(TBase_USBDecoder::ReadData(handle).size(), 476);
    EXPECT_TRUE(TBase_USBDecoder::ReadData(handle).isEmpty());
    EXPECT_TRUE(TBase_USBDecoder::WriteText(handle, "#;1;\r\n"));
    EXPECT_EQ(backend.State->FromHost, "#;1;\r\n");
}

TEST_F(UsbDecoderTest, FailingDeviceIsToldApartFromASilentOne) {
    TBase_USBDecoder::THandle handle = TBase_USBDecoder::OpenDevice(family, nullptr);
    bool failed = true;
    // failed starts true, so its false result shows that a quiet read clears the flag rather than
    // leaving it untouched.
    EXPECT_TRUE(TBase_USBDecoder::ReadData(handle, &failed).isEmpty());
    EXPECT_FALSE(failed);
    backend.State->Failing = true;
    EXPECT_TRUE(TBase_USBDecoder::ReadData(handle, &failed).isEmpty());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(TBase_USBDecoder::WriteText(handle, "x"));
    // CloseDevice empties the caller's handle as well as closing it.
    TBase_USBDecoder::CloseDevice(handle);
    EXPECT_FALSE(handle);
}
