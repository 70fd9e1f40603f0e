// The transponder dialog's value rules.
#include "Flow_TXSettings.h"

#include "Core_MasterData.h"
#include "Core_RaceResults.h"
#include "FlashFiler_DataModule.h"
#include "Flow_UserAdministration.h"
#include "GUI_UserAdministration.h"
#include "KVX_Group.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "RaceFixture.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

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

// The race window's dialog refuses what the person administration refuses, with its message: a
// number that another person's entry or another driver of the heat carries (compared as the
// decoders send it), and one no decoder sends. Nothing is stored then and the window stays open.
TEST(Flow_TXSettingsTest, NumberOfAnotherPersonOrNoDecoderNumberIsRefusedAndNothingIsStored) {
    const QString sixty(60, '7');
    struct Case {
        QString Typed;
        const char* Stored; // nullptr: refused
        QString Says;       // in the refusal
    };
    const Case cases[] = {
        {"1002", nullptr, "Transponder 1002 already belongs to Driver 1002 First"},
        {"01002", nullptr, "Transponder 1002 already belongs to Driver 1002 First"},
        {"03002", nullptr, "Transponder 3002 already belongs to Weiss Walter"},
        {"3002", nullptr, "Transponder 3002 already belongs to Weiss Walter"},
        {"4242", nullptr, "Transponder 4242 already belongs to driver 4242 of this heat"}, // joined unnamed
        {sixty, nullptr, "Transponder " + sixty + " is not a number a decoder sends"},
        {"12345678901", nullptr, "at most 10 digits"},
        {"0004711", "4711", {}},
        {"4294967295", "4294967295", {}},
        {"", "0", {}},
        {"000", "0", {}}, // no transponder: Null Niemand has none either
        {"01001", "1001", {}},
    };
    TRaceFixture fx({"1001", "1002", "1003"});
    fx.StorePerson("Weiss", "Walter", "3002");
    fx.StorePerson("Null", "Niemand", "0");
    fx.Prepare();
    fx.Start();
    fx.PassAt("4242", 1000);
    ASSERT_NE(fx.Member("4242"), nullptr);
    // Driver 1001 has his row, as a race-day participant has.
    TKVX_UserAdds* entry = fx.Member("1001");
    ASSERT_NE(entry->User()->Insert(), 0u);
    entry->UserKey = entry->User()->Key;
    entry->Key = 0;
    ASSERT_NE(entry->Insert(), 0u);
    const auto stored = [&] {
        return fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE key = ?", {entry->Key}).toString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        entry->Transponder1 = "1001";
        ASSERT_TRUE(entry->Update());
        QStringList told;
        TFlow_TXSettings dialog(nullptr);
        dialog.OnError = [&told](const QString& text) { told << text; };
        dialog.Prepare(TRace_EntryRef(fx.Group(), entry));
        dialog.Form()->edtTransponder1->setText(c.Typed);
        EXPECT_EQ(dialog.OkClick(), c.Stored != nullptr);
        if (c.Stored) {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_TRUE(dialog.Done());
            EXPECT_EQ(entry->Transponder1, c.Stored);
            EXPECT_EQ(stored(), c.Stored);
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(c.Says)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains("nothing was saved")) << told[0].toStdString();
        EXPECT_FALSE(dialog.Done());
        EXPECT_EQ(dialog.Form()->edtTransponder1->text(), c.Typed);
        EXPECT_EQ(entry->Transponder1, "1001");
        EXPECT_EQ(stored(), "1001");
    }
    // Every driver keeps counting his own passings; no car joins as a new driver.
    entry->Transponder1 = "1001";
    fx.PassAt("1002", 20000);
    fx.PassAt("1001", 21000);
    EXPECT_EQ(fx.Group()->ParticipantCount(), 4);
    EXPECT_EQ(fx.Results("1002")->PassingCount(), 1);
    EXPECT_EQ(fx.Results("1001")->PassingCount(), 1);
}

