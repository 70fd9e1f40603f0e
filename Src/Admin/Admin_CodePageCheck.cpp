/*
 * Collects the characters that TCodePage::Unencodable reports for a list of texts and turns them
 * into a refusal message for a named file. Unencodable merges the results of all texts without
 * repeats and keeps a surrogate pair as one character. Refusal separates those characters with
 * blanks and fills them, with the file name, into the language text or into an English fallback.
 */
#include "Admin_CodePageCheck.h"

#include "Core.h"
#include "Core_Language.h"
#include "Core_LanguageManager.h"
#include "Core_TextIds.h"
#include "Platform_CodePage.h"
#include "Platform_Format.h"

QString TAdmin_CodePageCheck::Unencodable(const QStringList& texts) {
    QString missing;
    for (const QString& text : texts) {
        const QString found = TCodePage::Unencodable(text);
        for (qsizetype i = 0; i < found.size(); ++i) {
            QString character(found.at(i));
            // A high surrogate and the unit after it make one character above the 16-bit range, so
            // they are kept together and the check below treats them as one character.
            if (found.at(i).isHighSurrogate() && i + 1 < found.size())
                character += found.at(++i);
            // A character reported for two texts is listed only once, where it first appeared.
            if (!missing.contains(character))
                missing += character;
        }
    }
    return missing;
}

QString TAdmin_CodePageCheck::Refusal(const QString& fileName, const QStringList& texts) {
    const QString missing = Unencodable(texts);
    if (missing.isEmpty())
        return QString();
    // One character after the other with a blank between, so that each can be told apart.
    QString shown;
    for (qsizetype i = 0; i < missing.size(); ++i) {
        if (!shown.isEmpty())
            shown += QLatin1Char(' ');
        shown += missing.at(i);
        // The pair is copied whole, so no blank is put between its two halves.
        if (missing.at(i).isHighSurrogate() && i + 1 < missing.size())
            shown += missing.at(++i);
    }
    const int id = TextId::kTextNotInCodePage;
    QString format = Core && Core->Language() ? Core->Language()->GetText(id) : QString();
    // A language file of an older level lacks the text: the characters are still named.
    if (format.isEmpty() || format == TCore_LanguageManager::MissingText(id))
        format = QStringLiteral("The file %s cannot hold these characters: %s. Replace them with others; nothing was "
                                "saved.");
    // The first %s takes the file name and the second takes the list, such as "x y".
    return SafeFormat(format, {fileName, shown});
}
