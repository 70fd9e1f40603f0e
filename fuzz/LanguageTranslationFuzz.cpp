// The translation editor's language files: any bytes parse without harm; a parsed file saves
// and reads back to the same metadata, sections and entries; the program's loader reads the
// saved file with the editor's texts; and an edited text stays on its one line and reads back
// as it was typed, while an unchanged one keeps its file form.

#include "Core_LanguageManager.h"
#include "Core_LanguageTranslation.h"
#include "FuzzSupport.h"

#include <QHash>

namespace {

QStringList Describe(const TCore_LanguageTranslation& file, int& items) {
    QStringList lines{file.VersionLine(), file.DateLine()};
    items = 0;
    for (int s = 0; s < file.SectionCount(); ++s) {
        const TCore_LanguageSection* section = file.Section(s);
        lines << QStringLiteral("section ") + section->Name();
        for (int i = 0; i < section->Count(); ++i, ++items) {
            const TCore_LanguageItem* item = section->Item(i);
            // An entry without an id keeps its whole name; one with an id its id and key.
            const QString name =
                item->Id < 0 ? item->Name : QString::number(item->Id) + QLatin1Char(' ') + item->KeyName;
            lines << name + QStringLiteral(" = ") + item->Text;
        }
    }
    return lines;
}

void CheckEdits(const QString& text, size_t seed) {
    const QString shown = UnescapeLanguageText(text, u"\n");
    FUZZ_CHECK(EditLanguageText(text, shown) == text);
    // Insert a backslash, a line break and a letter somewhere and drop a character elsewhere.
    QString typed = shown;
    const qsizetype at = typed.isEmpty() ? 0 : qsizetype(seed % size_t(typed.size() + 1));
    typed.insert(at, QStringLiteral("\\\r\nx"));
    if (typed.size() > 4)
        typed.remove(qsizetype((seed / 7) % size_t(typed.size())), 1);
    const QString edited = EditLanguageText(text, typed);
    FUZZ_CHECK(!edited.contains(QLatin1Char('\r')) && !edited.contains(QLatin1Char('\n')));
    QString wanted = typed;
    wanted.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FUZZ_CHECK(UnescapeLanguageText(edited, u"\n") == wanted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::WriteInput(QStringLiteral("Languages/Language_Edit.lng"), data, size);
    TCore_LanguageTranslation file;
    FUZZ_CHECK(file.Load(path, true));
    int items = 0;
    const QStringList before = Describe(file, items);

    const QString saved = FuzzSupport::ProgramFolder() + QStringLiteral("Languages/Language_Saved.lng");
    FUZZ_CHECK(file.Save(saved));
    TCore_LanguageTranslation again;
    FUZZ_CHECK(again.Load(saved, true));
    int itemsAgain = 0;
    FUZZ_CHECK_SAME(before, Describe(again, itemsAgain));
    FUZZ_CHECK(again.EntryCount() == itemsAgain);

    // The program reads every entry with an id, and the last text of each id.
    QHash<int, QString> last;
    int withId = 0;
    for (int s = 0; s < file.SectionCount(); ++s)
        for (int i = 0; i < file.Section(s)->Count(); ++i)
            if (const TCore_LanguageItem* item = file.Section(s)->Item(i); item->Id >= 0) {
                last.insert(item->Id, UnescapeLanguageText(item->Text));
                ++withId;
            }
    TCore_LanguageManager table;
    FUZZ_CHECK(table.LoadFromFile(saved) == (withId > 0));
    FUZZ_CHECK(table.Count() == withId);
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        FUZZ_CHECK(table.GetText(it.key()) == it.value());

    int checked = 0;
    for (int s = 0; s < file.SectionCount() && checked < 64; ++s)
        for (int i = 0; i < file.Section(s)->Count() && checked < 64; ++i, ++checked)
            CheckEdits(file.Section(s)->Item(i)->Text, size + size_t(checked) * 31);
    return 0;
}
