// Names sort as the program's language sorts them.
#include "Core_NameOrder.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

TEST(Core_NameOrderTest, NamesSortByTheLanguageWithUpperCaseFirstAmongEqualNames) {
    struct Case {
        int Language;
        QStringList Names;
        QStringList Sorted;
    };
    // Each language number selects a locale. Accented letters sort beside their base letter, and
    // names that differ only in case put upper case first. For language 3, digits compare as
    // numbers, so 9 comes before 10.
    const Case cases[] = {
        {1, {"Weiß", "Öztürk", "Zorn", "Adams"}, {"Adams", "Öztürk", "Weiß", "Zorn"}},
        {2, {"Zorn", "berger", "Berger", "Éric", "Eva"}, {"Berger", "berger", "Éric", "Eva", "Zorn"}},
        {4, {"Émile", "Zoé", "Eric", "Elodie"}, {"Elodie", "Émile", "Eric", "Zoé"}},
        {3, {"Rossi 10", "Rossi 9", "rossi 9"}, {"Rossi 9", "rossi 9", "Rossi 10"}},
    };
    for (const Case& c : cases) {
        const TCore_NameOrder order(TCore_NameOrder::LocaleOfLanguage(c.Language));
        QStringList names = c.Names;
        // stable_sort keeps input order among ties, and here lower case comes first in the input.
        // The upper-case-first result must therefore come from Less itself.
        std::stable_sort(names.begin(), names.end(),
                         [&](const QString& a, const QString& b) { return order.Less(a, b); });
        EXPECT_EQ(names, c.Sorted) << c.Language;
    }
}
