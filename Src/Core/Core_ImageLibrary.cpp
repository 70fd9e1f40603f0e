/*
 * Loads the pictures named in the image list into entries the library owns. Each entry checks its
 * file's size against the configured one and falls back to a drawn checkerboard when it does not
 * fit. The constructor first draws the spare picture and then reads the sections Image1, Image2
 * and onward. Entries therefore keep list order and can be reached by position or, ignoring case,
 * by name.
 */
#include "Core_ImageLibrary.h"

#include "ConfinedFile.h"
#include "Conversions.h"
#include "Core.h"
#include "Core_Logfile.h"
#include "FileUtils.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QDebug>
#include <QFileInfo>

void MakePlaceholderBitmap(QImage& bitmap) {
    bitmap = QImage(bitmap.size(), QImage::Format_RGB888);
    // Squares are 4 by 4 pixels: pixel (5, 2) gives 1 + 0 = 1, which is odd, so it is black, while
    // pixels (0..3, 0..3) are red.
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixelColor(x, y, (x / 4 + y / 4) % 2 == 0 ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

TImageEntry::TImageEntry(const QString& name, int expectedWidth, int expectedHeight, bool maskPresent, QColor maskColor,
                         const QString& folder, const QString& fileName)
    : Name(name), ExpectedWidth(expectedWidth), ExpectedHeight(expectedHeight) {
    const QString path = folder + fileName;
    const std::optional<QByteArray> bytes = ReadFileInsideFolder(folder, fileName);
    // A file that is refused, missing or not decodable leaves here, so no mask is taken and
    // Picture stays empty.
    if (!bytes || !Bitmap.loadFromData(*bytes)) {
        qWarning().noquote() << QStringLiteral("Could not open image \"%1\"").arg(path);
        MakePlaceholder();
        return;
    }
    // One matching side is enough: an image of 32 by 20 configured as 32 by 16 keeps its pixels
    // and its mask.
    if (Bitmap.width() == ExpectedWidth || Bitmap.height() == ExpectedHeight) {
        Transparent = maskPresent;
        TransparentColor = maskColor;
    } else {
        qWarning().noquote() << QStringLiteral("Could not open image \"%1\"").arg(path);
        MakePlaceholder();
    }
    Picture.loadFromData(*bytes);
}

void TImageEntry::MakePlaceholder() {
    // Negative configured sizes are raised to 0, which gives an empty placeholder.
    Bitmap = QImage(std::max(0, ExpectedWidth), std::max(0, ExpectedHeight), QImage::Format_RGB888);
    MakePlaceholderBitmap(Bitmap);
    Transparent = false;
    IsPlaceholder = true;
}

TCore_ImageLibrary::TCore_ImageLibrary() {
    MakePlaceholderBitmap(FSpare);
    LoadImages();
}

TCore_ImageLibrary::~TCore_ImageLibrary() = default;

QString TCore_ImageLibrary::IniFileName() {
    return TProgramFolder::File(QStringLiteral("Images/images.ini"));
}

void TCore_ImageLibrary::LoadImages() {
    const TIniFile ini(IniFileName());
    // The numbering must run without gaps: with Image1, Image2 and Image4, reading ends after
    // Image2.
    for (int n = 1;; ++n) {
        const QString section = QStringLiteral("Image%1").arg(n);
        if (!ini.SectionExists(section))
            break;
        const QString name = ini.ReadString(section, QStringLiteral("Name"), QString());
        const QString fileName = ini.ReadString(section, QStringLiteral("Filename"), QString());
        // The entry is still built with this name; its constructor then reads nothing outside the
        // folder and shows the placeholder.
        if (!IsNameInsideFolder(fileName) && Core && Core->MainLog()) {
            Core->MainLog()->Error(QStringLiteral("%1: [%2] Filename=%3 leaves the image folder and is refused")
                                       .arg(IniFileName(), section, fileName));
        }
        const int width = ini.ReadInteger(section, QStringLiteral("Width"), 0);
        const int height = ini.ReadInteger(section, QStringLiteral("Height"), 0);
        // Transparency depends on whether the key is there, not on its value.
        const bool maskPresent = ini.ValueExists(section, QStringLiteral("Mask"));
        // The mask is a colour value in blue-green-red order.
        const quint32 mask = HexToInt(ini.ReadString(section, QStringLiteral("Mask"), QStringLiteral("000000")));
        // Example: Mask=FF0000 gives 0xFF0000, so red 0, green 0 and blue 255.
        const QColor maskColor(int(mask & 0xFF), int((mask >> 8) & 0xFF), int((mask >> 16) & 0xFF));
        FEntries.push_back(std::make_unique<TImageEntry>(name, width, height, maskPresent, maskColor,
                                                         TProgramFolder::File(QStringLiteral("Images/")), fileName));
    }
}

const TImageEntry* TCore_ImageLibrary::Items(int index) const {
    return index >= 0 && index < Count() ? FEntries[size_t(index)].get() : nullptr;
}

const TImageEntry* TCore_ImageLibrary::Find(const QString& name) const {
    // When names repeat, the first match that ignores case wins.
    for (const auto& entry : FEntries)
        if (entry->Name.compare(name, Qt::CaseInsensitive) == 0)
            return entry.get();
    return nullptr;
}