// A Kyosho IC-Tag's tag typed in the race window: the edit takes the letters A to F in either
// case and no other character, and the tag is refused while another driver or person holds it.
TEST(Flow_TXSettingsTest, TagIsTypedInEitherCaseAndRefusedWhileAnotherDriverOrPersonHasIt) {
    struct Case {
        const char* Keys;   // typed on the keyboard
        const char* Shown;  // what the edit took
        const char* Stored; // nullptr: refused
        const char* Says;   // in the refusal
    };
    const Case cases[] = {
        {"00a1b2c4", "00a1b2c4", "A1B2C4", nullptr},
        {"0A1-B2 C4x", "0A1B2C4", "A1B2C4", nullptr},
        {"a1b2c3", "a1b2c3", nullptr, "Transponder A1B2C3 already belongs to driver 00A1B2C3 of this heat"},
        {"00c0ffee", "00c0ffee", nullptr, "Transponder C0FFEE already belongs to Weiss Walter"},
        {"1a2b3c4d5", "1a2b3c4d5", nullptr, "at most 8 hexadecimal digits"},
    };
    TRaceFixture fx({"1001", "1002"});
    fx.StorePerson("Weiss", "Walter", "C0FFEE");
    fx.Prepare();
    fx.Start();
    fx.PassAt("00A1B2C3", 1000);
    ASSERT_NE(fx.Member("00A1B2C3"), nullptr);
    TKVX_UserAdds* entry = fx.Member("1001");
    entry->Key = 0; // no row: the value rule alone
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        entry->Transponder1 = "1001";
        QStringList told;
        TFlow_TXSettings dialog(nullptr);
        dialog.OnError = [&told](const QString& text) { told << text; };
        dialog.Prepare(TRace_EntryRef(fx.Group(), entry));
        QLineEdit* edit = dialog.Form()->edtTransponder1;
        edit->selectAll();
        QTest::keyClicks(edit, c.Keys);
        EXPECT_EQ(edit->text(), c.Shown);
        EXPECT_EQ(dialog.OkClick(), c.Stored != nullptr);
        if (c.Stored) {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(entry->Transponder1, c.Stored);
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(c.Says)) << told[0].toStdString();
        EXPECT_EQ(entry->Transponder1, "1001");
    }
    // The decoder's form of the tag counts for the driver who has it now.
    entry->Transponder1 = "A1B2C4";
    fx.PassAt("00A1B2C4", 2000);
    EXPECT_EQ(fx.Results("A1B2C4")->PassingCount(), 1);
    EXPECT_EQ(fx.Group()->ParticipantCount(), 3);
}

// OK on a driver who joined by his car stores the number for his person. When that cannot be
// done (his person's row cannot be written, or Persons removed him before the start), the
// director reads so, the window stays open and nothing changes: his passings still count in his
// row.
TEST(Flow_TXSettingsTest, OkThatCannotStoreTheNumberForTheDriversPersonSaysSoAndChangesNothing) {
    struct Case {
        const char* Situation;
        bool RemovedInPersons; // else his row cannot be written
    };
    const Case cases[] = {{"his person's row cannot be written", false}, {"Persons removed his person", true}};
    // Each case on its own: a failed assertion ends only its case.
    const auto run = [](const Case& c) {
        TRaceFixture fx{QStringList()};
        TKVX_UserAdds* meier = fx.StorePerson("Meier", "Hans", "1001");
        const quint32 meierKey = meier->Key;
        fx.Prepare();
        fx.PassAt("1001", 500); // his car joins before the start
        TKVX_UserAdds* driver = fx.Member("1001");
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(driver->AutoCreated);
        if (c.RemovedInPersons) {
            TFlow_UserAdministration persons;
            persons.Ask = [](const QString&, quint8, quint16) { return quint8(0); };
            persons.Show();
            const QStandardItem* node = persons.Form()->TreeModel->item(0)->child(0);
            ASSERT_NE(node, nullptr);
            persons.Form()->tvClubs->setCurrentIndex(node->index());
            persons.TreeClick();
            ASSERT_EQ(persons.CurrentUser()->LastName, "Meier");
            ASSERT_TRUE(persons.RemoveClick());
            ASSERT_EQ(fx.Db().RowCount("user_adds"), 0);
        } else {
            ASSERT_TRUE(fx.Db().Client().ExecSql(
                "CREATE TRIGGER entries_stay BEFORE UPDATE ON user_adds BEGIN SELECT RAISE(ABORT, 'read only'); END;"));
        }
        fx.Start();
        fx.PassAt("1001", 1000);

        QStringList told;
        TFlow_TXSettings dialog(nullptr);
        dialog.OnError = [&told](const QString& text) { told << text; };
        dialog.Prepare(TRace_EntryRef(fx.Group(), driver));
        dialog.Form()->edtTransponder1->setText("8008");
        EXPECT_FALSE(dialog.OkClick());
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains("Transponder 8008 could not be stored for Meier Hans")) << told[0].toStdString();
        EXPECT_FALSE(dialog.Done());
        EXPECT_EQ(dialog.StoredEntryKey(), 0u);
        EXPECT_EQ(dialog.Form()->edtTransponder1->text(), "8008");
        EXPECT_EQ(driver->Transponder1, "1001");
        if (!c.RemovedInPersons) {
            EXPECT_EQ(meier->Transponder1, "1001");
            EXPECT_EQ(fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE key = ?", {meierKey}).toString(),
                      "1001");
        }
        const int passings = driver->CurrentResults()->PassingCount();
        fx.PassAt("1001", 11000);
        EXPECT_EQ(fx.Group()->ParticipantCount(), 1);
        EXPECT_EQ(driver->CurrentResults()->PassingCount(), passings + 1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Situation);
        run(c);
    }
}
