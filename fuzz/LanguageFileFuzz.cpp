// Language files: any bytes load without harm, and a load counts as done exactly when it gave
// texts; every id answers with the text of its last entry, and ids out of range answer with their
// hex form. The escape resolver takes any text. One table serves every input, as when the
// language is switched: each load must leave nothing of the one before.

#include "Core_LanguageManager.h"
#include "FuzzSupport.h"

#include <QHash>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::WriteInput(QStringLiteral("Languages/Language_Fuzz.lng"), data, size);
    static TCore_LanguageManager table;
    const bool loaded = table.LoadFromFile(path);
    FUZZ_CHECK(loaded == (table.Count() > 0));
    QHash<int, QString> last;
    for (int i = 0; i < table.Count(); ++i) {
        const TLanguageTextEntry& entry = table.Entry(i);
        FUZZ_CHECK(entry.Id >= 0 && entry.Id < TCore_LanguageManager::kSlotCount);
        last.insert(entry.Id, entry.Text);
    }
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        FUZZ_CHECK(table.HasText(it.key()));
        FUZZ_CHECK(table.GetText(it.key()) == it.value());
    }
    FUZZ_CHECK(!table.HasText(-1) && !table.HasText(TCore_LanguageManager::kSlotCount));
    // Ids of the previous input that this one lacks answer with their hex form.
    static QList<int> previous;
    for (int id : previous)
        FUZZ_CHECK(last.contains(id) ||
                   (!table.HasText(id) && table.GetText(id) == TCore_LanguageManager::MissingText(id)));
    previous = last.keys();

    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    UnescapeLanguageText(text);
    TCore_LanguageManager::ParseTextId(text);
    return 0;
}
