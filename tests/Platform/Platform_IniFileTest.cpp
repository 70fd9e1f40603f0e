/*
 * Tests TIniFile through a fixture that writes raw bytes into a temporary folder, opens them with
 * TIniFile and reads the saved bytes back. Loading is checked against a table of byte inputs, each
 * with the reads it must answer or leave to the default. The later tests write, erase and save,
 * then compare the exact bytes on disk or open the file again. Section and key lookups ignore
 * case, and UpdateFile puts changes on disk, returning false when it cannot. A test that must see
 * saved bytes opens a fresh TIniFile.
 */
#include "Platform_IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Each test gets its own QTemporaryDir, which is removed with the fixture, so files from one test
// never reach another.
class IniFileTest : public testing::Test {
protected:
    QString Path(const QString& name = "test.ini") const { return FDir.path() + "/" + name; }
    // Put replaces the whole file. An ASSERT_TRUE inside a void helper returns only from Put, so
    // the calling test keeps running after a failed open.
    void Put(const QByteArray& bytes, const QString& name = "test.ini") const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing or unreadable file gives an empty array, so a save that never happened shows up as
    // a failed comparison with non-empty expected bytes.
    QByteArray Get(const QString& name = "test.ini") const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir FDir;
};

// One lookup: section and key are given as UTF-8 and may differ in case from the file.
struct Read {
    const char* section;
    const char* key;
    const char* expected; // nullptr: missing (the default comes back)
};

// One input file and the lookups run against it; the name labels any failure.
struct LoadCase {
    const char* name;
    QByteArray file;
    std::vector<Read> reads;
};

const LoadCase loadCases[] = {
    {"plain", "[A]\r\nk=v\r\nn=1\r\n", {{"A", "k", "v"}, {"a", "K", "v"}, {"A", "n", "1"}, {"A", "x", nullptr}}},
    {"no final line end", "[A]\r\nk=v\r\nlast=end", {{"A", "last", "end"}}},
    {"LF only", "[A]\nk=v\nj=w\n", {{"A", "k", "v"}, {"A", "j", "w"}}},
    {"blanks around", "  [ A ]  \r\n  k  =  v w  \r\n", {{"A", "k", "v w"}}},
    {"empty value", "[A]\r\nk=\r\n", {{"A", "k", ""}}},
    {"value with =", "[A]\r\nk=a=b\r\n", {{"A", "k", "a=b"}}},
    {"broken lines skipped",
     "[A]\r\nno equals sign\r\n=no key\r\n[broken\r\nk=v\r\n;c=comment\r\n",
     {{"A", "k", "v"}, {"A", "", nullptr}, {"A", ";c", nullptr}, {"broken", "k", nullptr}}},
    {"keys before any section", "k=v\r\n[A]\r\nj=w\r\n", {{"", "k", nullptr}, {"A", "j", "w"}}},
    {"duplicate key: first wins", "[A]\r\nk=1\r\nK=2\r\n", {{"A", "k", "1"}}},
    {"duplicate section: both read, first wins",
     "[A]\r\nk=1\r\n[B]\r\nb=2\r\n[a]\r\nk=3\r\nj=4\r\n",
     {{"A", "k", "1"}, {"A", "j", "4"}, {"B", "b", "2"}}},
    {"code page",
     "[S\xe4tze]\r\nk=\x80 5 \xdf\x81\r\n",
     {{"S\xc3\xa4tze", "k", "\xe2\x82\xac 5 \xc3\x9f\xc2\x81"},
      {"S\xc3\x84TZE", "K", "\xe2\x82\xac 5 \xc3\x9f\xc2\x81"}}},
    {"empty file", "", {{"A", "k", nullptr}}},
    {"UTF-8 with byte-order mark", "\xef\xbb\xbf[A]\r\nk=\xc3\xa4\r\n", {{"A", "k", "\xc3\xa4"}}},
    {"a lone CR ends a line as it would after a save", "[A]\r\nk=v\rj=w\r\n", {{"A", "k", "v"}, {"A", "j", "w"}}},
    {"binary junk", QByteArray("\x00\xff[A]\x00\r\n\r\r\n[A]\r\nk=v", 19), {{"A", "k", "v"}}},
};
} // namespace

