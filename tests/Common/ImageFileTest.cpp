/*
 * Tests that TImageFile loads a logo from the Reports/Template folder of a temporary program
 * folder and fits it into a 240 x 60 box, keeping the aspect ratio. Gif builds a minimal GIF with
 * a chosen logical screen size, and Put writes it where the image looks. Each case rewrites the
 * file before a fresh TImageFile loads it. A failed load returns false, falls back to the 240 x 60
 * box and still records the name it was given.
 */
#include "ImageFile.h"

#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// A valid GIF whose logical screen is width x height, holding one 1 x 1 frame.
QByteArray Gif(int width, int height) {
    QByteArray gif("GIF89a");
    // The GIF stores width and height as 16-bit little-endian values: low byte first, then high
    // byte. For example, 400 is written as 0x90 then 0x01.
    gif += char(width & 0xFF);
    gif += char(width >> 8);
    gif += char(height & 0xFF);
    gif += char(height >> 8);
    const char rest[] = "\x80\x00\x00"                          // global colour table of 2, background 0
                        "\xff\xff\xff\x00\x00\x00"              // white, black
                        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00" // image descriptor: 1 x 1 at 0, 0
                        "\x02\x02\x44\x01\x00"                  // LZW data
                        ";";
    // The tail holds zero bytes, so it is appended with an explicit length. The minus one drops
    // the literal's terminating NUL.
    gif.append(rest, sizeof rest - 1);
    return gif;
}

class ImageFileTest : public testing::Test {
protected:
    void Put(const QString& name, const QByteArray& bytes) {
        // Opening a file for writing does not create missing folders, so the folder is made first.
        QDir().mkpath(FFolder.File("Reports/Template"));
        QFile f(FFolder.File("Reports/Template/" + name));
        // ASSERT_TRUE in a void helper leaves only Put, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TTempProgramFolder FFolder{false};
};
} // namespace

TEST_F(ImageFileTest, FitsTheLogoIntoTheBoxKeepingItsAspect) {
    struct Case {
        int width, height;
        int fittedWidth, fittedHeight;
    };
    // The scale is the smaller of 240/width and 60/height, and fractions are cut off. For 129 x 49
    // the scale is 60/49, about 1.224, so the width is 129 * 1.224 = 157.9, which becomes 157.
    // Small logos are enlarged, and extreme shapes can give a side of 0.
    const Case cases[] = {
        {400, 100, 240, 60}, {600, 100, 240, 40}, {100, 200, 30, 60}, {240, 60, 240, 60},
        {129, 49, 157, 60},  {1000, 3, 240, 0},   {7, 65535, 0, 60},
    };
    for (const Case& c : cases) {
        Put("logo.gif", Gif(c.width, c.height));
        TImageFile image;
        EXPECT_TRUE(image.Load("logo.gif")) << c.width << "x" << c.height;
        EXPECT_EQ(image.Width(), c.fittedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(image.Height(), c.fittedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(image.FileName(), "logo.gif");
    }
}

TEST_F(ImageFileTest, MissingOrCorruptLogoKeepsTheBoxAndReportsFalse) {
    QByteArray truncated = Gif(600, 100);
    // Keeps the 6-byte signature and the 7-byte logical screen descriptor, so the file ends before
    // its colour table.
    truncated.truncate(13);
    struct Case {
        const char* name;
        QByteArray bytes; // empty: the file is not written
    };
    const Case cases[] = {
        {"missing.gif", {}},
        {"text.gif", "this is no picture at all"},
        {"short.gif", "GIF8"},
        {"truncated.gif", truncated},
        {"png.gif", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const Case& c : cases) {
        // An empty entry is never written, so missing.gif does not exist.
        if (!c.bytes.isEmpty())
            Put(c.name, c.bytes);
        TImageFile image;
        // A 600 x 100 logo fits as 240 x 40. The later failure must bring back 240 x 60, not keep
        // these sizes.
        Put("good.gif", Gif(600, 100));
        ASSERT_TRUE(image.Load("good.gif"));
        EXPECT_FALSE(image.Load(c.name)) << c.name;
        EXPECT_EQ(image.Width(), 240) << c.name;
        EXPECT_EQ(image.Height(), 60) << c.name;
        // The name is stored even when the load fails.
        EXPECT_EQ(image.FileName(), c.name);
    }
}

TEST_F(ImageFileTest, ResetRestoresTheDefaults) {
    Put("logo.gif", Gif(100, 200));
    TImageFile image;
    EXPECT_EQ(image.LogoFolder(), FFolder.Path() + "Reports/Template/");
    ASSERT_TRUE(image.Load("logo.gif"));
    image.Reset();
    EXPECT_EQ(image.Width(), 240);
    EXPECT_EQ(image.Height(), 60);
    EXPECT_TRUE(image.FileName().isEmpty());
}
