#include "Core_HelpManager.h"

#include "Core_Logfile.h"
#include "FileUtils.h"
#include "Platform_IniFile.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <climits>

namespace {

// The tree walk works on topic positions; children of a number in file order.
struct TWalk {
    const std::vector<std::unique_ptr<TKVX_Help>>& Items;
    QHash<int, std::vector<int>> ChildrenOf;
    std::vector<bool> OnPath; // by topic position: the topics from the root down to the current node
    std::vector<bool> Shown;
    int Nodes = 0;

    explicit TWalk(const std::vector<std::unique_ptr<TKVX_Help>>& items)
        : Items(items), OnPath(items.size(), false), Shown(items.size(), false) {
        for (int i = 0; i < int(items.size()); ++i)
            ChildrenOf[items[size_t(i)]->ParentItem].push_back(i);
    }

    TCore_HelpManager::TNode Make(int index) {
        ++Nodes;
        Shown[size_t(index)] = true;
        TCore_HelpManager::TNode node;
        node.Topic = Items[size_t(index)].get();
        return node;
    }

    // Adds the children of the topic at index below node, depth first, never a topic of the path.
    // The path is explicit so that a long chain of topics cannot exhaust the stack.
    void AddChildTopics(TCore_HelpManager::TNode& root, int index) {
        struct TFrame {
            TCore_HelpManager::TNode* Node;
            int Topic;
            size_t Next;
        };
        std::vector<TFrame> stack{{&root, index, 0}};
        OnPath[size_t(index)] = true;
        while (!stack.empty()) {
            TFrame& top = stack.back();
            const auto found = ChildrenOf.constFind(Items[size_t(top.Topic)]->ItemIndex);
            if (found == ChildrenOf.constEnd() || top.Next >= found->size() ||
                Nodes >= TCore_HelpManager::kMaxTreeNodes) {
                OnPath[size_t(top.Topic)] = false;
                stack.pop_back();
                continue;
            }
            const int child = (*found)[top.Next++];
            if (OnPath[size_t(child)])
                continue;
            // Only the deepest node grows, so the nodes the stack points to stay where they are.
            top.Node->Children.push_back(Make(child));
            stack.push_back({&top.Node->Children.back(), child, 0});
            OnPath[size_t(child)] = true;
        }
    }
};

} // namespace

void TCore_HelpManager::Load(const QString& fileName, TCore_Logfile* log) {
    if (!QFileInfo::exists(fileName))
        return;
    const TIniFile ini(fileName);
    for (const QString& section : ini.ReadSections()) {
        auto topic = std::make_unique<TKVX_Help>();
        topic->HelpIndex = ini.ReadInteger(section, QStringLiteral("HelpIndex"), 0);
        topic->FileName = ini.ReadString(section, QStringLiteral("FileName"), QString());
        // The page must lie inside the help pages' language folder; the topic stays, without it.
        if (!topic->FileName.isEmpty() && !IsNameInsideFolder(topic->FileName)) {
            if (log)
                log->Error(QStringLiteral("Help topic [%1]: FileName=%2 leaves the help folder and is refused")
                               .arg(section, topic->FileName));
            topic->FileName.clear();
        }
        topic->ItemIndex = ini.ReadInteger(section, QStringLiteral("ItemIndex"), 0);
        topic->ParentItem = ini.ReadInteger(section, QStringLiteral("ParentItem"), 0);
        const qint64 caption = qint64(ini.ReadInteger(section, QStringLiteral("Description"), 0)) + kCaptionBase;
        if (caption > INT_MAX && log)
            log->Error(QStringLiteral("Help topic [%1]: Description out of range").arg(section));
        topic->Caption = int(std::min<qint64>(caption, INT_MAX));
        FItems.push_back(std::move(topic));
    }
}

const TKVX_Help* TCore_HelpManager::Item(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

bool TCore_HelpManager::HasChildren(int number) const {
    return std::any_of(FItems.begin(), FItems.end(), [number](const auto& t) { return t->ParentItem == number; });
}

std::vector<const TKVX_Help*> TCore_HelpManager::Children(int number) const {
    std::vector<const TKVX_Help*> list;
    for (const auto& topic : FItems)
        if (topic->ParentItem == number)
            list.push_back(topic.get());
    return list;
}

const TKVX_Help* TCore_HelpManager::FindByHelpIndex(int helpIndex) const {
    if (helpIndex == 0)
        return nullptr;
    for (const auto& topic : FItems)
        if (topic->HelpIndex == helpIndex)
            return topic.get();
    return nullptr;
}

std::vector<TCore_HelpManager::TNode> TCore_HelpManager::TopicTree() const {
    TWalk walk(FItems);
    std::vector<TNode> tree;
    const auto top = walk.ChildrenOf.constFind(0);
    if (top != walk.ChildrenOf.constEnd())
        for (int index : *top) {
            tree.push_back(walk.Make(index));
            walk.AddChildTopics(tree.back(), index);
        }
    for (int index = 0; index < Count(); ++index)
        if (!walk.Shown[size_t(index)]) {
            tree.push_back(walk.Make(index));
            walk.AddChildTopics(tree.back(), index);
        }
    return tree;
}