// Put overwrites the same test.ini for every case, so each TIniFile sees only the bytes of its own
// case.
TEST_F(IniFileTest, LoadsWhatItCanFromAnyInput) {
    for (const LoadCase& c : loadCases) {
        Put(c.file);
        TIniFile ini(Path());
        for (const Read& r : c.reads)
            EXPECT_EQ(ini.ReadString(QString::fromUtf8(r.section), QString::fromUtf8(r.key), "<none>"),
                      r.expected ? QString::fromUtf8(r.expected) : QString("<none>"))
                << c.name << ": [" << r.section << "] " << r.key;
        // Loading alone, even of broken input, must not mark the file as changed, or a save would
        // rewrite it.
        EXPECT_FALSE(ini.IsModified()) << c.name;
    }
}

// Only the changed line is rewritten, as Key=new with the case of the stored key rather than the
// one passed in. Comments, junk, broken lines, high bytes, the duplicate key and the second part
// of the section stay as they were.
TEST_F(IniFileTest, SaveKeepsEverythingItDidNotChangeByteForByte) {
    const QByteArray original = "; head comment\r\n"
                                "junk before\r\n"
                                "[One]\r\n"
                                "  Key = old  \r\n"
                                "broken line\r\n"
                                "Unknown=\x80\x81\x8d\xff\r\n"
                                "key=duplicate\r\n"
                                "\r\n"
                                "[one]\r\n"
                                "Second=2\r\n"
                                "[Two]\r\n"
                                "x=1";
    Put(original);
    {
        TIniFile ini(Path());
        ini.WriteString("ONE", "key", "new");
        ini.WriteString("two", "x", "1"); // same value: no change
        EXPECT_TRUE(ini.IsModified());
        EXPECT_TRUE(ini.UpdateFile());
    }
    // The original has no line end after x=1; the save adds one CRLF there, the only other change.
    QByteArray expected = original;
    expected.replace("  Key = old  ", "Key=new");
    expected += "\r\n";
    EXPECT_EQ(Get(), expected);
}

