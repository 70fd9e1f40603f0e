/*
 * Tests the file helpers for listing, filtering by extension, copying, sizing and checking names
 * from settings. The copy tests make the copy fail in two ways, through a file that cannot be read
 * and through a size limit, and then check that the old target is unchanged and no extra file is
 * left in the folder.
 */
#include "FileUtils.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}
} // namespace

TEST(FileUtils, ListsFilesByNameOrPathAndRecursesOnRequest) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub/deeper");
    Put(dir.filePath("a.css"), "");
    Put(dir.filePath(".hidden"), "");
    Put(dir.filePath("sub/b.txt"), "");
    Put(dir.filePath("sub/deeper/c.css"), "");
    const QString folder = dir.path(); // no trailing separator

    // The stale entry shows that each call replaces the list rather than adding to it.
    QStringList list{"stale entry"};
    // The last argument picks the form of each entry: 0 gives bare names, 1 gives the folder
    // joined with "/" and the name, and 2 gives an empty list. Hidden files are listed too.
    GetFileList(folder, false, &list, 0);
    EXPECT_EQ(Sorted(list), (QStringList{".hidden", "a.css"}));
    GetFileList(folder, false, &list, 1);
    EXPECT_EQ(Sorted(list), (QStringList{folder + "/.hidden", folder + "/a.css"}));
    GetFileList(folder, true, &list, 1);
    EXPECT_EQ(Sorted(list), (QStringList{folder + "/.hidden", folder + "/a.css", folder + "/sub/b.txt",
                                         folder + "/sub/deeper/c.css"}));
    GetFileList(folder, true, &list, 2);
    EXPECT_TRUE(list.isEmpty());
    GetFileList(folder + "/missing", false, &list, 0);
    EXPECT_TRUE(list.isEmpty());
    GetFileList(folder, false, nullptr, 0); // no list: nothing happens
}

TEST(FileUtils, FiltersByExtensionWithoutRegardToCase) {
    // Only the extension of the last path part counts, without regard to case. A bare "css",
    // "cssx" and "dir.css/file" are dropped, while "a.tar.css" is kept.
    QStringList list{"report.CSS", "css", "style.cssx", "x/y.css", "dir.css/file", "a.tar.css", "b.Html"};
    FilterByExtension(&list, "css");
    EXPECT_EQ(list, (QStringList{"report.CSS", "x/y.css", "a.tar.css"}));

    QStringList many{"a.gif", "b.GIF", "c.jpg", "d.png", "e"};
    FilterByExtensions(&many, {"gif", "JPG"});
    EXPECT_EQ(many, (QStringList{"a.gif", "b.GIF", "c.jpg"}));
    // An empty set of extensions matches nothing, so the whole list is emptied.
    FilterByExtensions(&many, {});
    EXPECT_TRUE(many.isEmpty());
    FilterByExtension(nullptr, "css");
}

TEST(FileUtils, CopyRespectsTheOverwriteFlag) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.gif"), target = dir.filePath("target.gif");
    Put(source, "new");
    Put(target, "old");
    struct Case {
        QString from;
        bool overwrite;
        bool result;
        QByteArray targetAfter;
    };
    // The cases run in order on one target, so each row starts from the content the row before it
    // left.
    const Case cases[] = {
        {dir.filePath("missing.gif"), true, false, "old"},
        {source, false, false, "old"},
        {source, true, true, "new"},
        {target, true, true, "new"}, // onto itself: the file stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyFileTo(c.from, target, c.overwrite), c.result) << c.from.toStdString();
        EXPECT_EQ(Get(target), c.targetAfter);
    }
    EXPECT_TRUE(CopyFileTo(source, dir.filePath("fresh.gif"), false));
    EXPECT_EQ(Get(dir.filePath("fresh.gif")), "new");
    EXPECT_EQ(Get(source), "new");
}

TEST(FileUtils, FailedCopyKeepsTheOldTarget) {
    QTemporaryDir dir;
    const QString target = dir.filePath("report.html");
    Put(target, "old report");
    // A regular file whose reading fails at once (even for root): the copy cannot complete.
    ASSERT_TRUE(QFileInfo("/proc/self/mem").isFile());
    EXPECT_FALSE(CopyFileTo("/proc/self/mem", target, true));
    EXPECT_EQ(Get(target), "old report");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.html"}); // no temporary left
}

TEST(FileUtils, SizeIsZeroForMissingOrUnreadableFiles) {
    QTemporaryDir dir;
    Put(dir.filePath("five.bin"), "12345");
    EXPECT_EQ(GetFileSizeOf(dir.filePath("five.bin")), 5);
    EXPECT_EQ(GetFileSizeOf(dir.filePath("none.bin")), 0);
    EXPECT_EQ(GetFileSizeOf(""), 0);
}

TEST(FileUtils, CopyCutShortByAFullDiskKeepsTheOldTarget) {
    QTemporaryDir dir;
    const QString source = dir.filePath("logo.gif"), target = dir.filePath("target.gif");
    Put(source, QByteArray(5000, 'x'));
    Put(target, "old");
    bool copied = true;
    {
        // The 5000-byte source is well over the 100 given to the limit, so the write cannot
        // complete while the limit is alive.
        TFileSizeLimit disk(100);
        copied = CopyFileTo(source, target, true);
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(Get(target), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"logo.gif", "target.gif"}));
}

TEST(FileUtils, NamesFromSettingsMustStayInsideTheirFolder) {
    struct Case {
        const char* Name;
        bool Inside;
    };
    // A backslash counts as a separator. A ".." is allowed only while it stays below the folder:
    // "a/../logo.gif" is inside, but "a/.." resolves to the folder itself and is refused, like "."
    // and blank names. Absolute paths are refused in either slash style.
    const Case cases[] = {
        {"logo.gif", true},
        {"Sub/logo.gif", true},
        {"Sub\\logo.gif", true},
        {"a/../logo.gif", true},
        {"../x.txt", false},
        {"..\\..\\x.txt", false},
        {"../../../../x.txt", false},
        {"a/../../x.txt", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"", false},
        {"  ", false},
        {".", false},
        {"..", false},
        {"a/..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNameInsideFolder(c.Name), c.Inside) << c.Name;
}
