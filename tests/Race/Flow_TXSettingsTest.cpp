// The transponder dialog's value rules.
#include "Flow_TXSettings.h"

#include "KVX_UserAdds.h"
#include "RaceFixture.h"

#include <QLineEdit>
#include <gtest/gtest.h>

TEST(Flow_TXSettingsTest, OkStoresTheTrimmedNumberAndAnEmptyFieldAsZero) {
    struct Case {
        const char* Typed;
        const char* Stored;
    };
    const Case cases[] = {{"4711", "4711"}, {"", "0"}, {"  88 ", "88"}};
    for (const Case& c : cases) {
        TRaceFixture fx({"1001"});
        TKVX_UserAdds* entry = fx.Member("1001");
        entry->Key = 0; // no row: the value rule alone
        TFlow_TXSettings dialog(nullptr);
        dialog.Prepare(TRace_EntryRef(fx.Group(), entry));
        EXPECT_EQ(dialog.Form()->edtTransponder1->text(), "1001");
        dialog.Form()->edtTransponder1->setText(c.Typed);
        EXPECT_TRUE(dialog.OkClick()) << c.Typed;
        EXPECT_EQ(entry->Transponder1, c.Stored) << c.Typed;
        EXPECT_TRUE(dialog.Done());
    }
}
