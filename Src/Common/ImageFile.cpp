/*
 * Loads the report logo and works out its display size. Load reads the named file from the logo
 * folder, takes the width and height from the GIF header and then checks that Qt can decode the
 * picture. Only after that does it scale the size into the box. Reset and each Load begin from the
 * box size, so a failed Load leaves 240 x 60.
 */
#include "ImageFile.h"

#include "Conversions.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {
// The logical screen size from the GIF header, or false when the bytes are no GIF.
bool LogicalScreenSize(const QByteArray& bytes, int& width, int& height) {
    // Ten bytes hold the six-byte signature and the two 16-bit sizes. A shorter file, or one with
    // any other signature, is rejected.
    if (bytes.size() < 10 || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return false;
    const auto byte = [&](int i) { return int(static_cast<unsigned char>(bytes.at(i))); };
    // The sizes are little-endian: bytes 0x40 0x01 give 64 + 1 * 256 = 320.
    width = byte(6) | (byte(7) << 8);
    height = byte(8) | (byte(9) << 8);
    return true;
}
} // namespace

TImageFile::TImageFile() : FLogoFolder(GetApplicationDir() + "Reports/Template/") {
    Reset();
}

void TImageFile::Reset() {
    FWidth = kBoxWidth;
    FHeight = kBoxHeight;
    FFileName.clear();
}

bool TImageFile::Load(const QString& fileName) {
    FWidth = kBoxWidth;
    FHeight = kBoxHeight;
    FFileName = fileName;

    QFile file(FLogoFolder + QString(fileName).replace('\\', '/'));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    int w = 0, h = 0;
    if (!LogicalScreenSize(bytes, w, h))
        return false;
    // The header alone is not enough: the picture itself must decode.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    if (reader.read().isNull())
        return false;

    // The height is fitted first, and the width is fitted only if the result is too wide. For a
    // 480 x 60 logo the width comes out as 480 * 60 / 60 = 480, which is too wide, so it becomes
    // 240 x (60 * 240 / 480) = 240 x 30. A zero height keeps 240 x 60.
    if (h != 0) {
        FHeight = kBoxHeight;
        FWidth = w * kBoxHeight / h;
        if (FWidth > kBoxWidth) {
            FWidth = kBoxWidth;
            FHeight = h * kBoxWidth / w;
        }
    }
    return true;
}
