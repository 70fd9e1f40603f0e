/*
 * Orders names with a case-insensitive, numeric-mode collator for the locale of the program's
 * language. When the collator finds two names equal, a case-sensitive code-point comparison
 * decides, so names that differ only in case still get a fixed order.
 */
#include "Core_NameOrder.h"

#include "Core.h"
#include "Core_Language.h"

TCore_NameOrder::TCore_NameOrder(const QLocale& locale) : FCollator(locale) {
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digit runs compare by value, so "Lap 2" sorts before "Lap 10".
    FCollator.setNumericMode(true);
}

TCore_NameOrder TCore_NameOrder::Current() {
    // Without a core or a loaded language, id -1 selects the English default.
    return TCore_NameOrder(LocaleOfLanguage(Core && Core->Language() ? Core->Language()->GetLanguageId() : -1));
}

QLocale TCore_NameOrder::LocaleOfLanguage(int languageId) {
    switch (languageId) {
    case 1:
        return QLocale(QLocale::German, QLocale::Germany);
    case 3:
        return QLocale(QLocale::Italian, QLocale::Italy);
    case 4:
        return QLocale(QLocale::French, QLocale::France);
    default:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    }
}

int TCore_NameOrder::Compare(const QString& a, const QString& b) const {
    if (const int order = FCollator.compare(a, b); order != 0)
        return order;
    // Equal but for case: upper case first, as the code points order them.
    return QString::compare(a, b, Qt::CaseSensitive);
}
