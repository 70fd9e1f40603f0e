// The help index: topics in file order, the topic tree for any parent numbers, context lookup.
#include "Core_HelpManager.h"

#include "TestFiles.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One topic per entry "file:item:parent" (HelpIndex = position + 1, Description = 1).
QByteArray Index(const QStringList& topics) {
    QByteArray text;
    int n = 0;
    for (const QString& t : topics) {
        const QStringList f = t.split(':');
        ++n;
        // arg(n) fills both %1, then FileName, ItemIndex and ParentItem take %2 to %4; "b:2:1" as
        // the second entry gives [T2], HelpIndex=2, FileName=b, ItemIndex=2, ParentItem=1.
        text +=
            QStringLiteral("[T%1]\r\nHelpIndex=%1\r\nFileName=%2\r\nItemIndex=%3\r\nParentItem=%4\r\nDescription=1\r\n")
                .arg(n)
                .arg(f[0], f[1], f[2])
                .toLatin1();
    }
    return text;
}

// "a(b(c),d)": each node by its page name, children in brackets.
QString Shape(const std::vector<TCore_HelpManager::TNode>& nodes) {
    // Recursive: each child list is shaped the same way and joined with commas.
    QStringList parts;
    for (const TCore_HelpManager::TNode& node : nodes)
        parts << (node.Children.empty() ? node.Topic->FileName
                                        : node.Topic->FileName + "(" + Shape(node.Children) + ")");
    return parts.join(',');
}

struct THelpFile {
    explicit THelpFile(const QByteArray& text) {
        // The index goes to Config/Help/help.ini under a fresh temporary folder and is loaded from
        // there.
        WriteFile(Path(), text);
        manager.Load(Path());
    }
    QString Path() const { return dir.filePath("Config/Help/help.ini"); }
    QTemporaryDir dir;
    TCore_HelpManager manager;
};

} // namespace

TEST(Core_HelpManagerTest, LoadsEveryTopicInFileOrderWithTheCaptionIdAndDefaults) {
    THelpFile fx("[Zeta]\r\nHelpIndex=7\r\nFileName=sub/page.htm\r\nItemIndex=3\r\nParentItem=2\r\nDescription=5\r\n"
                 "[Alpha]\r\nUnknown=1\r\n");
    // A section without known keys still counts as a topic, with zero defaults.
    ASSERT_EQ(fx.manager.Count(), 2);
    const TKVX_Help* first = fx.manager.Item(0);
    EXPECT_EQ(first->HelpIndex, 7);
    EXPECT_EQ(first->FileName, "sub/page.htm");
    EXPECT_EQ(first->ItemIndex, 3);
    EXPECT_EQ(first->ParentItem, 2);
    // Caption is Description plus 0x4FFF: 5 + 20479 = 20484; without Description it is 0x4FFF.
    EXPECT_EQ(first->Caption, 20484);
    const TKVX_Help* second = fx.manager.Item(1);
    EXPECT_EQ(second->HelpIndex, 0);
    EXPECT_EQ(second->FileName, "");
    EXPECT_EQ(second->ItemIndex, 0);
    EXPECT_EQ(second->ParentItem, 0);
    EXPECT_EQ(second->Caption, 0x4FFF);
    // Indexes past either end give nullptr.
    EXPECT_EQ(fx.manager.Item(2), nullptr);
    EXPECT_EQ(fx.manager.Item(-1), nullptr);
}

TEST(Core_HelpManagerTest, PageNameThatLeavesTheHelpFolderIsRefused) {
    // A page name climbing out with ../ loses its page; names in a subfolder are kept.
    THelpFile fx(Index({"../../../Config/config.ini:1:0", "start.htm:2:0", "Sub/page.htm:3:0"}));
    ASSERT_EQ(fx.manager.Count(), 3);
    EXPECT_EQ(fx.manager.Item(0)->FileName, ""); // the topic stays, without its page
    EXPECT_EQ(fx.manager.Item(1)->FileName, "start.htm");
    EXPECT_EQ(fx.manager.Item(2)->FileName, "Sub/page.htm");
}

TEST(Core_HelpManagerTest, MissingFileGivesNoTopicsAndAHugeDescriptionIsClamped) {
    TCore_HelpManager none;
    none.Load("/nonexistent/help.ini");
    EXPECT_EQ(none.Count(), 0);
    EXPECT_TRUE(none.TopicTree().empty());

    THelpFile fx("[A]\r\nDescription=2147483647\r\n[B]\r\nDescription=-2147483648\r\n");
    ASSERT_EQ(fx.manager.Count(), 2);
    // Adding 0x4FFF to INT_MAX would overflow, so the caption stops at INT_MAX; INT_MIN plus
    // 0x4FFF fits and is added as usual.
    EXPECT_EQ(fx.manager.Item(0)->Caption, 2147483647);
    EXPECT_EQ(fx.manager.Item(1)->Caption, -2147483648 + 0x4FFF);
}