// A file that starts with the UTF-8 mark is written back as UTF-8 with the mark, and the new key
// follows the last line of section A.
TEST_F(IniFileTest, FileWithUtf8MarkStaysUtf8) {
    Put("\xef\xbb\xbf[A]\r\nk=\xc3\xa4\r\n");
    TIniFile ini(Path());
    ini.WriteString("A", "j", QString::fromUtf8("\xe2\x82\xac"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(), QByteArray("\xef\xbb\xbf[A]\r\nk=\xc3\xa4\r\nj=\xe2\x82\xac\r\n"));
}

// Each of three rounds loads, reads, raises RaceTime by one and saves, so the third round writes
// 1234 + 2 + 1 = 1237, however many marks the file started with.
TEST_F(IniFileTest, AnyNumberOfLeadingUtf8MarksAreMarksAndTheFirstSectionIsRead) {
    for (int marks = 1; marks <= 3; ++marks) {
        SCOPED_TRACE(marks);
        QByteArray bytes;
        for (int i = 0; i < marks; ++i)
            bytes += "\xef\xbb\xbf";
        bytes += "[General]\r\nRaceTime=1234\r\nName=\xc3\xa4\r\n[T]\r\nt=1\r\n";
        Put(bytes);
        for (int round = 0; round < 3; ++round) {
            TIniFile ini(Path());
            EXPECT_EQ(ini.ReadInteger("General", "RaceTime", 0), 1234 + round) << "round " << round;
            EXPECT_EQ(ini.ReadString("General", "Name", ""), QString::fromUtf8("\xc3\xa4")) << "round " << round;
            EXPECT_EQ(ini.ReadSections(), QStringList({"General", "T"})) << "round " << round;
            ini.WriteInteger("General", "RaceTime", 1234 + round + 1);
            ASSERT_TRUE(ini.UpdateFile());
        }
        // One mark keeps the file UTF-8; the section is written once, where it was.
        EXPECT_EQ(Get(), QByteArray("\xef\xbb\xbf[General]\r\nRaceTime=1237\r\nName=\xc3\xa4\r\n[T]\r\nt=1\r\n"));
    }
}

// A new key joins its section before the blank line that ends it, and a new section goes at the
// end after an added blank line. Booleans are stored as 1 and 0, and ReadSections keeps file order
// and the stored case.
TEST_F(IniFileTest, NewKeysAndSectionsGoInPlace) {
    Put("[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n");
    TIniFile ini(Path());
    ini.WriteInteger("a", "a2", 2);
    ini.WriteBool("C", "flag", true);
    ini.WriteBool("C", "off", false);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(), QByteArray("[A]\r\na=1\r\na2=2\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\nflag=1\r\noff=0\r\n"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ini.ReadSection("a"), (QStringList{"a", "a2"}));
}

// Keys added to a section that ends in blank lines go before them; each is found at once, and so
// are the keys around it, before and after a save.
TEST_F(IniFileTest, KeysAddedBeforeBlankLinesAreFoundAtOnce) {
    // Section A ends in two blank lines and has a second, lower-case part [a] after B, so lookups
    // must see keys in both parts while new keys go into the first.
    Put("[A]\r\na=1\r\n\r\n\r\n[B]\r\nb=1\r\n\r\n[a]\r\nlate=9\r\n");
    TIniFile ini(Path());
    for (int i = 0; i < 5; ++i) {
        ini.WriteInteger("A", QString("k%1").arg(i), i);
        ini.WriteInteger("B", QString("k%1").arg(i), 10 + i);
        for (int j = 0; j <= i; ++j) {
            EXPECT_EQ(ini.ReadInteger("a", QString("K%1").arg(j), -1), j) << i << " " << j;
            EXPECT_EQ(ini.ReadInteger("b", QString("K%1").arg(j), -1), 10 + j) << i << " " << j;
        }
        EXPECT_EQ(ini.ReadInteger("A", "a", -1), 1);
        EXPECT_EQ(ini.ReadInteger("A", "late", -1), 9);
    }
    ini.WriteInteger("A", "k2", 22); // an existing key changes where it stands
    EXPECT_EQ(ini.ReadInteger("A", "k2", -1), 22);
    ASSERT_TRUE(ini.UpdateFile());
    // The new keys come before the blank lines in the order written, k2 holds 22 in its first
    // place, and [a] keeps late=9.
    EXPECT_EQ(Get(), QByteArray("[A]\r\na=1\r\nk0=0\r\nk1=1\r\nk2=22\r\nk3=3\r\nk4=4\r\n\r\n\r\n"
                                "[B]\r\nb=1\r\nk0=10\r\nk1=11\r\nk2=12\r\nk3=13\r\nk4=14\r\n\r\n"
                                "[a]\r\nlate=9\r\n"));
}

// The folders on the path are missing; the destructor's save must create them before a fresh
// TIniFile can read the values back.
TEST_F(IniFileTest, ValuesWrittenReadBackThroughAFreshLoad) {
    {
        TIniFile ini(Path("sub/folder/values.ini")); // the folder does not exist yet
        ini.WriteString("Text", "Umlaut", QString::fromUtf8("\xc3\xa4\xe2\x82\xac\xc3\x9f"));
        ini.WriteString("Text", "Outside", QString::fromUtf8("\xe4\xb8\xad"));
        ini.WriteString("Text", "Break", "two\r\nlines");
        ini.WriteInteger("Num", "Neg", -42);
        ini.WriteInt64("Num", "Big", qint64(1) << 40);
        ini.WriteFloat("Num", "F", 2.4);
    } // saved by the destructor
    TIniFile ini(Path("sub/folder/values.ini"));
    EXPECT_EQ(ini.ReadString("text", "umlaut", ""), QString::fromUtf8("\xc3\xa4\xe2\x82\xac\xc3\x9f"));
    // The test expects the value written under Outside to come back as a single "?".
    EXPECT_EQ(ini.ReadString("Text", "Outside", ""), "?");
    // A line break cannot be kept in one line: CR and LF each read back as a space, hence the two
    // spaces.
    EXPECT_EQ(ini.ReadString("Text", "Break", ""), "two  lines");
    EXPECT_EQ(ini.ReadInteger("Num", "Neg", 0), -42);
    EXPECT_EQ(ini.ReadInt64("Num", "Big", 0), qint64(1) << 40);
    // EXPECT_DOUBLE_EQ needs the float written with enough digits to give 2.4 back.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Num", "F", 0), 2.4);
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Text", "Num"}));
    // Only the file itself is left in the folder: the temporary file was renamed over it.
    EXPECT_EQ(QDir(Path("sub/folder")).entryList(QDir::Files | QDir::Hidden), QStringList{"values.ini"});
}

// Each text is read as integer, bool and float with defaults 7, true and 0.5. Integers take $ and
// 0x hex (both 1F give 31), floats take a comma or a dot, and any trailing junk gives the default.
// 99999999999 is out of int range, so it gives 7 as an integer but reads as a float.
TEST_F(IniFileTest, NumbersAndBooleansFallBackToTheDefault) {
    struct Case {
        const char* text;
        int integer;  // default 7
        bool boolean; // default true... read as integer
        double real;  // default 0.5
    };
    const Case cases[] = {
        {"12", 12, true, 12},
        {" -3 ", -3, true, -3},
        {"0", 0, false, 0},
        {"$1F", 31, true, 0.5},
        {"0x1f", 31, true, 0.5},
        {"2,5", 7, true, 2.5},
        {"2.5", 7, true, 2.5},
        {"abc", 7, true, 0.5},
        {"", 7, true, 0.5},
        {"12abc", 7, true, 0.5},
        {"99999999999", 7, true, 99999999999.0},
        {"-2147483648", -2147483647 - 1, true, -2147483648.0},
        {"yes", 7, true, 0.5},
    };
    for (const Case& c : cases) {
        Put(QByteArray("[S]\r\nv=") + c.text + "\r\n");
        TIniFile ini(Path());
        EXPECT_EQ(ini.ReadInteger("S", "v", 7), c.integer) << c.text;
        EXPECT_EQ(ini.ReadBool("S", "v", true), c.boolean) << c.text;
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "v", 0.5), c.real) << c.text;
    }
    // With default false, "abc" reads false, so ReadBool returns the default rather than a fixed
    // value.
    Put("[S]\r\nv=abc\r\n");
    EXPECT_FALSE(TIniFile(Path()).ReadBool("S", "v", false));
}

