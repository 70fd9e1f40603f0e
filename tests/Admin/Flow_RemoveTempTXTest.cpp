// Clearing the temporary transponders of every participant entry.
#include "Flow_RemoveTempTX.h"

#include "AdminFixture.h"
#include "Core_MasterData.h"
#include "Core_TextIds.h"
#include "FlashFiler_DataModule.h"
#include "GUI_BaseForm.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {
// Two persons whose entries all get '777' as temporary transponder directly in the table before
// Load, so memory and table agree at the start. Ask records each question and returns answer: 0
// confirms, 1 cancels.
struct TTempTransponders : TAdminFixture {
    TTempTransponders() {
        StorePerson("Rossi", "Vale", "1001");
        StorePerson("Biaggi", "Max", "1002");
        EXPECT_TRUE(Db().Client().ExecSql("UPDATE user_adds SET temp_transponder = '777';"));
        EXPECT_TRUE(Load());
        command.Ask = [this](const QString& text, quint8, quint16) {
            asked << text;
            return answer;
        };
    }
    // Reads the column in key order so the result compares against a fixed list.
    QStringList StoredTemps() {
        QStringList values;
        Db().Client().SelectSql("SELECT temp_transponder FROM user_adds ORDER BY key", {},
                                [&](const QSqlRecord& row) { values << row.value(0).toString(); });
        return values;
    }

    TFlow_RemoveTempTX command;
    QStringList asked;
    quint8 answer = 0;
};

} // namespace

// With cancel, Execute returns false after exactly the confirmation question, and table and memory
// both keep 777.
TEST(Flow_RemoveTempTXTest, CancelLeavesTableAndEntriesUnchanged) {
    TTempTransponders fx;
    fx.answer = 1;
    EXPECT_FALSE(fx.command.Execute());
    ASSERT_EQ(fx.asked.size(), 1);
    EXPECT_EQ(fx.asked[0], TGUI_BaseFormDlg::LanguageText(TextId::kConfirmClearTempTransponders));
    EXPECT_EQ(fx.StoredTemps(), (QStringList{"777", "777"}));
    EXPECT_EQ(fx.Entry("Rossi")->TempTransponder, "777");
}

// The default answer 0 confirms, so table and both entries in memory must be emptied.
TEST(Flow_RemoveTempTXTest, OkEmptiesTableAndEntriesAlike) {
    TTempTransponders fx;
    EXPECT_TRUE(fx.command.Execute());
    EXPECT_EQ(fx.StoredTemps(), (QStringList{"", ""}));
    EXPECT_TRUE(fx.Entry("Rossi")->TempTransponder.isEmpty());
    EXPECT_TRUE(fx.Entry("Biaggi")->TempTransponder.isEmpty());
    // A reload reads what memory held.
    TKVX_UserAddsList reloaded;
    ASSERT_TRUE(reloaded.LoadFromDatabase());
    for (TKVX_UserAdds* entry : reloaded)
        EXPECT_TRUE(entry->TempTransponder.isEmpty());
    // An empty temporary transponder matches no passing.
    EXPECT_EQ(fx.Db().MasterData().UserAdds()->FindByTransponder("0"), nullptr);
    reloaded.FreeAll();
}

// Renaming the table makes the clear fail; it is renamed back right after Execute so the checks
// and the fixture find it again.
TEST(Flow_RemoveTempTXTest, AFailedClearKeepsMemoryAndIsTold) {
    TTempTransponders fx;
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE user_adds RENAME TO user_adds_away;"));
    EXPECT_FALSE(fx.command.Execute());
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE user_adds_away RENAME TO user_adds;"));
    EXPECT_EQ(fx.Entry("Rossi")->TempTransponder, "777");
    // Two questions: the confirmation first, then the failure message.
    ASSERT_EQ(fx.asked.size(), 2);
    EXPECT_EQ(fx.asked[1], TGUI_BaseFormDlg::LanguageText(TextId::kTempTransponderClearFailed));
}
