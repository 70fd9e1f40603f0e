#pragma once
// The named pictures listed in "Images/images.ini", loaded once at start-up. A picture that is
// missing, unreadable, or matches neither its configured width nor its configured height is
// replaced by a red-and-black checkerboard of the configured size, and loading goes on.
// Threads: window thread.

#include <QColor>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

// Draws the placeholder into the image's current size: 24 bits per pixel, red where
// (x / 4 + y / 4) is even and black where it is odd.
void MakePlaceholderBitmap(QImage& bitmap);

class TImageEntry {
public:
    // The picture is the file name below the folder; one that, links resolved, lies outside the
    // folder is not read (the placeholder stands in).
    TImageEntry(const QString& name, int expectedWidth, int expectedHeight, bool maskPresent, QColor maskColor,
                const QString& folder, const QString& fileName);

    void MakePlaceholder();

    QString Name;
    QImage Bitmap;
    QImage Picture;
    int ExpectedWidth = 0;
    int ExpectedHeight = 0;
    bool Transparent = false;
    QColor TransparentColor;
    bool IsPlaceholder = false;
};

class TCore_ImageLibrary {
public:
    TCore_ImageLibrary();
    ~TCore_ImageLibrary();
    TCore_ImageLibrary(const TCore_ImageLibrary&) = delete;
    TCore_ImageLibrary& operator=(const TCore_ImageLibrary&) = delete;

    static QString IniFileName();
    void LoadImages();

    int Count() const { return int(FEntries.size()); }
    const TImageEntry* Items(int index) const;
    const TImageEntry* Find(const QString& name) const;
    const QImage& Spare() const { return FSpare; }

private:
    std::vector<std::unique_ptr<TImageEntry>> FEntries;
    QImage FSpare;
};