// DeleteKey removes both k lines of [A]. EraseSection("a") removes [A] and [a] together, so the
// later write to A starts a new section at the end, after a blank line.
TEST_F(IniFileTest, EraseAndDeleteReachEveryDuplicate) {
    Put("[A]\r\nk=1\r\nk=2\r\nj=3\r\n[B]\r\nb=1\r\n[a]\r\nk=4\r\n");
    TIniFile ini(Path());
    ini.DeleteKey("A", "K");
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    EXPECT_TRUE(ini.ValueExists("A", "j"));
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_TRUE(ini.SectionExists("b"));
    ini.WriteString("A", "n", "5");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(), QByteArray("[B]\r\nb=1\r\n\r\n[A]\r\nn=5\r\n"));
}

// [L] and [l] merge in file order, and A=3 is dropped because key a already has 2 from the first
// part.
TEST_F(IniFileTest, SectionValuesMergeDuplicatesInFileOrder) {
    Put("[L]\r\nb=1\r\na=2\r\n[x]\r\n[l]\r\nA=3\r\nc=4\r\n");
    TIniFile ini(Path());
    const QList<QPair<QString, QString>> expected = {{"b", "1"}, {"a", "2"}, {"c", "4"}};
    EXPECT_EQ(ini.ReadSectionValues("L"), expected);
    EXPECT_TRUE(ini.SectionExists("X")); // empty, but present
    EXPECT_TRUE(ini.ReadSection("x").isEmpty());
    EXPECT_TRUE(ini.ReadSection("missing").isEmpty());
}

// A file that only was read writes nothing, yet UpdateFile still returns true. Writing the same
// value or deleting a missing key or section leaves IsModified false and the LF-only file
// untouched.
TEST_F(IniFileTest, NothingIsWrittenUntilSomethingChanges) {
    TIniFile missing(Path("never.ini"));
    missing.ReadString("A", "k", "");
    EXPECT_TRUE(missing.UpdateFile());
    EXPECT_FALSE(QFile::exists(Path("never.ini")));

    Put("[A]\nk=v");
    TIniFile ini(Path());
    ini.WriteString("A", "k", "v");
    ini.DeleteKey("A", "missing");
    ini.EraseSection("missing");
    EXPECT_FALSE(ini.IsModified());
    EXPECT_EQ(Get(), QByteArray("[A]\nk=v"));
}

// A folder at the file's path makes the save fail. The change stays in memory and is written by
// the next UpdateFile once the folder is gone.
TEST_F(IniFileTest, AFailedWriteReportsFalseAndKeepsTheChanges) {
    QDir(FDir.path()).mkdir("taken.ini"); // a folder where the file should be
    TIniFile ini(Path("taken.ini"));
    EXPECT_EQ(ini.ReadString("A", "k", "d"), "d");
    ini.WriteString("A", "k", "v");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(ini.IsModified());
    EXPECT_EQ(ini.ReadString("A", "k", "d"), "v");
    QDir(FDir.path()).rmdir("taken.ini");
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get("taken.ini"), QByteArray("[A]\r\nk=v\r\n"));
}
