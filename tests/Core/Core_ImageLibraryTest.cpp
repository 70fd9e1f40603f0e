/*
 * Tests for the image library: the red and black placeholder pattern, the images that ship with
 * the program, and how entries from an images.ini fall back to the placeholder. The fixture gives
 * each test its own program folder and writes PNG files and the ini into its Images subfolder.
 * Each test does this before it constructs a TCore_ImageLibrary, which then reflects those files.
 * Entries are then checked through Count(), Items() and Find(), comparing IsPlaceholder, Bitmap
 * size and pixels, Picture and the transparency fields.
 */
#include "Core_ImageLibrary.h"

#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

struct TImageLibraryFixture : ::testing::Test {
    TTempProgramFolder folder{false};

    // Writes a solid blue RGB888 picture of the given size, so any red pixel later can only come
    // from the placeholder; an ASSERT failing inside this void helper returns from the helper
    // only, and the test then goes on.
    void WriteImage(const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(folder.File("Images/" + name)));
    }
    // Truncate replaces an ini left by an earlier write, and toLatin1 means the content must stay
    // within Latin-1, as the ASCII sections with CRLF line ends used here do.
    void WriteIni(const QString& content) {
        QFile file(folder.File("Images/images.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toLatin1());
    }
};

// Pixel (x, y) lies in square x/4 + y/4, and even squares are red: (4,0) gives 1 and is black,
// while (3,8) gives 0 + 2 and is red; an image with no pixels passes.
bool IsCheckerboard(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor expected = (x / 4 + y / 4) % 2 == 0 ? QColor(255, 0, 0) : QColor(0, 0, 0);
            if (image.pixelColor(x, y) != expected)
                return false;
        }
    return true;
}

} // namespace

TEST(ImagePlaceholder, IsARedAndBlackCheckerboardOfFourPixelSquares) {
    // The source is ARGB32 and 10x9, not a multiple of four, so the test shows that the
    // placeholder switches the format to RGB888, keeps the size and cuts the edge squares short.
    QImage image(10, 9, QImage::Format_ARGB32);
    MakePlaceholderBitmap(image);
    EXPECT_EQ(image.size(), QSize(10, 9));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(4, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 4), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 8), QColor(255, 0, 0));
    EXPECT_TRUE(IsCheckerboard(image));
}

TEST_F(TImageLibraryFixture, ShippedImagesLoadWithoutPlaceholders) {
    TCore_ImageLibrary library;
    ASSERT_GT(library.Count(), 0);
    for (int i = 0; i < library.Count(); ++i) {
        const TImageEntry* entry = library.Items(i);
        EXPECT_FALSE(entry->IsPlaceholder) << entry->Name.toStdString();
        EXPECT_FALSE(entry->Picture.isNull()) << entry->Name.toStdString();
    }
    EXPECT_TRUE(library.Spare().isNull());
}

