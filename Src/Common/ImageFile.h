#pragma once
// The report logo: a GIF file in the logo folder and its display size, the picture fitted into
// 240 x 60 pixels keeping its aspect ratio. Threads: one instance belongs to one thread.

#include <QString>

class TImageFile {
public:
    static constexpr int kBoxWidth = 240;
    static constexpr int kBoxHeight = 60;

    TImageFile();

    // 240 x 60 and no file name.
    void Reset();
    // Takes the name (relative to the logo folder) and fits the GIF's size into 240 x 60. A file
    // that is missing or not a readable GIF keeps 240 x 60 and gives false.
    bool Load(const QString& fileName);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    QString FileName() const { return FFileName; }
    QString LogoFolder() const { return FLogoFolder; }

private:
    int FWidth = kBoxWidth;
    int FHeight = kBoxHeight;
    QString FFileName;
    QString FLogoFolder;
};
