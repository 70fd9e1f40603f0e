#pragma once
// The current program language: chooses and loads its language file, answers GetText and
// notifies its observers (the form setup) when the language changes.
// Threads: loaded, selected and reloaded on the window thread. GetText, Format and
// GetLanguageId may be called from any thread: a load builds a new table and publishes it
// with one atomic store, so a reader never takes a lock and never sees a table being built.
// Readers count themselves in while they use a table, each thread on a counter of its own cache
// line, and copy the text out, so readers on several threads write to no memory they share. A
// load frees the tables older than the previous one once no reader is counted in, so at most the
// current and the previous table stay.

#include "Core_LanguageManager.h"
#include "Observer.h"
#include "Platform_Format.h"

#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TApp_Language;
class TApp_LanguageList;

class TCore_Language : public TObservable {
public:
    TCore_Language();
    ~TCore_Language() override;
    TCore_Language(const TCore_Language&) = delete;
    TCore_Language& operator=(const TCore_Language&) = delete;

    // The id's text; "0x%X" of the id before any load or when the id has no text.
    QString GetText(int id) const;
    // The id's text used as a format for the arguments, through the safe formatter.
    QString Format(int id, const QList<TFormatArg>& args) const;

    bool LoadBuiltIn(int number);
    // Loads the language of the list entry with that number, English when there is none or
    // its file is missing. Without force, selecting the current number loads nothing.
    bool Select(int number, bool force);
    void Reload();

    int GetLanguageId() const { return FLanguageId.load(std::memory_order_acquire); }
    QString GetLanguageFileName();
    // A copy of the language list's entry for the current number, or null.
    const TApp_Language* Descriptor() const { return FDescriptor.get(); }
    QString LanguagesFolder() const { return FFolder; }
    static QString BuiltInFileName(int number);
    // Tables held (the current one, the previous one, and older ones a reader may still use).
    int TableCount() const { return int(FTables.size()); }

    // The user configuration's language list, asked for at each Select (null while there is none).
    void SetLanguageListSource(std::function<const TApp_LanguageList*()> source);
    // Told after every Select that changed the language (the peer servers take up new texts).
    void SetOnLanguageSelected(std::function<void()> handler);
    // Receivers of the loader's messages and log lines for the loads that follow.
    void SetNotices(TLanguageNotices notices);

private:
    bool LoadFile(const QString& path);
    void FreeOldTables();
    // The current table, read while the reader is counted in.
    template <typename F> auto Read(F&& use) const;
    void TakeDescriptor(int number);

    QString FFolder;
    std::atomic<int> FLanguageId{-1};
    std::unique_ptr<TApp_Language> FDescriptor;
    std::atomic<const TCore_LanguageManager*> FTable{nullptr};
    // Readers counted in, spread over counters of their own cache line by thread.
    static constexpr int kReaderShards = 16;
    struct alignas(64) TReaderShard {
        std::atomic<int> Count{0};
    };
    mutable std::array<TReaderShard, kReaderShards> FReaders;
    std::vector<std::unique_ptr<const TCore_LanguageManager>> FTables; // oldest first, the current last
    std::function<const TApp_LanguageList*()> FListSource;
    std::function<void()> FOnLanguageSelected;
    TLanguageNotices FNotices;
};
