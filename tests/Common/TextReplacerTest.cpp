/*
 * Tests TTextReplacer. Execute copies the Template lines into Output, replacing each key with its
 * value, one pair after another in the order they were added, case-sensitively. SaveToFile writes
 * each Output line followed by CR LF in the given charset. It returns false when the file cannot
 * be written, and a write cut short leaves the earlier file unchanged.
 */
#include "TextReplacer.h"

#include "FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TextReplacer, ReplacesPairsInTheOrderTheyWereAdded) {
    struct Case {
        std::vector<std::pair<QString, QString>> pairs;
        QString expected;
    };
    const Case cases[] = {
        // A value holding a later key is replaced again; in the other order the key stays.
        {{{"[$A]", "x[$B]x"}, {"[$B]", "b"}}, "<xbx|b|xbx>"},
        {{{"[$B]", "b"}, {"[$A]", "x[$B]x"}}, "<x[$B]x|b|x[$B]x>"},
        {{{"[$a]", "lower"}}, "<[$A]|[$B]|[$A]>"}, // case-sensitive
        {{{"[$A]", ""}, {"[$B]", QString()}}, "<||>"},
        {{}, "<[$A]|[$B]|[$A]>"},
    };
    // Each case uses a fresh replacer, so pairs from one case do not carry into the next.
    for (const Case& c : cases) {
        TTextReplacer replacer;
        replacer.Template = {"<[$A]|[$B]|[$A]>"};
        for (const auto& [key, value] : c.pairs)
            replacer.AddPair(key, value);
        replacer.Execute();
        EXPECT_EQ(replacer.Output, QStringList{c.expected}) << c.expected.toStdString();
    }
}

TEST(TextReplacer, ExecuteStartsOutputAfreshAndClearDropsEverything) {
    TTextReplacer replacer;
    replacer.Template = {"one [$N]", "", "two [$N][$N]"};
    replacer.AddPair("[$N]", "n");
    replacer.Execute();
    // A second Execute gives one copy of the result, not two.
    replacer.Execute();
    EXPECT_EQ(replacer.Output, (QStringList{"one n", "", "two nn"}));
    replacer.Clear();
    EXPECT_TRUE(replacer.Template.isEmpty());
    EXPECT_TRUE(replacer.Output.isEmpty());
    EXPECT_EQ(replacer.PairCount(), 0);
}

TEST(TextReplacer, SavesLinesWithCrLfInTheCharsetAndReportsFailure) {
    QTemporaryDir dir;
    TTextReplacer replacer;
    replacer.Output = {QString::fromUtf8("a\xc3\xa4\xe2\x82\xac"), "b"};
    struct Case {
        QString charset;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"", "a\xe4\x80\r\nb\r\n"},
        {"windows-1252", "a\xe4\x80\r\nb\r\n"},
        {"ISO-8859-1", "a\xe4?\r\nb\r\n"},
        {"UTF-8", "a\xc3\xa4\xe2\x82\xac\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(replacer.SaveToFile(dir.filePath("out.html"), c.charset));
        QFile f(dir.filePath("out.html"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << c.charset.toStdString();
    }
    // A missing parent folder is not created, and the save fails.
    EXPECT_FALSE(replacer.SaveToFile(dir.filePath("missing/folder/out.html")));
    // A path that names a folder cannot be written as a file.
    EXPECT_FALSE(replacer.SaveToFile(dir.path()));
}

TEST(TextReplacer, APageCutShortByAFullDiskIsReportedAndTheOldOneKept) {
    QTemporaryDir dir;
    const QString file = dir.filePath("out.html");
    TTextReplacer replacer;
    replacer.Output = {"old"};
    ASSERT_TRUE(replacer.SaveToFile(file));
    replacer.Output = {QString(4000, 'x')};
    bool saved = true;
    {
        // While this object is in scope, writes are capped at 1000 bytes. The 4000-character line
        // cannot fit.
        TFileSizeLimit disk(1000);
        saved = replacer.SaveToFile(file);
    }
    EXPECT_FALSE(saved);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first save's content with its CR LF is still there.
    EXPECT_EQ(f.readAll(), "old\r\n");
}