TEST_F(TImageLibraryFixture, MismatchedMissingAndUnreadableImagesGetThePlaceholderInTheConfiguredSize) {
    WriteImage("wide.png", 32, 16);
    WriteImage("small.png", 16, 16);
    // The file has a PNG name but text inside, so decoding it fails even though it exists.
    QFile garbage(folder.File("Images/garbage.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    // Wide's 32x16 file against a declared 32x32 still loads at its own size, while Small's 16x16
    // file against the same 32x32 gets the placeholder at the declared size; Image5 is never
    // written, so Image6 must not be read.
    WriteIni("[Image1]\r\nName=Wide\r\nFilename=wide.png\r\nWidth=32\r\nHeight=32\r\nMask=FF0000\r\n"
             "[Image2]\r\nName=Small\r\nFilename=small.png\r\nWidth=32\r\nHeight=32\r\n"
             "[Image3]\r\nName=Missing\r\nFilename=none.png\r\nWidth=8\r\nHeight=12\r\n"
             "[Image4]\r\nName=Garbage\r\nFilename=garbage.png\r\nWidth=20\r\nHeight=4\r\n"
             "[Image6]\r\nName=AfterTheGap\r\nFilename=wide.png\r\nWidth=32\r\nHeight=16\r\n");
    TCore_ImageLibrary library;
    struct Case {
        const char* name;
        bool placeholder;
        QSize size;
    };
    const Case cases[] = {
        {"Wide", false, {32, 16}}, {"Small", true, {32, 32}}, {"Missing", true, {8, 12}}, {"Garbage", true, {20, 4}}};
    ASSERT_EQ(library.Count(), 4); // reading stops at the first missing number
    for (const Case& c : cases) {
        const TImageEntry* entry = library.Find(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->IsPlaceholder, c.placeholder) << c.name;
        EXPECT_EQ(entry->Bitmap.size(), c.size) << c.name;
        if (c.placeholder) {
            EXPECT_TRUE(IsCheckerboard(entry->Bitmap)) << c.name;
        }
    }
    const TImageEntry* wide = library.Find("Wide");
    EXPECT_TRUE(wide->Transparent);
    EXPECT_EQ(wide->TransparentColor, QColor(0, 0, 255)); // blue-green-red order
    EXPECT_FALSE(library.Find("Small")->Transparent);
    // Small shows that Picture keeps the decoded file even when Bitmap holds the placeholder.
    EXPECT_FALSE(library.Find("Small")->Picture.isNull());
}

// A Filename that climbs out of Images with ../ gets the placeholder and a null Picture, while the
// next entry still loads.
TEST_F(TImageLibraryFixture, ImageFileOutsideTheImageFolderIsNotRead) {
    QImage outside(16, 16, QImage::Format_RGB888);
    outside.fill(Qt::green);
    ASSERT_TRUE(outside.save(folder.File("outside.png")));
    WriteImage("inside.png", 16, 16);
    WriteIni("[Image1]\r\nName=Outside\r\nFilename=../outside.png\r\nWidth=16\r\nHeight=16\r\n"
             "[Image2]\r\nName=Inside\r\nFilename=inside.png\r\nWidth=16\r\nHeight=16\r\n");
    TCore_ImageLibrary library;
    ASSERT_EQ(library.Count(), 2);
    EXPECT_TRUE(library.Find("Outside")->IsPlaceholder);
    EXPECT_TRUE(library.Find("Outside")->Picture.isNull());
    EXPECT_FALSE(library.Find("Inside")->IsPlaceholder);
}

// A link in the image folder is followed only as far as the folder reaches.
TEST_F(TImageLibraryFixture, ImageLinkOutOfTheImageFolderIsNotRead) {
    QImage outside(16, 16, QImage::Format_RGB888);
    outside.fill(Qt::green);
    ASSERT_TRUE(outside.save(folder.File("outside.png")));
    WriteImage("inside.png", 16, 16);
    // The first link points at an absolute path outside Images; the second is relative, so it
    // resolves against the link's own folder and stays inside.
    ASSERT_TRUE(QFile::link(folder.File("outside.png"), folder.File("Images/out.png")));
    ASSERT_TRUE(QFile::link("inside.png", folder.File("Images/alias.png")));
    WriteIni("[Image1]\r\nName=Out\r\nFilename=out.png\r\nWidth=16\r\nHeight=16\r\n"
             "[Image2]\r\nName=Alias\r\nFilename=alias.png\r\nWidth=16\r\nHeight=16\r\n");
    TCore_ImageLibrary library;
    ASSERT_EQ(library.Count(), 2);
    EXPECT_TRUE(library.Find("Out")->IsPlaceholder);
    EXPECT_TRUE(library.Find("Out")->Picture.isNull());
    ASSERT_FALSE(library.Find("Alias")->IsPlaceholder);
    // Pixel (3,3) is red in the placeholder, so blue here proves the linked file itself was read.
    EXPECT_EQ(library.Find("Alias")->Bitmap.pixelColor(3, 3), QColor(Qt::blue));
}
