#include "ConfinedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// A folder with a file, a subfolder, links that stay inside and links that lead out of it; only
// files whose resolved path lies inside the folder are opened.
TEST(ConfinedFile, FilesFromSettingsAreReadOnlyWhenTheirResolvedPathStaysInside) {
    QTemporaryDir root;
    const QString folder = root.path() + "/Images/";
    ASSERT_TRUE(QDir().mkpath(folder + "sub"));
    Put(folder + "logo.gif", "inside");
    Put(folder + "sub/deep.gif", "deeper");
    Put(root.path() + "/secret.txt", "outside");
    ASSERT_TRUE(QFile::link(folder + "logo.gif", folder + "alias.gif"));
    ASSERT_TRUE(QFile::link("sub/deep.gif", folder + "relative.gif"));
    ASSERT_TRUE(QFile::link(root.path() + "/secret.txt", folder + "out.gif"));
    ASSERT_TRUE(QFile::link("../secret.txt", folder + "up.gif"));
    ASSERT_TRUE(QFile::link(root.path(), folder + "parent"));
    ASSERT_TRUE(QFile::link("out.gif", folder + "chain.gif")); // inside, to a link that leads out
    ASSERT_TRUE(QFile::link(folder + "nothing.gif", folder + "dangling.gif"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.path() + "/pipe").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(root.path() + "/pipe", folder + "pipe.gif"));
    struct Case {
        const char* name;
        const char* bytes; // nullptr: refused
    };
    const Case cases[] = {
        {"logo.gif", "inside"},
        {"sub/deep.gif", "deeper"},
        {"alias.gif", "inside"},
        {"relative.gif", "deeper"},
        {"out.gif", nullptr},
        {"up.gif", nullptr},
        {"parent/secret.txt", nullptr},
        {"chain.gif", nullptr},
        {"dangling.gif", nullptr},
        {"pipe.gif", nullptr},
        {"sub", nullptr},
        {"../secret.txt", nullptr},
        {"missing.gif", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> bytes = ReadFileInsideFolder(folder, c.name);
        EXPECT_EQ(bytes.has_value(), c.bytes != nullptr);
        if (c.bytes && bytes) {
            EXPECT_EQ(*bytes, QByteArray(c.bytes));
        }
        EXPECT_EQ(FileSizeInsideFolder(folder, c.name), c.bytes ? qint64(qstrlen(c.bytes)) : 0);
    }
    EXPECT_EQ(ReadFileInsideFolder(folder, "logo.gif", 3), QByteArray("ins"));
    // The folder named through a link of its own is the same folder.
    ASSERT_TRUE(QFile::link(folder, root.path() + "/images-link"));
    EXPECT_EQ(ReadFileInsideFolder(root.path() + "/images-link/", "alias.gif"), QByteArray("inside"));
}

// The file read is the one checked: a link that is swapped to point out after it was opened
// changes nothing in what is read.
TEST(ConfinedFile, FileOpenedInsideStaysTheFileReadAfterItsLinkIsSwapped) {
    QTemporaryDir root;
    const QString folder = root.path() + "/Images/";
    ASSERT_TRUE(QDir().mkpath(folder));
    Put(folder + "logo.gif", "inside");
    Put(root.path() + "/secret.txt", "outside");
    ASSERT_TRUE(QFile::link(folder + "logo.gif", folder + "swap.gif"));
    QFile file;
    ASSERT_TRUE(OpenFileInsideFolder(folder, "swap.gif", file));
    ASSERT_TRUE(QFile::remove(folder + "swap.gif"));
    ASSERT_TRUE(QFile::link(root.path() + "/secret.txt", folder + "swap.gif"));
    EXPECT_EQ(file.readAll(), QByteArray("inside"));
    EXPECT_FALSE(OpenFileInsideFolder(folder, "swap.gif", file));
    EXPECT_FALSE(file.isOpen());
}
