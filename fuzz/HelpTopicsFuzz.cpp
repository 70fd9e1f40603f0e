// Help topics ("Config/Help/help.ini"): any bytes load; the topic tree ends for any parent numbers,
// shows every topic, never puts a topic below itself, hangs each child below a topic of its parent
// number and stays within its cap; loading again gives the same topics.

#include "Core_HelpManager.h"
#include "FuzzSupport.h"

#include <QSet>
#include <QStringList>
#include <vector>

namespace {

QStringList Describe(const TCore_HelpManager& help) {
    QStringList lines;
    for (int i = 0; i < help.Count(); ++i) {
        const TKVX_Help* t = help.Item(i);
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(t->HelpIndex)
                     .arg(t->FileName)
                     .arg(t->ItemIndex)
                     .arg(t->ParentItem)
                     .arg(t->Caption);
    }
    return lines;
}

struct TCheck {
    QSet<const TKVX_Help*> Shown;
    QSet<const TKVX_Help*> OnPath;
    std::vector<const TKVX_Help*> Path;
    int Nodes = 0;

    void Walk(const std::vector<TCore_HelpManager::TNode>& nodes) {
        for (const TCore_HelpManager::TNode& node : nodes) {
            FUZZ_CHECK(node.Topic != nullptr);
            FUZZ_CHECK(!OnPath.contains(node.Topic));
            if (!Path.empty())
                FUZZ_CHECK(node.Topic->ParentItem == Path.back()->ItemIndex);
            ++Nodes;
            Shown.insert(node.Topic);
            Path.push_back(node.Topic);
            OnPath.insert(node.Topic);
            Walk(node.Children);
            OnPath.remove(node.Topic);
            Path.pop_back();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::WriteInput(QStringLiteral("Config/Help/help.ini"), data, size);
    TCore_HelpManager help;
    help.Load(path);

    const std::vector<TCore_HelpManager::TNode> tree = help.TopicTree();
    TCheck check;
    check.Walk(tree);
    FUZZ_CHECK(check.Shown.size() == help.Count());
    FUZZ_CHECK(check.Nodes <= TCore_HelpManager::kMaxTreeNodes + help.Count());
    // A top-level node is a top-level topic, or a topic the descent never reached, listed once.
    QSet<const TKVX_Help*> roots;
    for (const TCore_HelpManager::TNode& node : tree) {
        FUZZ_CHECK(!roots.contains(node.Topic));
        roots.insert(node.Topic);
    }
    for (int i = 0; i < help.Count(); ++i) {
        const TKVX_Help* topic = help.Item(i);
        if (topic->ParentItem == 0)
            FUZZ_CHECK(roots.contains(topic));
        FUZZ_CHECK(help.HasChildren(topic->ItemIndex) == !help.Children(topic->ItemIndex).empty());
        const TKVX_Help* byContext = help.FindByHelpIndex(topic->HelpIndex);
        FUZZ_CHECK(topic->HelpIndex == 0 ? byContext == nullptr
                                         : byContext && byContext->HelpIndex == topic->HelpIndex);
        FUZZ_CHECK(topic->GetFileName(1).endsWith(topic->FileName) && topic->GetFileName(2).endsWith(topic->FileName));
    }

    TCore_HelpManager again;
    again.Load(path);
    FUZZ_CHECK_SAME(Describe(help), Describe(again));
    return 0;
}
