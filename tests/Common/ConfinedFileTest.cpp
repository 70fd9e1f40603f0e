#include "ConfinedFile.h"

#include "Platform_ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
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

namespace {
// Makes the folder the program folder while it lives.
class TProgramFolderScope {
public:
    explicit TProgramFolderScope(const QString& folder) : FPrevious(TProgramFolder::Path()) {
        TProgramFolder::SetPath(folder);
    }
    ~TProgramFolderScope() { TProgramFolder::SetPath(FPrevious); }

private:
    QString FPrevious;
};
} // namespace

// Folders of the program that are themselves links: one that leads to another folder of the
// program is followed, one that leads out of the program folder never is, whichever way a file
// is read through it and however the program folder itself is named.
TEST(ConfinedFile, FolderThatIsALinkOutOfTheProgramFolderIsNeverFollowed) {
    QTemporaryDir root;
    const QString program = root.path() + "/program/";
    const QString outside = root.path() + "/outside/";
    for (const QString& folder : {program + "Template/Layout", program + "Shared", outside + "Layout/Images"})
        ASSERT_TRUE(QDir().mkpath(folder));
    Put(outside + "logo.gif", "outside");
    Put(outside + "Layout/Images/logo.gif", "outside");
    Put(program + "Shared/logo.gif", "shared");
    ASSERT_TRUE(QFile::link(outside, program + "Template/Layout/Images"));
    ASSERT_TRUE(QFile::link("../outside", program + "Help"));
    ASSERT_TRUE(QFile::link(outside, program + "Reports")); // a link higher up the folder's path
    ASSERT_TRUE(QFile::link("Shared", program + "Pictures"));
    ASSERT_TRUE(QFile::link(program, root.path() + "/program-link"));
    struct Case {
        const char* folder;
        const char* bytes; // nullptr: refused
    };
    const Case cases[] = {
        {"Template/Layout/Images/", nullptr},
        {"Help/", nullptr},
        {"Reports/Layout/Images/", nullptr},
        {"Pictures/", "shared"},
        {"Shared/", "shared"},
    };
    for (const QString& programPath : {program, root.path() + "/program-link/"}) {
        SCOPED_TRACE(programPath.toStdString());
        TProgramFolderScope scope(programPath);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.folder);
            const QString folder = TProgramFolder::File(c.folder);
            const std::optional<QByteArray> bytes = ReadFileInsideFolder(folder, "logo.gif");
            EXPECT_EQ(bytes.has_value(), c.bytes != nullptr);
            if (c.bytes && bytes) {
                EXPECT_EQ(*bytes, QByteArray(c.bytes));
            }
            EXPECT_EQ(FileSizeInsideFolder(folder, "logo.gif"), c.bytes ? qint64(qstrlen(c.bytes)) : 0);
            QFile file;
            EXPECT_EQ(OpenFileInItsFolder(folder + "logo.gif", file), c.bytes != nullptr);
            EXPECT_EQ(ReadUrlInsideFolder(folder, QUrl("logo.gif")).has_value(), c.bytes != nullptr);
            EXPECT_EQ(ReadUrlInsideFolder(TProgramFolder::Path(), QUrl::fromLocalFile(folder + "logo.gif")).has_value(),
                      c.bytes != nullptr);
        }
    }
}
