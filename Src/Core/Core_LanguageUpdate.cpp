#include "Core_LanguageUpdate.h"

#include "Core_LanguageDocument.h"
#include "Core_StartupProgress.h"
#include "FileUtils.h"
#include "Platform_Clock.h"
#include "Platform_ProgramFolder.h"

#include <algorithm>
#include <numeric>

namespace {
int ToInt(const QString& text, int defaultValue) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}
} // namespace

TCore_LanguageUpdate::TCore_LanguageUpdate(TCore_StartupProgress* splash)
    : FSplash(splash), FLanguageFolder(TProgramFolder::File("Languages/")),
      FUpdateFolder(TProgramFolder::File("Update/Language/")) {
    Scan();
}

QString TCore_LanguageUpdate::LanguageName(const QString& fileName) {
    const qsizetype bar = fileName.indexOf('_');
    const qsizetype start = bar < 0 ? 0 : bar + 1;
    const qsizetype dot = fileName.indexOf('.', start);
    return fileName.mid(start, dot < 0 ? -1 : dot - start);
}

void TCore_LanguageUpdate::Scan() {
    GetFileList(FLanguageFolder, false, &FLanguageFiles, 0);
    // Only the language files: anything else in the folder is no business of the update.
    FilterByExtension(&FLanguageFiles, "lng");
    FLanguageFiles.sort();

    QStringList names;
    GetFileList(FUpdateFolder, false, &names, 0);
    names.sort();
    QList<int> numbers;
    FUnreadableUpdates.clear();
    for (qsizetype i = 0; i < names.size();) {
        TCore_LanguageDocument update;
        if (!update.Load(FUpdateFolder + names[i])) {
            // Its number is unknown, so no level can be known to lie past it.
            FUnreadableUpdates << FUpdateFolder + names[i];
            names.removeAt(i);
            continue;
        }
        numbers << ToInt(update.Value("Metadata", "Update", "1"), 1);
        ++i;
    }
    // Equal numbers keep their listed order.
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
    FUpdateFiles.clear();
    FUpdateNumbers.clear();
    for (int i : order) {
        FUpdateFiles << names[i];
        FUpdateNumbers << numbers[i];
    }
    FNewest = FUpdateNumbers.isEmpty() ? -1 : FUpdateNumbers.last();
}

bool TCore_LanguageUpdate::Run() {
    FErrors.clear();
    FUnreadable = FUnreadableUpdates;
    FNotes.clear();
    if (FNewest < 0)
        return false;
    // An update is read when a language file first needs it: one that every file has taken
    // already is not read again, and says nothing about itself.
    enum class TState { kUnread, kLoaded, kFailed };
    std::vector<TCore_LanguageDocument> updates(FUpdateFiles.size());
    std::vector<TState> states(FUpdateFiles.size(), TState::kUnread);
    std::vector<std::vector<int>> items(FUpdateFiles.size());
    const auto load = [&](int u) {
        if (states[u] == TState::kUnread) {
            if (updates[u].Load(FUpdateFolder + FUpdateFiles[u])) {
                states[u] = TState::kLoaded;
                items[u] = ItemNumbers(updates[u], &FNotes);
            } else {
                states[u] = TState::kFailed;
                FUnreadable << FUpdateFolder + FUpdateFiles[u];
            }
        }
        return states[u] == TState::kLoaded;
    };
    bool changed = false;
    for (const QString& name : FLanguageFiles) {
        TCore_LanguageDocument language;
        if (!language.Load(FLanguageFolder + name)) {
            FErrors << QString("%1 cannot be read").arg(FLanguageFolder + name);
            continue;
        }
        const int start = ToInt(language.Value("Metadata", "Version", "0"), 0);
        int level = start;
        if (level >= FNewest)
            continue;
        for (int u = 0; u < FUpdateFiles.size(); ++u) {
            if (FUpdateNumbers[u] <= level)
                continue;
            if (!load(u))
                break; // the level stays before the update that could not run
            if (FSplash)
                FSplash->SetActionText(
                    QString("Processing Language Update >> %1").arg(FUpdateNumbers[u], 3, 10, QChar('0')));
            ApplyUpdate(language, updates[u], items[u], LanguageName(name));
            level = FUpdateNumbers[u];
        }
        if (level == start)
            continue;
        // With an update of unknown number the level stays: the texts applied are applied again,
        // in order, once every update can be read.
        if (!FUnreadableUpdates.isEmpty())
            level = start;
        language.SetValue("Metadata", "Version", QString::number(level), true);
        language.SetValue("Metadata", "Date", TClock::Current().Now().toString("dd.MM.yyyy"), true);
        if (!language.Save()) {
            FErrors << QString("%1 cannot be written").arg(FLanguageFolder + name);
            continue;
        }
        if (FSplash)
            FSplash->Pause(25);
        changed = true;
    }
    return changed;
}

std::vector<int> TCore_LanguageUpdate::ItemNumbers(const TCore_LanguageDocument& update, QStringList* notes) {
    // The items are the "TextItem-n" sections the file holds; "Count" only bounds them. The loop
    // follows the sections, so a Count of two billion costs no more than the items that exist.
    static const QLatin1String prefix("TextItem-");
    std::vector<int> numbers;
    for (const QString& name : update.SectionNames()) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = name.mid(prefix.size()).toInt(&ok);
        // Only the spelling the item is looked up by: "TextItem-7", not "TextItem-07" or "TextItem-+7".
        if (ok && n >= 1 && name.mid(prefix.size()) == QString::number(n))
            numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    const QString countText = update.Value("Metadata", "Count", "0").trimmed();
    bool ok = countText.isEmpty(); // an empty count is a missing one: no items
    const qlonglong count = ok ? 0 : countText.toLongLong(&ok);
    const qlonglong held = numbers.empty() ? 0 : numbers.back();
    if (!ok || count < 0 || count > held) {
        // A count the file does not back up is skipped: the items it holds still apply.
        if (notes)
            *notes << QString("%1: Count \"%2\" does not match the %3 text items it holds; the items it holds are "
                              "applied")
                          .arg(update.FileName(), countText.left(40))
                          .arg(numbers.size());
        return numbers;
    }
    numbers.erase(std::upper_bound(numbers.begin(), numbers.end(), count), numbers.end());
    return numbers;
}

void TCore_LanguageUpdate::ApplyUpdate(TCore_LanguageDocument& language, const TCore_LanguageDocument& update,
                                       const std::vector<int>& items, const QString& languageName) {
    for (int i : items)
        ApplyItem(language, update, QString("TextItem-%1").arg(i), languageName);
}

void TCore_LanguageUpdate::ApplyItem(TCore_LanguageDocument& language, const TCore_LanguageDocument& update,
                                     const QString& item, const QString& languageName) {
    const QString section = update.Value(item, "Section").trimmed();
    const QString key = update.Value(item, "Key", "0x0").trimmed();
    const QString component = update.Value(item, "Component").trimmed();
    QString text = languageName.isEmpty() ? QString() : update.Value(item, languageName);
    if (text.isEmpty())
        text = update.Value(item, "English");
    const std::optional<int> id = TCore_LanguageDocument::EntryId(key + "|");
    if (!id || section.isEmpty())
        return; // an item without a usable id or section names no line
    const auto lines = language.FindEntries(*id);
    if (lines.empty()) {
        language.SetValue(section, key + "|" + component + "@", text);
        return;
    }
    // The first line of the id takes the text in its place; lines that repeat the id go.
    language.SetEntryValue(lines.front(), text);
    language.RemoveEntries({lines.begin() + 1, lines.end()});
}