TEST(Core_HelpManagerTest, TreeOfEveryShapeEndsAndShowsEveryTopic) {
    struct Case {
        const char* Name;
        QStringList Topics;
        const char* Tree;
    };
    const Case cases[] = {
        {"flat, file order", {"a:1:0", "b:2:0", "c:3:0"}, "a,b,c"},
        {"nested", {"a:1:0", "b:2:1", "c:3:2", "d:4:1"}, "a(b(c),d)"},
        {"child listed before its parent", {"c:3:2", "a:1:0", "b:2:1"}, "a(b(c))"},
        {"listed under every topic of the parent number", {"a:3:0", "b:3:0", "c:4:3"}, "a(c),b(c)"},
        {"top-level topic numbered 0 holds the others once", {"a:0:0", "b:5:0"}, "a(b),b"},
        {"own parent", {"a:1:0", "b:2:2"}, "a,b"},
        {"two-topic cycle hanging below the top", {"a:1:0", "b:2:1", "c:1:2"}, "a(b(c))"},
        {"cycle through the top level ends", {"x:0:7", "y:7:0"}, "y(x)"},
        {"cycle apart from the top shows once", {"a:1:0", "b:2:3", "c:3:2"}, "a,b(c)"},
        {"missing parent still shows", {"a:1:0", "orphan:2:99", "kid:3:2"}, "a,orphan(kid)"},
        {"long chain", {"a:1:0", "b:2:1", "c:3:2", "d:4:3", "e:5:4"}, "a(b(c(d(e))))"},
    };
    for (const Case& c : cases) {
        THelpFile fx(Index(c.Topics));
        EXPECT_EQ(Shape(fx.manager.TopicTree()), c.Tree) << c.Name;
    }
}

TEST(Core_HelpManagerTest, TopicsSharingNumbersCannotMultiplyTheTreeBeyondItsCap) {
    // Two topics on each of 30 levels: listed under every parent, 2^30 nodes without a cap.
    QStringList topics;
    for (int level = 1; level <= 30; ++level)
        topics << QStringLiteral("p%1a:%1:%2").arg(level).arg(level - 1)
               << QStringLiteral("p%1b:%1:%2").arg(level).arg(level - 1);
    THelpFile fx(Index(topics));
    const std::vector<TCore_HelpManager::TNode> tree = fx.manager.TopicTree();
    int nodes = 0;
    QSet<const TKVX_Help*> seen;
    // Counts every node at every depth and collects the distinct topics.
    std::function<void(const std::vector<TCore_HelpManager::TNode>&)> count =
        [&](const std::vector<TCore_HelpManager::TNode>& list) {
            for (const auto& node : list) {
                ++nodes;
                seen.insert(node.Topic);
                count(node.Children);
            }
        };
    count(tree);
    // Allowed: the cap plus one node per topic.
    EXPECT_LE(nodes, TCore_HelpManager::kMaxTreeNodes + fx.manager.Count());
    EXPECT_EQ(seen.size(), fx.manager.Count()); // every topic still shows
}

TEST(Core_HelpManagerTest, ChildrenHasChildrenAndContextLookup) {
    THelpFile fx(Index({"a:1:0", "b:2:1", "c:3:1", "d:4:2"}));
    // HasChildren and Children take an item number; Children lists in file order.
    EXPECT_TRUE(fx.manager.HasChildren(1));
    EXPECT_FALSE(fx.manager.HasChildren(3));
    const std::vector<const TKVX_Help*> children = fx.manager.Children(1);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->FileName, "b");
    EXPECT_EQ(children[1]->FileName, "c");
    EXPECT_EQ(fx.manager.FindByHelpIndex(3)->FileName, "c");
    // No topic has context number 0 or 99 here, so both lookups give nullptr.
    EXPECT_EQ(fx.manager.FindByHelpIndex(0), nullptr);
    EXPECT_EQ(fx.manager.FindByHelpIndex(99), nullptr);
}

TEST(Core_HelpManagerTest, PagePathByLanguageNumber) {
    TKVX_Help topic;
    topic.FileName = "index.htm";
    // Language 1 uses the German folder; 2, 3, 4 and 7 all use English.
    EXPECT_EQ(topic.GetFileName(1), "German/index.htm");
    for (int language : {2, 3, 4, 7})
        EXPECT_EQ(topic.GetFileName(language), "English/index.htm") << language;
}

TEST(Core_HelpManagerTest, ShippedIndexShowsEveryTopicWithAPageInBothLanguages) {
    TCore_HelpManager manager;
    // The index shipped in the distribution folder must load with more than ten topics.
    manager.Load(QStringLiteral(QUENDRA_DIST_DIR) + "/Config/Help/help.ini");
    ASSERT_GT(manager.Count(), 10);
    for (int i = 0; i < manager.Count(); ++i) {
        const TKVX_Help* topic = manager.Item(i);
        for (int language : {1, 2})
            EXPECT_TRUE(QFile::exists(QStringLiteral(QUENDRA_DIST_DIR) + "/Help/" + topic->GetFileName(language)))
                << topic->GetFileName(language).toStdString();
        // Each topic's context number must find that very topic, so no two topics share one.
        EXPECT_EQ(manager.FindByHelpIndex(topic->HelpIndex), topic) << "context numbers are unique";
    }
    // Seven topics sit directly under item number 0.
    EXPECT_EQ(manager.Children(0).size(), 7u);
}
