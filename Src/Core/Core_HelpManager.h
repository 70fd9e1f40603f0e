#pragma once
// The help index: the topics of "Config/Help/help.ini" in file order, loaded once at start, and
// the topic tree the help window shows. Threads: window thread.

#include "KVX_Help.h"

#include <QString>
#include <memory>
#include <vector>

class TCore_Logfile;

class TCore_HelpManager {
public:
    // Caption text id = Description + this.
    static constexpr int kCaptionBase = 0x4FFF;
    // The tree stops growing at this many nodes: topics that share numbers can otherwise multiply
    // the tree beyond any use. Topics not yet shown are still added as top-level nodes.
    static constexpr int kMaxTreeNodes = 2000;

    struct TNode {
        const TKVX_Help* Topic = nullptr; // owned by the manager
        std::vector<TNode> Children;
    };

    TCore_HelpManager() = default;
    ~TCore_HelpManager() = default;
    TCore_HelpManager(const TCore_HelpManager&) = delete;
    TCore_HelpManager& operator=(const TCore_HelpManager&) = delete;

    // Appends one topic per section of the file, in file order; a missing file gives no topics.
    // A Description whose caption id would leave the integer range is logged and clamped.
    void Load(const QString& fileName, TCore_Logfile* log = nullptr);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const TKVX_Help* Item(int index) const;

    // Is there a topic whose ParentItem is number?
    bool HasChildren(int number) const;
    // The topics whose ParentItem is number, in file order (the manager keeps owning them).
    std::vector<const TKVX_Help*> Children(int number) const;
    // The first topic with this context number (HelpIndex); nullptr for 0 or none.
    const TKVX_Help* FindByHelpIndex(int helpIndex) const;

    // The topics from the top level (ParentItem 0) down, each listed under every topic whose
    // ItemIndex is its ParentItem. A topic is never added again below itself, so cycles end.
    // Topics the descent never reached (a missing parent, a cycle apart from the top) follow as
    // top-level nodes in file order, each with what hangs below it, so every topic shows.
    std::vector<TNode> TopicTree() const;

private:
    std::vector<std::unique_ptr<TKVX_Help>> FItems;
};
