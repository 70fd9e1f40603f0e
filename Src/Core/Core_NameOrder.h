#pragma once
// The order of persons' names in lists: the collation of the program's language, so that
// "Öztürk" stands beside "Oz…" and not after "Weiß". Names that differ only in case keep the
// upper-case one first.
// Threads: any; an instance is used by one thread at a time.

#include <QCollator>
#include <QLocale>
#include <QString>

class TCore_NameOrder {
public:
    explicit TCore_NameOrder(const QLocale& locale);

    // The order for the program's current language (English before any language is loaded).
    static TCore_NameOrder Current();
    // The locale of a language number of the language list.
    static QLocale LocaleOfLanguage(int languageId);

    // Negative, 0 or positive as a sorts before, with or after b.
    int Compare(const QString& a, const QString& b) const;
    bool Less(const QString& a, const QString& b) const { return Compare(a, b) < 0; }

private:
    QCollator FCollator;
};
