// The assign-person dialog writes person and entry together, and can be retried.
#include "Flow_AssignUser.h"

#include "Core_MasterData.h"
#include "FlashFiler_DataModule.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "RaceFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

TEST(Flow_AssignUserTest, OkWaitsForANameAndAFailedAttemptLeavesNothingAndCanBeRetried) {
    TRaceFixture fx({"1001"});
    fx.Prepare();
    fx.Start();
    // A passing of "4242", which no listed driver holds, makes the fixture create a provisional
    // entry for it; as checked further down, that entry starts unnamed and carries the number as
    // its last name.
    fx.PassAt("4242", 1000);
    TKVX_UserAdds* provisional = fx.Member("4242");
    ASSERT_NE(provisional, nullptr);
    ASSERT_FALSE(provisional->Named);

    TFlow_AssignUser dialog(nullptr);
    ASSERT_TRUE(dialog.Prepare(TRace_EntryRef(fx.Group(), provisional)));
    EXPECT_EQ(dialog.Form()->edtTransponder->text(), "4242");
    // Ok stays disabled while the name field is empty and turns on as soon as it holds text.
    EXPECT_FALSE(dialog.Form()->btnOk->isEnabled());
    dialog.Form()->edtName->setText("Rossi");
    EXPECT_TRUE(dialog.Form()->btnOk->isEnabled());
    dialog.Form()->edtPrename->setText("Vale");

    // Row counts are taken before the failing attempt so that both tables can be checked for
    // leftovers afterwards.
    const qint64 users = fx.Db().RowCount("users");
    const qint64 entries = fx.Db().RowCount("user_adds");
    // The entry cannot be written: the person must not stay behind either.
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE user_adds RENAME TO user_adds_away;"));
    // With user_adds renamed away, writing the entry fails, so CreatePerson returns false and no
    // users row may remain, as the unchanged count shows.
    EXPECT_FALSE(dialog.CreatePerson());
    // The table gets its name back before the checks, so the retry below runs against the normal
    // schema.
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE user_adds_away RENAME TO user_adds;"));
    EXPECT_EQ(fx.Db().RowCount("users"), users);
    // The failed attempt leaves the provisional entry as it was: still unnamed and still named
    // after its number.
    EXPECT_FALSE(provisional->Named);
    EXPECT_EQ(provisional->User()->LastName, "4242");

    // Retrying with the same dialog succeeds, adds exactly one row to each table and names the
    // entry "Rossi Vale", last name first.
    EXPECT_TRUE(dialog.CreatePerson());
    EXPECT_EQ(fx.Db().RowCount("users"), users + 1);
    EXPECT_EQ(fx.Db().RowCount("user_adds"), entries + 1);
    EXPECT_TRUE(provisional->Named);
    EXPECT_EQ(provisional->User()->FullName(), "Rossi Vale");
    // The user with the highest key must also be findable in the in-memory master data list, so
    // that list is updated along with the database.
    EXPECT_NE(fx.Db().MasterData().Users()->FindByKey(
                  quint32(fx.Db().Scalar("SELECT key FROM users ORDER BY key DESC").toUInt())),
              nullptr);
    // Once named, the driver is not offered again.
    EXPECT_FALSE(dialog.CreatePerson());
    // The refused third call adds no row.
    EXPECT_EQ(fx.Db().RowCount("users"), users + 1);
}

// The driver's number came from the decoder; a person given it meanwhile keeps it alone.
TEST(Flow_AssignUserTest, NumberThatAnotherPersonHoldsByNowIsRefusedWithTheMessage) {
    TRaceFixture fx({"1001"});
    fx.Prepare();
    fx.Start();
    fx.PassAt("4242", 1000);
    TKVX_UserAdds* provisional = fx.Member("4242");
    ASSERT_NE(provisional, nullptr);
    // A second person is written directly, with "04242" as second transponder; the refusal below
    // shows this is matched to the decoder's "4242" despite the leading zero.
    auto user = std::make_unique<TKVX_User>();
    user->LastName = "Weiss";
    user->FirstName = "Walter";
    ASSERT_NE(user->Insert(), 0u);
    auto entry = std::make_unique<TKVX_UserAdds>(false);
    entry->UserKey = user->Key;
    entry->Transponder1 = "77";
    entry->Transponder2 = "04242";
    entry->SetUser(user.get());
    ASSERT_NE(entry->Insert(), 0u);
    // Both records are also added to the master data lists; release hands the raw pointers over to
    // them.
    fx.Db().MasterData().Users()->Add(user.release(), true);
    fx.Db().MasterData().UserAdds()->Add(entry.release());

    QStringList told;
    TFlow_AssignUser dialog(nullptr);
    // Errors are collected instead of shown, so the test can check that exactly one message is
    // given and what it says.
    dialog.OnError = [&told](const QString& text) { told << text; };
    ASSERT_TRUE(dialog.Prepare(TRace_EntryRef(fx.Group(), provisional)));
    dialog.Form()->edtName->setText("Rossi");
    const qint64 users = fx.Db().RowCount("users");
    const qint64 entries = fx.Db().RowCount("user_adds");
    // The refusal comes before anything is written: neither table grows, and the provisional entry
    // keeps its state.
    EXPECT_FALSE(dialog.CreatePerson());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("Transponder 4242 already belongs to Weiss Walter")) << told[0].toStdString();
    EXPECT_EQ(fx.Db().RowCount("users"), users);
    EXPECT_EQ(fx.Db().RowCount("user_adds"), entries);
    EXPECT_FALSE(provisional->Named);
    EXPECT_EQ(provisional->User()->LastName, "4242");
}
