/*
 * Compares, validates and checks the ownership of transponder numbers. Normalized and Matches
 * share one rule: an all-hex text loses its leading zeros (keeping the last digit) and compares in
 * upper case, while any other text is only trimmed. Because of this, Holder normalizes the wanted
 * number once and tests each slot with Matches. Refusal first checks Valid, then HolderRefusal
 * asks Holder for another person's entry and formats the message, which falls back to English
 * through Wording.
 */
#include "KVX_TransponderNumber.h"

#include "Core_LanguageManager.h"
#include "Core_TextIds.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "Platform_Format.h"

namespace {
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsHexDigit(QChar c) {
    return IsDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool All(QStringView text, bool (*is)(QChar)) {
    // An empty text fails every check, so a blank number is neither decimal nor hexadecimal.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!is(c))
            return false;
    return true;
}
} // namespace

QString TKVX_TransponderNumber::Normalized(const QString& text) {
    const QString trimmed = text.trimmed();
    // A text with any non-hex character, or an empty one, is returned trimmed, with its case and
    // zeros as typed.
    if (!All(trimmed, IsHexDigit))
        return trimmed;
    qsizetype zeros = 0;
    // The loop stops one short of the end so an all-zero text keeps one "0": "000" becomes "0".
    while (zeros < trimmed.size() - 1 && trimmed[zeros] == QLatin1Char('0'))
        ++zeros;
    // A tag compares without case; the decoder sends its letters in upper case.
    return trimmed.mid(zeros).toUpper();
}

bool TKVX_TransponderNumber::Same(const QString& a, const QString& b) {
    const QString left = Normalized(a);
    // An empty left side never matches, so two empty texts are not the same transponder.
    return !left.isEmpty() && left == Normalized(b);
}

bool TKVX_TransponderNumber::Matches(const QString& text, const QString& normalized) {
    QStringView number = QStringView(text).trimmed();
    if (!All(number, IsHexDigit))
        return number == normalized;
    qsizetype zeros = 0;
    while (zeros < number.size() - 1 && number[zeros] == QLatin1Char('0'))
        ++zeros;
    number = number.sliced(zeros);
    // With the zeros gone, a different length cannot match, and the equal sizes keep the loop's
    // index in range for both texts.
    if (number.size() != normalized.size())
        return false;
    for (qsizetype i = 0; i < number.size(); ++i)
        if (number[i].toUpper() != normalized[i])
            return false;
    return true;
}

bool TKVX_TransponderNumber::Valid(const QString& text) {
    const QString number = Normalized(text);
    // The decimal test comes first: "1234567890" (10 digits) passes, although as a tag it would be
    // too long; "A1B2C3D4E" (9 hex digits) fails.
    if (All(number, IsDigit))
        return number.size() <= kMaxDigits;
    return All(number, IsHexDigit) && number.size() <= kMaxTagDigits;
}

const TKVX_UserAdds* TKVX_TransponderNumber::Holder(const QString& number,
                                                    std::initializer_list<const TKVX_UserAddsList*> entries,
                                                    quint32 userKey, const TKVX_UserAdds* self) {
    const QString wanted = Normalized(number);
    // Comparing against "0" after normalizing also covers "000".
    if (wanted.isEmpty() || wanted == QStringLiteral("0"))
        return nullptr;
    for (const TKVX_UserAddsList* list : entries) {
        if (!list)
            continue;
        for (const TKVX_UserAdds* entry : *list) {
            // Skipped are null entries, self, entries without a person, and entries of the same
            // person when userKey is non-zero.
            if (!entry || entry == self || !entry->User() || (userKey != 0 && entry->UserKey == userKey))
                continue;
            // The four slots are checked, then the temporary one; the first matching entry in list
            // order is returned.
            for (const QString* slot : {&entry->Transponder1, &entry->Transponder2, &entry->Transponder3,
                                        &entry->Transponder4, &entry->TempTransponder})
                if (Matches(*slot, wanted))
                    return entry;
        }
    }
    return nullptr;
}

namespace {
// The language's text of the id, or its English wording where the language lacks it.
QString Wording(const TKVX_TransponderNumber::TTextLookup& text, int id, const QString& english) {
    // The English default is used without a lookup, or when the language gives an empty text or
    // the manager's missing-text value.
    const QString language = text ? text(id) : QString();
    return language.isEmpty() || language == TCore_LanguageManager::MissingText(id) ? english : language;
}
} // namespace

QString TKVX_TransponderNumber::Refusal(const QString& typed, std::initializer_list<const TKVX_UserAddsList*> entries,
                                        quint32 userKey, const TKVX_UserAdds* self, const TTextLookup& text) {
    QString number = Normalized(typed);
    // An empty typed text becomes "0", which Valid accepts and Holder treats as no transponder, so
    // an empty field is never refused.
    if (number.isEmpty())
        number = QStringLiteral("0");
    // A number that is too long or not hex is refused here, before any lookup of the entries.
    if (!Valid(number))
        return SafeFormat(Wording(text, TextId::kTransponderTooLong,
                                  QStringLiteral("Transponder %s is not a number a decoder sends: a transponder number "
                                                 "has at most 10 digits, a Kyosho IC-Tag tag at most 8 hexadecimal "
                                                 "digits (0 to 9, A to F); nothing was saved.")),
                          {number});
    return HolderRefusal(number, entries, userKey, self, text);
}

QString TKVX_TransponderNumber::HolderRefusal(const QString& number,
                                              std::initializer_list<const TKVX_UserAddsList*> entries, quint32 userKey,
                                              const TKVX_UserAdds* self, const TTextLookup& text) {
    const TKVX_UserAdds* holder = Holder(number, entries, userKey, self);
    if (!holder)
        return QString();
    // A driver who joined by his car is no person: he is named as the race grid names him.
    if (holder->AutoCreated)
        return SafeFormat(Wording(text, TextId::kTransponderTakenByDriver,
                                  QStringLiteral("Transponder %s already belongs to driver %s of this heat. A "
                                                 "transponder can belong to one driver only; nothing was saved.")),
                          {Normalized(number), holder->User()->FullName().trimmed()});
    return SafeFormat(Wording(text, TextId::kTransponderTaken,
                              QStringLiteral("Transponder %s already belongs to %s. A transponder can belong to one "
                                             "person only; nothing was saved.")),
                      {Normalized(number), holder->User()->FullName().trimmed()});
}

QString TKVX_TransponderNumber::NotStored(const QString& number, const QString& driver, const TTextLookup& text) {
    // The number is normalized and the driver's name trimmed before formatting.
    return SafeFormat(Wording(text, TextId::kTransponderNotStored,
                              QStringLiteral("Transponder %s could not be stored for %s in Persons; nothing was "
                                             "changed.")),
                      {Normalized(number), driver.trimmed()});
}
