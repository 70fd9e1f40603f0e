/*
 * Holds the current language's text table behind an atomic pointer. Each load builds a fresh
 * table, publishes it and keeps it in FTables, while readers on any thread go through Read,
 * counted in on their thread's counter. Select, LoadBuiltIn and Reload choose the file, set the
 * language id and notify observers; Select also falls back to English and calls the selection
 * handler.
 */
#include "Core_Language.h"

#include "App_Language.h"
#include "App_LanguageList.h"
#include "Platform_ProgramFolder.h"

#include <exception>

namespace {
constexpr int kEnglish = 2;

// The reader counter of the calling thread: threads take the counters in turn.
int ReaderShard(int shards) {
    static std::atomic<unsigned> next{0};
    // Each thread picks its counter once, in turn, so with 16 counters the seventeenth thread
    // shares the first thread's counter.
    thread_local const unsigned mine = next.fetch_add(1, std::memory_order_relaxed);
    return int(mine % unsigned(shards));
}
} // namespace

TCore_Language::TCore_Language() : FFolder(TProgramFolder::File(QStringLiteral("Languages/"))) {
    LoadFile(QString()); // an empty table, so GetText works before any load
}

TCore_Language::~TCore_Language() = default;

template <typename F> auto TCore_Language::Read(F&& use) const {
    // Counted in before the table is taken: a load that sees no reader may free old tables.
    std::atomic<int>& readers = FReaders[size_t(ReaderShard(kReaderShards))].Count;
    readers.fetch_add(1, std::memory_order_seq_cst);
    const TCore_LanguageManager* table = FTable.load(std::memory_order_seq_cst);
    auto result = use(table);
    // The count drops only after the text has been copied out, so the table stays alive for the
    // whole use.
    readers.fetch_sub(1, std::memory_order_release);
    return result;
}

QString TCore_Language::GetText(int id) const {
    return Read([id](const TCore_LanguageManager* table) {
        // A null table answers with the missing-text form of the id.
        return table ? table->CopyText(id) : TCore_LanguageManager::MissingText(id);
    });
}

QString TCore_Language::Format(int id, const QList<TFormatArg>& args) const {
    return SafeFormat(GetText(id), args);
}

QString TCore_Language::BuiltInFileName(int number) {
    switch (number) {
    case 1:
        return QStringLiteral("Language_German.lng");
    case 3:
        return QStringLiteral("Language_Italian.lng");
    case 4:
        return QStringLiteral("Language_French.lng");
    default:
        // Number 2 and every unlisted number, such as 7, give the English file.
        return QStringLiteral("Language_English.lng");
    }
}

bool TCore_Language::LoadFile(const QString& path) {
    auto table = std::make_unique<TCore_LanguageManager>(FNotices);
    // An empty path or a failed load still publishes the new, empty table, so the previous texts
    // are no longer read.
    const bool loaded = !path.isEmpty() && table->LoadFromFile(path);
    FTable.store(table.get(), std::memory_order_seq_cst);
    FTables.push_back(std::move(table));
    FreeOldTables();
    return loaded;
}

void TCore_Language::FreeOldTables() {
    // A reader counted in may hold any table published before; none is counted in now, and a
    // reader that comes later takes the current table, so everything but the last two can go.
    if (FTables.size() <= 2)
        return;
    // One reader still counted in postpones all freeing until a later load finds every counter at
    // 0.
    for (const TReaderShard& shard : FReaders)
        if (shard.Count.load(std::memory_order_seq_cst) != 0)
            return;
    FTables.erase(FTables.begin(), FTables.end() - 2);
}

bool TCore_Language::LoadBuiltIn(int number) {
    // Asking for the current number loads nothing and notifies no one.
    if (number == GetLanguageId())
        return true;
    try {
        LoadFile(FFolder + BuiltInFileName(number));
        FLanguageId.store(number, std::memory_order_release);
        // Unlike Select, this does not call the selection handler.
        Notify();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCore_Language::Select(int number, bool force) {
    // This runs before the early return, so Descriptor follows the list even when nothing reloads.
    TakeDescriptor(number);
    if (!force && number == GetLanguageId())
        return true;
    if (!FDescriptor || !LoadFile(FDescriptor->FullPath()))
        LoadFile(FFolder + BuiltInFileName(kEnglish));
    // The requested number is stored even when English stood in for it.
    FLanguageId.store(number, std::memory_order_release);
    if (FOnLanguageSelected)
        FOnLanguageSelected();
    Notify();
    return true;
}

void TCore_Language::Reload() {
    // With no list entry the built-in file is reloaded, and with no language set yet (id -1)
    // nothing loads, yet observers are still told.
    if (FDescriptor)
        LoadFile(FDescriptor->FullPath());
    else if (GetLanguageId() != -1)
        LoadFile(FFolder + BuiltInFileName(GetLanguageId()));
    Notify();
}

QString TCore_Language::GetLanguageFileName() {
    TakeDescriptor(GetLanguageId());
    return FDescriptor ? FDescriptor->FullPath() : QString();
}

void TCore_Language::TakeDescriptor(int number) {
    const TApp_LanguageList* list = FListSource ? FListSource() : nullptr;
    const TApp_Language* entry = list ? list->FindByFileIndex(number) : nullptr;
    // The entry is copied, so the descriptor stays usable after the list that held it changes.
    if (entry)
        FDescriptor = std::make_unique<TApp_Language>(*entry);
    else
        FDescriptor.reset();
}

void TCore_Language::SetLanguageListSource(std::function<const TApp_LanguageList*()> source) {
    FListSource = std::move(source);
}

void TCore_Language::SetOnLanguageSelected(std::function<void()> handler) {
    FOnLanguageSelected = std::move(handler);
}

void TCore_Language::SetNotices(TLanguageNotices notices) {
    FNotices = std::move(notices);
}
