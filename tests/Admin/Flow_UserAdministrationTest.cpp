// The person administration against a fresh database: buttons, search, masks, the transaction
// of person and entry, and removal.
#include "Flow_UserAdministration.h"

#include "AdminFixture.h"
#include "Admin_RaceDay.h"
#include "App.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_MasterData.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_TextIds.h"
#include "FlashFiler_DataModule.h"
#include "Flow_Participants.h"
#include "GUI_Dialog.h"
#include "GUI_Participants.h"
#include "GUI_RaceDlg.h"
#include "GUI_UserAdministration.h"
#include "GuiRunningProgram.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "MAIN.h"
#include "RaceFixture.h"
#include "Race_Overview.h"
#include "Race_ParticipantManager.h"
#include "Race_Utils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {
struct TAsked {
    QString Text;
    quint8 Kind;
};

// Stores three persons with place, a frequency held as an integer (27145 is shown as "27.145")
// and, last, the active channel the DSM test lists. Schmüller is stored first but sorts last.
struct TPersons : TAdminFixture {
    // before runs on the stored rows before they are loaded.
    explicit TPersons(const std::function<void(TAdminFixture&)>& before = {}) {
        StorePerson("Schmüller", "Karl", "3003", "Hof", 40665, 1);
        StorePerson("Adler", "Eva", "1001", "Bonn", 27145, 3);
        StorePerson("Müller", "Anna", "2002", "Köln", 2400, 5);
        if (before)
            before(*this);
        EXPECT_TRUE(Load());
        // Every question is recorded with text and kind and answered with answer, so a test
        // chooses OK or Cancel by setting it.
        flow.Ask = [this](const QString& text, quint8 kind, quint16) {
            asked.push_back({text, kind});
            return answer;
        };
        flow.Show();
    }
    TGUI_UserAdministrationDlg* Form() const { return flow.Form(); }
    // Clicks the person's node in the tree.
    void ClickTree(const QString& lastName) {
        // Matches the node whose text starts with the last name followed by a space, so a name
        // cannot match a longer one that begins the same way; no match is a test failure.
        const QStandardItem* root = Form()->TreeModel->item(0);
        for (int i = 0; i < root->rowCount(); ++i)
            if (root->child(i)->text().startsWith(lastName + " ")) {
                Form()->tvClubs->setCurrentIndex(root->child(i)->index());
                flow.TreeClick();
                return;
            }
        ADD_FAILURE() << "no node " << lastName.toStdString();
    }
    // -1 when the grid has no current index; FocusedName then returns an empty name when
    // RecordPerson yields null.
    int FocusedRow() const {
        const QModelIndex index = Form()->cxUserTable->currentIndex();
        return index.isValid() ? index.row() : -1;
    }
    QString FocusedName() const {
        const TKVX_User* user = flow.RecordPerson(FocusedRow());
        return user ? user->LastName : QString();
    }
    // Focuses the edit and types key clicks into it, so the edit filters them as it filters
    // keyboard input.
    void Type(QWidget* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    void Key(Qt::Key key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(Form()->cxUserTable, &press);
    }
    // True when any recorded question had the text of that id in the current language.
    bool Told(int textId) const {
        for (const TAsked& a : asked)
            if (a.Text == TGUI_BaseFormDlg::LanguageText(textId))
                return true;
        return false;
    }

    TFlow_UserAdministration flow;
    std::vector<TAsked> asked;
    quint8 answer = 0; // OK
};

struct TButtons {
    bool Add, Save, Cancel, Remove;
};

// Snapshot of the four buttons' enabled states, in the order of TButtons.
TButtons Buttons(const TGUI_UserAdministrationDlg* f) {
    return {f->btnAddUser->isEnabled(), f->btnSave->isEnabled(), f->btnCancel->isEnabled(), f->btnRemove->isEnabled()};
}
} // namespace

// The steps run in order on one fixture, each starting from the state the previous one left, so a
// step cannot be moved without changing its expected buttons.
TEST(Flow_UserAdministrationTest, ButtonsFollowTheStateTable) {
    TPersons fx;
    struct Step {
        const char* Situation;
        std::function<void()> Act;
        TButtons Expected;
    };
    // A root click after an edit keeps save and cancel enabled and disables remove, since no
    // person is chosen; clicking a person again with the edit still pending enables all four.
    const Step steps[] = {
        {"after Init", [] {}, {true, false, false, false}},
        {"person selected in the tree", [&] { fx.ClickTree("Adler"); }, {true, false, false, true}},
        {"an edit changed", [&] { fx.Type(fx.Form()->edtPrename, "x"); }, {false, true, true, false}},
        {"root clicked leaves save and cancel",
         [&] {
             fx.Form()->tvClubs->setCurrentIndex(fx.Form()->TreeModel->index(0, 0));
             fx.flow.TreeClick();
         },
         {true, true, true, false}},
        {"person selected again", [&] { fx.ClickTree("Adler"); }, {true, true, true, true}},
        {"cancel after editing", [&] { fx.flow.CancelClick(); }, {true, false, false, true}},
        {"new person", [&] { fx.flow.NewClick(); }, {false, true, true, false}},
        {"cancel of a new person", [&] { fx.flow.CancelClick(); }, {true, false, false, false}},
        {"person selected in the grid",
         [&] { fx.Form()->cxUserTable->setCurrentIndex(fx.Form()->UserView->index(1, 0)); },
         {true, false, false, true}},
        {"save after editing",
         [&] {
             fx.Type(fx.Form()->edtPhone, "1");
             EXPECT_TRUE(fx.flow.SaveClick());
         },
         {true, false, false, true}},
        {"new person saved",
         [&] {
             fx.flow.NewClick();
             fx.Type(fx.Form()->edtName, "Neu");
             EXPECT_TRUE(fx.flow.SaveClick());
         },
         {true, false, false, true}},
        {"after remove", [&] { EXPECT_TRUE(fx.flow.RemoveClick()); }, {true, false, false, false}},
    };
    // Each mismatch is reported with the name of its step.
    for (const Step& step : steps) {
        step.Act();
        const TButtons b = Buttons(fx.Form());
        EXPECT_EQ(b.Add, step.Expected.Add) << step.Situation;
        EXPECT_EQ(b.Save, step.Expected.Save) << step.Situation;
        EXPECT_EQ(b.Cancel, step.Expected.Cancel) << step.Situation;
        EXPECT_EQ(b.Remove, step.Expected.Remove) << step.Situation;
    }
}

// Schmüller was stored first and still comes last: the grid sorts by last name.
TEST(Flow_UserAdministrationTest, GridIsSortedByLastNameAndFollowsTheTree) {
    TPersons fx;
    const QStringList order = {"Adler", "Müller", "Schmüller"};
    for (int row = 0; row < order.size(); ++row)
        EXPECT_EQ(fx.flow.RecordPerson(row)->LastName, order[row]);
    // A tree click focuses the person's grid row, fills the edits and enables them.
    fx.ClickTree("Müller");
    EXPECT_EQ(fx.FocusedName(), "Müller");
    EXPECT_EQ(fx.Form()->edtName->text(), "Müller");
    EXPECT_EQ(fx.Form()->edtTransponder->text(), "2002");
    EXPECT_TRUE(fx.Form()->edtName->isEnabled());
    // Focusing a grid row shows that person and selects his node.
    fx.Form()->cxUserTable->setCurrentIndex(fx.Form()->UserView->index(0, 0));
    EXPECT_EQ(fx.flow.CurrentUser()->LastName, "Adler");
    EXPECT_TRUE(fx.Form()->tvClubs->currentIndex().data().toString().startsWith("Adler "));
    EXPECT_EQ(fx.Form()->edtLocation->text(), "Bonn");
}

// Three more names test the sort: lower-case "adams" comes before "Adler" and "Öztürk" falls
// between Müller and Schmüller, so case is ignored and Ö sorts with O; tree children and grid rows
// must agree one by one.
TEST(Flow_UserAdministrationTest, TreeListsThePersonsInTheGridsOrder) {
    TPersons fx([](TAdminFixture& a) {
        a.StorePerson("Zimmermann", "Eva", "4004");
        a.StorePerson("Öztürk", "Can", "5005");
        a.StorePerson("adams", "Bo", "6006");
    });
    const QStringList order = {"adams", "Adler", "Müller", "Öztürk", "Schmüller", "Zimmermann"};
    const QStandardItem* root = fx.Form()->TreeModel->item(0);
    ASSERT_EQ(root->rowCount(), order.size());
    for (int row = 0; row < order.size(); ++row) {
        EXPECT_TRUE(root->child(row)->text().startsWith(order[row] + " ")) << root->child(row)->text().toStdString();
        EXPECT_EQ(fx.flow.RecordPerson(row)->LastName, order[row]);
    }
}

// A full running program, so the language switch reaches the open window.
TEST(Flow_UserAdministrationTest, TreeRootIsNamedInTheLanguageChosenWhileTheWindowIsOpen) {
    TGuiRunningProgram program;
    program.Action("actUserAdministration")->trigger();
    ASSERT_NE(App->UserAdministrationFlow(), nullptr);
    const QStandardItemModel* tree = App->UserAdministrationFlow()->Form()->TreeModel;
    const QString english = tree->item(0)->text();
    ASSERT_EQ(english, Core->Language()->GetText(TextId::kPersonsRoot));
    // After each switch the root text is compared with the language's own text for kPersonsRoot,
    // not with a fixed string.
    ASSERT_TRUE(Core->Language()->Select(1, false)); // German
    EXPECT_EQ(tree->item(0)->text(), Core->Language()->GetText(TextId::kPersonsRoot));
    EXPECT_NE(tree->item(0)->text(), english);
    // Selecting language 2 gives the first text back.
    ASSERT_TRUE(Core->Language()->Select(2, false));
    EXPECT_EQ(tree->item(0)->text(), english);
}

// Typing "mü" sets the search text, the panel shows it after four spaces, and the first match in
// display order, Müller, is focused and made current.
TEST(Flow_UserAdministrationTest, SearchComparesOnlyAToZWithoutCaseAndMovesOnWithF3) {
    TPersons fx;
    fx.Form()->cxUserTable->setFocus();
    fx.Key(Qt::Key_M, "m");
    fx.Key(Qt::Key_Udiaeresis, QString::fromUtf8("ü"));
    EXPECT_EQ(fx.flow.SearchText(), QString::fromUtf8("mü"));
    EXPECT_TRUE(fx.Form()->pnlSearch->isVisible());
    EXPECT_EQ(fx.Form()->pnlSearch->text(), QString::fromUtf8("    mü"));
    EXPECT_EQ(fx.FocusedName(), "Müller");
    EXPECT_EQ(fx.flow.CurrentUser()->LastName, "Müller");
    // F3 continues after Müller and finds the "mü" inside Schmüller.
    fx.Key(Qt::Key_F3);
    EXPECT_EQ(fx.FocusedName(), "Schmüller");
    fx.Key(Qt::Key_F3); // no wrap-around
    EXPECT_EQ(fx.FocusedName(), "Schmüller");
    fx.Key(Qt::Key_Escape);
    EXPECT_FALSE(fx.Form()->pnlSearch->isVisible());
    EXPECT_TRUE(fx.flow.SearchText().isEmpty());

    // Upper-case Ü is not the ü of Müller: "MÜ" finds no row after Adler's, the focus stays.
    fx.Key(Qt::Key_M, "M");
    fx.Key(Qt::Key_Udiaeresis, QString::fromUtf8("Ü"));
    EXPECT_EQ(fx.flow.SearchText(), QString::fromUtf8("MÜ"));
    // Adler's row is focused first, so F3 searches from there.
    fx.Form()->cxUserTable->setCurrentIndex(fx.Form()->UserView->index(0, 0));
    fx.Key(Qt::Key_F3);
    EXPECT_EQ(fx.FocusedName(), "Adler");
    // Backspace leaves "M": the first row in display order that holds an M is Müller's.
    fx.Key(Qt::Key_Backspace);
    EXPECT_EQ(fx.flow.SearchText(), "M");
    EXPECT_EQ(fx.FocusedName(), "Müller");
    // Every visible column is searched: the place "Bonn".
    fx.Key(Qt::Key_Escape);
    // Key_unknown with a text still adds the character; "bon" matches only Adler's place Bonn.
    for (const char* c : {"b", "o", "n"})
        fx.Key(Qt::Key_unknown, c);
    EXPECT_EQ(fx.FocusedName(), "Adler");
}

// Each case types into a new person's edits: "12x3" keeps its digits, "2.4" becomes 2400 and is
// shown "02.400", an empty transponder is stored as "0", the tag loses its leading zeros and is
// stored in upper case, and checking DSM stores channel 5 and disables the frequency.
TEST(Flow_UserAdministrationTest, NewPersonIsStoredWithMaskedTransponderAndFrequency) {
    struct Case {
        const char* Transponder; // typed
        const char* Frequency;   // typed
        bool Dsm;
        const char* StoredTransponder;
        quint32 StoredFrequency;
        int StoredActive;
        const char* Shown;
    };
    const Case cases[] = {
        {"", "27.145", false, "0", 27145, 1, "27.145"},
        {"4711", "2.4", false, "4711", 2400, 1, "02.400"},
        {"12x3", "40.665", true, "123", 40665, 5, "40.665"},
        {"00a1b2c3", "40.665", false, "A1B2C3", 40665, 1, "40.665"}, // a tag's hexadecimal digits
        {"88", "27.1", false, "88", 27100, 1, "27.100"},
    };
    for (const Case& c : cases) {
        TPersons fx;
        fx.flow.NewClick();
        EXPECT_TRUE(fx.Form()->edtName->isEnabled());
        // A new person's validity starts at 365.
        EXPECT_EQ(fx.Form()->sedtValidity->value(), 365);
        fx.Type(fx.Form()->edtName, "Neu");
        // The edits are cleared first, so the typed text is the whole value.
        fx.Form()->edtTransponder->clear();
        fx.Type(fx.Form()->edtTransponder, c.Transponder);
        fx.Form()->edtFrequency->clear();
        fx.Type(fx.Form()->edtFrequency, c.Frequency);
        // The validators are run directly, as they would be when the edits are left.
        fx.flow.FrequencyValidate();
        fx.flow.TransponderValidate();
        if (c.Dsm)
            QTest::mouseClick(fx.Form()->cbDSM, Qt::LeftButton);
        EXPECT_EQ(fx.Form()->edtFrequency->isEnabled(), !c.Dsm) << c.Frequency;
        ASSERT_TRUE(fx.flow.SaveClick()) << c.Frequency;

        // The checks go first by the stored row, then by memory and the window.
        const qint64 key = fx.Count("SELECT key FROM users WHERE last_name = 'Neu'");
        ASSERT_GT(key, 0);
        EXPECT_EQ(fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE user_id = ?", {key}).toString(),
                  c.StoredTransponder);
        EXPECT_EQ(fx.Count("SELECT frequency_1 FROM user_adds WHERE user_id = ?", {key}), c.StoredFrequency);
        EXPECT_EQ(fx.Count("SELECT active_frequency FROM user_adds WHERE user_id = ?", {key}), c.StoredActive);
        // The new entry goes to section 1.
        EXPECT_EQ(fx.Count("SELECT section_id FROM user_adds WHERE user_id = ?", {key}), 1);
        // The new person is the master data's, shown and selected.
        TKVX_UserAdds* entry = fx.Entry("Neu");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->User(), fx.Person("Neu"));
        EXPECT_EQ(fx.flow.CurrentUser(), fx.Person("Neu"));
        EXPECT_EQ(fx.Form()->edtFrequency->text(), c.Shown);
        EXPECT_EQ(fx.FocusedName(), "Neu");
    }
}

// The integer frequency is split at the thousands: 27145 is shown "27.145" and 2400 "02.400", the
// thousands padded to two digits. Müller, stored with channel 5, shows DSM checked and the
// frequency greyed.
TEST(Flow_UserAdministrationTest, FrequenciesAreShownAsThousandsAndRest) {
    TPersons fx;
    struct Case {
        const char* Person;
        const char* Shown;
        bool Dsm;
    };
    const Case cases[] = {{"Adler", "27.145", false}, {"Müller", "02.400", true}, {"Schmüller", "40.665", false}};
    for (const Case& c : cases) {
        fx.ClickTree(c.Person);
        EXPECT_EQ(fx.Form()->edtFrequency->text(), c.Shown) << c.Person;
        EXPECT_EQ(fx.Form()->cbDSM->isChecked(), c.Dsm) << c.Person;
        EXPECT_EQ(fx.Form()->edtFrequency->isEnabled(), !c.Dsm) << c.Person;
    }
}

// Adler on 3 without a click keeps 3, while a click checks DSM and stores 5; Müller on 5 with a
// click unchecks DSM and stores 1; Schmüller on 1 keeps 1.
TEST(Flow_UserAdministrationTest, UncheckedDsmKeepsTheActiveChannel) {
    struct Case {
        const char* Person; // active channel 3 (Adler), 5 (Müller), 1 (Schmüller)
        bool ClickDsm;
        int Stored;
    };
    const Case cases[] = {{"Adler", false, 3}, {"Adler", true, 5}, {"Müller", true, 1}, {"Schmüller", false, 1}};
    for (const Case& c : cases) {
        TPersons fx;
        fx.ClickTree(c.Person);
        // A phone digit makes the record dirty, so Save has something to store even without the
        // DSM click.
        fx.Type(fx.Form()->edtPhone, "9");
        if (c.ClickDsm)
            QTest::mouseClick(fx.Form()->cbDSM, Qt::LeftButton);
        ASSERT_TRUE(fx.flow.SaveClick());
        EXPECT_EQ(fx.Entry(c.Person)->ActiveFrequency, c.Stored) << c.Person;
        EXPECT_EQ(fx.Count("SELECT active_frequency FROM user_adds WHERE key = ?", {fx.Entry(c.Person)->Key}), c.Stored)
            << c.Person;
    }
}

// Solo is a person without entry; he sorts after Adler, at row 1.
TEST(Flow_UserAdministrationTest, SavingAPersonWithoutEntryMakesHisEntry) {
    TAdminFixture base;
    base.StorePerson("Adler", "Eva", "1001");
    base.StorePersonOnly("Solo", "Han");
    ASSERT_TRUE(base.Load());
    TFlow_UserAdministration flow;
    flow.Show();
    TGUI_UserAdministrationDlg* f = flow.Form();
    f->cxUserTable->setCurrentIndex(f->UserView->index(1, 0)); // Solo
    ASSERT_EQ(flow.CurrentUser()->LastName, "Solo");
    EXPECT_EQ(flow.CurrentEntry(), nullptr);
    EXPECT_TRUE(f->edtTransponder->text().isEmpty());
    f->cxUserTable->setCurrentIndex(f->UserView->index(0, 0)); // Adler enables the edits
    f->cxUserTable->setCurrentIndex(f->UserView->index(1, 0));
    f->edtTransponder->setFocus();
    QTest::keyClicks(f->edtTransponder, "777");
    ASSERT_TRUE(f->btnSave->isEnabled());
    ASSERT_TRUE(flow.SaveClick());

    // Save created exactly one entry row for him with the typed transponder, and memory got a
    // matching entry in section 1, which is now current.
    const quint32 key = base.Person("Solo")->Key;
    EXPECT_EQ(base.Count("SELECT COUNT(*) FROM user_adds WHERE user_id = ?", {key}), 1);
    EXPECT_EQ(base.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE user_id = ?", {key}).toString(), "777");
    TKVX_UserAdds* entry = base.Entry("Solo");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->User(), base.Person("Solo"));
    EXPECT_EQ(entry->SectionKey, 1u);
    EXPECT_EQ(flow.CurrentEntry(), entry);
}

// Renaming the entry table away makes the entry's write fail; the checks below find the person's
// row, memory and the typed values all as before.
TEST(Flow_UserAdministrationTest, AFailedSaveStoresNothingKeepsMemoryAndTellsTheDirector) {
    TPersons fx;
    fx.ClickTree("Adler");
    fx.Form()->edtName->clear();
    fx.Type(fx.Form()->edtName, "Falk");
    fx.Form()->edtTransponder->selectAll();
    fx.Type(fx.Form()->edtTransponder, "999");
    const quint32 key = fx.flow.CurrentUser()->Key;
    // The entry's row cannot be written: the person's must not change either.
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE user_adds RENAME TO user_adds_away;"));
    EXPECT_FALSE(fx.flow.SaveClick());
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE user_adds_away RENAME TO user_adds;"));
    EXPECT_TRUE(fx.Told(TextId::kPersonNotSaved));
    EXPECT_EQ(fx.Db().Scalar("SELECT last_name FROM users WHERE key = ?", {key}).toString(), "Adler");
    EXPECT_EQ(fx.Person("Adler")->Key, key);
    EXPECT_EQ(fx.Entry("Adler")->Transponder1, "1001");
    EXPECT_TRUE(fx.Form()->btnSave->isEnabled()); // the typed values wait for another try

    // The retry with the table back stores name and transponder under the same key, and memory
    // follows the rename.
    EXPECT_TRUE(fx.flow.SaveClick());
    EXPECT_EQ(fx.Db().Scalar("SELECT last_name FROM users WHERE key = ?", {key}).toString(), "Falk");
    EXPECT_EQ(fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE user_id = ?", {key}).toString(), "999");
    EXPECT_EQ(fx.Person("Falk")->Key, key);

    // A new person: neither row, nor a list item, when the entry fails.
    const qint64 users = fx.Db().RowCount("users");
    // A new person whose entry cannot be written must leave neither a users row nor a list item.
    const int listed = fx.Db().MasterData().Users()->Count();
    fx.flow.NewClick();
    fx.Type(fx.Form()->edtName, "Halb");
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE user_adds RENAME TO user_adds_away;"));
    EXPECT_FALSE(fx.flow.SaveClick());
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE user_adds_away RENAME TO user_adds;"));
    EXPECT_EQ(fx.Db().RowCount("users"), users);
    EXPECT_EQ(fx.Db().MasterData().Users()->Count(), listed);
    EXPECT_TRUE(fx.flow.SaveClick()); // and the retry stores both
    EXPECT_EQ(fx.Db().RowCount("users"), users + 1);
    EXPECT_NE(fx.Entry("Halb"), nullptr);
}

// A second entry row for Adler is written directly into the table before Load, so his removal has
// two entry rows to delete.
TEST(Flow_UserAdministrationTest, RemoveAsksThenDeletesThePersonWithAllEntriesAndTakesHimOffTheRaceDay) {
    // Adler has a second entry.
    TPersons fx([](TAdminFixture& db) {
        db.Db().Client().ExecSql("INSERT INTO user_adds (user_id, section_id, transponder_id1) "
                                 "SELECT key, 1, '1111' FROM users WHERE last_name = 'Adler';");
    });
    TKVX_User* adler = fx.Person("Adler");
    ASSERT_EQ(fx.Count("SELECT COUNT(*) FROM user_adds WHERE user_id = ?", {adler->Key}), 2);
    // Adler is made a participant, which writes one pilot row.
    ASSERT_TRUE(TAdmin_RaceDay::Add(fx.Section(), fx.Entry("Adler")));
    ASSERT_EQ(fx.Count("SELECT COUNT(*) FROM pilot"), 1);

    fx.ClickTree("Adler");
    // Cancel: one question, of destructive kind, and nothing removed, not even from the race day.
    fx.answer = 1; // Cancel
    EXPECT_FALSE(fx.flow.RemoveClick());
    ASSERT_EQ(fx.asked.size(), 1u);
    EXPECT_EQ(fx.asked[0].Text, TGUI_BaseFormDlg::LanguageText(TextId::kConfirmRemovePerson));
    EXPECT_EQ(fx.asked[0].Kind, MessageKind::kDestructive);
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM users WHERE key = ?", {adler->Key}), 1);
    EXPECT_EQ(fx.Section()->ParticipantManager()->Count(), 1);

    // OK removes the person, both entry rows, the pilot row, the memory record and the group
    // member; grid and tree drop to two rows and no person is current.
    fx.answer = 0; // OK
    const quint32 key = adler->Key;
    EXPECT_TRUE(fx.flow.RemoveClick());
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM users WHERE key = ?", {key}), 0);
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM user_adds WHERE user_id = ?", {key}), 0);
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM pilot"), 0);
    EXPECT_EQ(fx.Person("Adler"), nullptr);
    EXPECT_EQ(fx.Section()->ParticipantManager()->Count(), 0);
    EXPECT_EQ(fx.Group()->Members().Count(), 0);
    EXPECT_EQ(fx.Form()->UserModel->rowCount(), 2);
    EXPECT_EQ(fx.Form()->TreeModel->item(0)->rowCount(), 2);
    EXPECT_EQ(fx.flow.CurrentUser(), nullptr);
}

// Running and time over refuse with a message and without asking; prepared and no heat ask and
// remove.
TEST(Flow_UserAdministrationTest, RemoveIsRefusedWithAMessageWhileAHeatRunsOrItsTimeIsOver) {
    struct Case {
        quint8 State;
        bool Refused;
    };
    const Case cases[] = {{TCore_RaceManager::kRunning, true},
                          {TCore_RaceManager::kTimeOver, true},
                          {TCore_RaceManager::kPrepared, false},
                          {TCore_RaceManager::kNoHeat, false}};
    for (const Case& c : cases) {
        TPersons fx;
        ASSERT_TRUE(TAdmin_RaceDay::Add(fx.Section(), fx.Entry("Adler")));
        fx.ClickTree("Adler");
        // The state is set after the tree click, so the person is chosen before the refusal is
        // checked.
        fx.Manager().SetHeatState(c.State);
        EXPECT_EQ(fx.flow.RemoveClick(), !c.Refused) << int(c.State);
        EXPECT_EQ(fx.Told(TextId::kPersonRemoveWhileRacing), c.Refused) << int(c.State);
        EXPECT_EQ(fx.Told(TextId::kConfirmRemovePerson), !c.Refused) << int(c.State);
        EXPECT_EQ(fx.Person("Adler") != nullptr, c.Refused) << int(c.State);
        EXPECT_EQ(fx.Group()->Members().Count(), c.Refused ? 1 : 0) << int(c.State);
        // Set back so the state does not carry into the next pass.
        fx.Manager().SetHeatState(TCore_RaceManager::kNoHeat);
    }
}

// Ask starts a heat while the confirmation is open and answers OK; the state checked after the
// answer must still refuse the removal.
TEST(Flow_UserAdministrationTest, AHeatStartedWhileTheQuestionIsOpenStillRefusesTheRemoval) {
    TPersons fx;
    fx.ClickTree("Adler");
    fx.flow.Ask = [&fx](const QString& text, quint8, quint16) {
        fx.asked.push_back({text, 0});
        fx.Manager().SetHeatState(TCore_RaceManager::kRunning);
        return quint8(0);
    };
    EXPECT_FALSE(fx.flow.RemoveClick());
    EXPECT_NE(fx.Person("Adler"), nullptr);
    EXPECT_TRUE(fx.Told(TextId::kPersonRemoveWhileRacing));
    fx.Manager().SetHeatState(TCore_RaceManager::kNoHeat);
}

// The users table is renamed away so the delete fails, and renamed back right after so the checks
// read it; the entry row stays with the person.
TEST(Flow_UserAdministrationTest, AFailedRemovalDeletesNothingAndTellsTheDirector) {
    TPersons fx;
    fx.ClickTree("Adler");
    const quint32 key = fx.Person("Adler")->Key;
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE users RENAME TO users_away;"));
    EXPECT_FALSE(fx.flow.RemoveClick());
    ASSERT_TRUE(fx.Db().Client().ExecSql("ALTER TABLE users_away RENAME TO users;"));
    EXPECT_TRUE(fx.Told(TextId::kPersonNotRemoved));
    EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM user_adds WHERE user_id = ?", {key}), 1);
    EXPECT_NE(fx.Person("Adler"), nullptr);
    EXPECT_NE(fx.Entry("Adler"), nullptr);
}

// After the removal no edit is enabled and the name, first name, place, transponder and frequency
// edits are empty.
TEST(Flow_UserAdministrationTest, AfterARemovalNoFieldShowsThePersonAndSaveIsNeverSilent) {
    TPersons fx;
    fx.ClickTree("Adler");
    ASSERT_EQ(fx.Form()->edtName->text(), "Adler");
    ASSERT_TRUE(fx.flow.RemoveClick());
    for (QWidget* edit : fx.Form()->Edits())
        EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();
    for (const QLineEdit* edit : {fx.Form()->edtName, fx.Form()->edtPrename, fx.Form()->edtLocation,
                                  fx.Form()->edtTransponder, fx.Form()->edtFrequency})
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString() << " " << edit->text().toStdString();
    const TButtons b = Buttons(fx.Form());
    EXPECT_TRUE(b.Add);
    EXPECT_FALSE(b.Save);
    EXPECT_FALSE(b.Cancel);
    EXPECT_FALSE(b.Remove);
    // Save reached anyway (a stale click) says why nothing is stored.
    const qint64 users = fx.Db().RowCount("users");
    fx.asked.clear();
    // A stale save returns false, says that no person is chosen and adds no row.
    EXPECT_FALSE(fx.flow.SaveClick());
    EXPECT_TRUE(fx.Told(TextId::kPersonSaveWithoutPerson));
    EXPECT_EQ(fx.Db().RowCount("users"), users);
    // A new person after the removal works as ever.
    fx.flow.NewClick();
    fx.Type(fx.Form()->edtName, "Danach");
    EXPECT_TRUE(fx.flow.SaveClick());
    EXPECT_NE(fx.Person("Danach"), nullptr);
}

// An edit is pending when the root is clicked; Save then has no person, refuses with a message and
// disables itself, and memory keeps the first name Eva.
TEST(Flow_UserAdministrationTest, SaveAfterTheRootNodeSaysThatNoPersonIsChosen) {
    TPersons fx;
    fx.ClickTree("Adler");
    fx.Type(fx.Form()->edtPrename, "x");
    fx.Form()->tvClubs->setCurrentIndex(fx.Form()->TreeModel->index(0, 0));
    fx.flow.TreeClick();
    ASSERT_TRUE(fx.Form()->btnSave->isEnabled());
    EXPECT_FALSE(fx.flow.SaveClick());
    EXPECT_TRUE(fx.Told(TextId::kPersonSaveWithoutPerson));
    EXPECT_FALSE(fx.Form()->btnSave->isEnabled());
    EXPECT_EQ(fx.Person("Adler")->FirstName, "Eva");
}

// Told 0 means stored without any question; otherwise exactly one error, which for a taken
// transponder names its owner and the transponder. Blank names count as none, a first name alone
// is enough, and "0" is nobody's transponder.
TEST(Flow_UserAdministrationTest, ANamelessPersonOrATransponderOfAnotherPersonIsRefusedWithAMessage) {
    struct Case {
        const char* Situation;
        const char* Person; // nullptr: a new person
        const char* LastName;
        const char* FirstName;
        const char* Transponder;
        int Told;          // 0: stored
        const char* Owner; // named in the message
    };
    const Case cases[] = {
        {"new without names", nullptr, "", "", "4711", TextId::kPersonWithoutName, nullptr},
        {"new with blanks only", nullptr, "  ", " ", "4711", TextId::kPersonWithoutName, nullptr},
        {"names cleared", "Adler", "", "", "1001", TextId::kPersonWithoutName, nullptr},
        {"new with Adler's transponder", nullptr, "Neu", "Nina", "1001", TextId::kTransponderTaken, "Adler Eva"},
        {"Müller takes Schmüller's", "Müller", "Müller", "Anna", "3003", TextId::kTransponderTaken, "Schmüller Karl"},
        {"first name only", nullptr, "", "Nina", "4711", 0, nullptr},
        {"keeps his own transponder", "Adler", "Adler", "Eva Maria", "1001", 0, nullptr},
        {"no transponder (0) is no one's", nullptr, "Ohne", "", "0", 0, nullptr},
    };
    for (const Case& c : cases) {
        // A person without transponder ("0"), so that "0" is shared.
        TPersons fx([](TAdminFixture& db) { db.StorePerson("Null", "Niemand", "0"); });
        // A named person is edited, nullptr starts a new one; setText writes the edits directly.
        if (c.Person)
            fx.ClickTree(c.Person);
        else
            fx.flow.NewClick();
        fx.Form()->edtName->setText(c.LastName);
        fx.Form()->edtPrename->setText(c.FirstName);
        fx.Form()->edtTransponder->setText(c.Transponder);
        const qint64 users = fx.Db().RowCount("users");
        const QString before = c.Person ? fx.Person(c.Person)->FirstName : QString();
        fx.asked.clear();
        // SaveClick returns true exactly in the storing cases.
        EXPECT_EQ(fx.flow.SaveClick(), c.Told == 0) << c.Situation;
        if (c.Told == 0) {
            EXPECT_TRUE(fx.asked.empty()) << c.Situation;
            continue;
        }
        ASSERT_EQ(fx.asked.size(), 1u) << c.Situation;
        EXPECT_EQ(fx.asked[0].Kind, MessageKind::kError) << c.Situation;
        if (c.Owner) {
            EXPECT_TRUE(fx.asked[0].Text.contains(c.Owner)) << c.Situation << ": " << fx.asked[0].Text.toStdString();
            EXPECT_TRUE(fx.asked[0].Text.contains(c.Transponder)) << c.Situation;
        } else {
            EXPECT_TRUE(fx.Told(c.Told)) << c.Situation;
        }
        // Nothing stored, and the record in memory keeps the table's values.
        EXPECT_EQ(fx.Db().RowCount("users"), users) << c.Situation;
        // An edited person's first name in memory stays what it was before the refused save.
        if (c.Person) {
            EXPECT_EQ(fx.Person(c.Person)->FirstName, before) << c.Situation;
        }
        // The typed values stay for a correction.
        EXPECT_EQ(fx.Form()->edtTransponder->text(), c.Transponder) << c.Situation;
    }
}

// Transponders are compared by value: "01001" and "0000001001" both equal Adler's 1001, and "42"
// equals Alt's stored "0042". More than 10 digits are refused, quoting the typed text; 4294967295,
// the largest 32-bit unsigned value, is stored, as are "0004711" as "4711" and "000" as "0".
TEST(Flow_UserAdministrationTest, TransponderIsComparedAndStoredAsTheNumberTheDecodersSend) {
    struct Case {
        const char* Typed;
        const char* Stored; // nullptr: refused
        const char* Says;   // in the refusal
        const char* Named;  // in the refusal
    };
    // Sixty sevens, far beyond 10 digits; the refusal must quote all of them.
    const std::string sixty(60, '7');
    const Case cases[] = {
        {"01001", nullptr, "already belongs", "Adler Eva"},
        {"0000001001", nullptr, "already belongs", "Adler Eva"},
        {"42", nullptr, "already belongs", "Alt Otto"}, // his row was stored as "0042"
        {sixty.c_str(), nullptr, "at most 10 digits", sixty.c_str()},
        {"12345678901", nullptr, "at most 10 digits", "12345678901"},
        {"4294967295", "4294967295", nullptr, nullptr},
        {"0004711", "4711", nullptr, nullptr},
        {"000", "0", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Alt's transponder is stored with leading zeros, so only a comparison by value finds the
        // clash with "42".
        TPersons fx([](TAdminFixture& db) { db.StorePerson("Alt", "Otto", "0042"); });
        fx.flow.NewClick();
        fx.Form()->edtName->setText("Neu");
        fx.Form()->edtTransponder->setText(c.Typed);
        const qint64 users = fx.Db().RowCount("users");
        fx.asked.clear();
        EXPECT_EQ(fx.flow.SaveClick(), c.Stored != nullptr);
        if (c.Stored) {
            EXPECT_TRUE(fx.asked.empty());
            const qint64 key = fx.Count("SELECT key FROM users WHERE last_name = 'Neu'");
            EXPECT_EQ(fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE user_id = ?", {key}).toString(),
                      c.Stored);
            continue;
        }
        ASSERT_EQ(fx.asked.size(), 1u);
        EXPECT_EQ(fx.asked[0].Kind, MessageKind::kError);
        EXPECT_TRUE(fx.asked[0].Text.contains(c.Says)) << fx.asked[0].Text.toStdString();
        EXPECT_TRUE(fx.asked[0].Text.contains(c.Named)) << fx.asked[0].Text.toStdString();
        EXPECT_EQ(fx.Db().RowCount("users"), users);
    }
}

// A Kyosho IC-Tag's tag has the letters A to F: the edit takes them in either case and no other
// character; Save keeps the tag by the decoders' rule and refuses it while another person holds
// it, however either of them was typed. The decoder's form of the tag then finds the new person.
TEST(Flow_UserAdministrationTest, TagIsTypedInEitherCaseAndRefusedWhileAnotherPersonHasIt) {
    // Keys are typed, so the edit filters them: in "00A1-B2 C4x" the dash, the space and the x are
    // dropped. Stored tags lose leading zeros and are upper case, so "a1b2c3" and "00A1B2C3" both
    // clash with Kaiser's "00a1b2c3"; nine hexadecimal digits are refused.
    struct Case {
        const char* Keys;   // typed on the keyboard
        const char* Shown;  // what the edit took
        const char* Stored; // nullptr: refused
        const char* Says;   // in the refusal
    };
    const Case cases[] = {
        {"00a1b2c4", "00a1b2c4", "A1B2C4", nullptr},
        {"00A1-B2 C4x", "00A1B2C4", "A1B2C4", nullptr},
        {"a1b2c3", "a1b2c3", nullptr, "Transponder A1B2C3 already belongs to Kaiser Karl"},
        {"00A1B2C3", "00A1B2C3", nullptr, "Transponder A1B2C3 already belongs to Kaiser Karl"},
        {"1a2b3c4d5", "1a2b3c4d5", nullptr, "at most 8 hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        TPersons fx([](TAdminFixture& db) { db.StorePerson("Kaiser", "Karl", "00a1b2c3"); });
        fx.flow.NewClick();
        fx.Type(fx.Form()->edtName, "Neu");
        // selectAll makes the typed keys replace the edit's initial text.
        fx.Form()->edtTransponder->selectAll();
        fx.Type(fx.Form()->edtTransponder, c.Keys);
        EXPECT_EQ(fx.Form()->edtTransponder->text(), c.Shown);
        const qint64 users = fx.Db().RowCount("users");
        fx.asked.clear();
        EXPECT_EQ(fx.flow.SaveClick(), c.Stored != nullptr);
        if (!c.Stored) {
            ASSERT_EQ(fx.asked.size(), 1u);
            EXPECT_TRUE(fx.asked[0].Text.contains(c.Says)) << fx.asked[0].Text.toStdString();
            EXPECT_EQ(fx.Db().RowCount("users"), users);
            continue;
        }
        EXPECT_TRUE(fx.asked.empty());
        const qint64 key = fx.Count("SELECT key FROM users WHERE last_name = 'Neu'");
        EXPECT_EQ(fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE user_id = ?", {key}).toString(),
                  c.Stored);
        // A lookup with leading zeros, as the decoders send it, still finds the new person stored
        // as "A1B2C4".
        const TKVX_UserAdds* found = fx.Db().MasterData().UserAdds()->FindByTransponder("00A1B2C4");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->User()->LastName, "Neu");
    }
}

namespace {
// A new person with his entry, stored through the person administration of the running program.
TKVX_UserAdds* AddThroughTheWindow(TFlow_UserAdministration& flow, const QString& last, const QString& first,
                                   const QString& transponder) {
    // Returns the flow's current entry after a successful save, null after a refused one.
    flow.NewClick();
    flow.Form()->edtName->setText(last);
    flow.Form()->edtPrename->setText(first);
    flow.Form()->edtTransponder->setText(transponder);
    return flow.SaveClick() ? flow.CurrentEntry() : nullptr;
}

// The fixture's ClickTree for a flow of the running program, with the same last-name-and-space
// match.
void ClickPerson(TFlow_UserAdministration& flow, const QString& lastName) {
    const QStandardItem* root = flow.Form()->TreeModel->item(0);
    for (int i = 0; i < root->rowCount(); ++i)
        if (root->child(i)->text().startsWith(lastName + " ")) {
            flow.Form()->tvClubs->setCurrentIndex(root->child(i)->index());
            flow.TreeClick();
            return;
        }
    ADD_FAILURE() << "no node " << lastName.toStdString();
}

// The item texts in row order.
QStringList Shown(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}
} // namespace

TEST(Flow_UserAdministrationTest, TheMainWindowsOverviewFollowsTheRaceDayParticipants) {
    // A heat that the race window starts by itself would lock the race day.
    TGuiRunningProgram program({}, TGuiRunningProgram::TAutoStart::Stopped);
    ASSERT_NE(App, nullptr);
    ASSERT_NE(program.Main().findChild<TGUI_RaceDlg*>(), nullptr);
    App->OpenUserAdministration();
    TFlow_UserAdministration& flow = *App->UserAdministrationFlow();
    TKVX_UserAdds* berg = AddThroughTheWindow(flow, "Berg", "Bea", "501");
    TKVX_UserAdds* adler = AddThroughTheWindow(flow, "Adler", "Eva", "502");
    ASSERT_TRUE(berg && adler);
    // The main window's pilot list is sorted by name: Adler comes before Berg though added after
    // him.
    const QListWidget* list = program.Main().PilotList();
    TKVX_Section* section = TAdmin_RaceDay::FirstSection();
    ASSERT_TRUE(TAdmin_RaceDay::Add(section, berg));
    EXPECT_EQ(Shown(list), QStringList({"Berg Bea"}));
    ASSERT_TRUE(TAdmin_RaceDay::Add(section, adler));
    EXPECT_EQ(Shown(list), QStringList({"Adler Eva", "Berg Bea"}));
    ASSERT_TRUE(TAdmin_RaceDay::Remove(section, berg));
    EXPECT_EQ(Shown(list), QStringList({"Adler Eva"}));
    // The core's overview count follows the list.
    EXPECT_EQ(Core->Overview()->Count(), 1);
}

TEST(Flow_UserAdministrationTest, RemovingARaceDayPersonTakesHimOffEveryListBeforeHeIsFreed) {
    // A heat that the race window starts by itself would lock the race day.
    TGuiRunningProgram program({}, TGuiRunningProgram::TAutoStart::Stopped);
    ASSERT_NE(App, nullptr);
    ASSERT_NE(program.Main().findChild<TGUI_RaceDlg*>(), nullptr);
    // The race day must be open before anyone is added.
    ASSERT_FALSE(TAdmin_RaceDay::Locked());
    App->OpenUserAdministration();
    TFlow_UserAdministration& flow = *App->UserAdministrationFlow();
    flow.Ask = [](const QString&, quint8, quint16) { return quint8(0); }; // OK
    TKVX_UserAdds* berg = AddThroughTheWindow(flow, "Berg", "Bea", "501");
    TKVX_UserAdds* adler = AddThroughTheWindow(flow, "Adler", "Eva", "502");
    ASSERT_TRUE(berg && adler);
    TKVX_Section* section = TAdmin_RaceDay::FirstSection();
    ASSERT_TRUE(TAdmin_RaceDay::Add(section, berg));
    ASSERT_TRUE(TAdmin_RaceDay::Add(section, adler));
    App->OpenParticipants();
    ASSERT_NE(App->ParticipantsFlow(), nullptr);
    // As after a finished heat: the overview lists the group's members.
    TRace_Overview* overview = Core->Overview();
    overview->Refresh();
    QListWidget* list = program.Main().PilotList();
    ASSERT_EQ(Shown(list), QStringList({"Adler Eva", "Berg Bea"}));

    // A removal in the persons window must reach the pilot list, the overview and the participants
    // window's candidates once Settle has run.
    ClickPerson(flow, "Adler");
    ASSERT_TRUE(flow.RemoveClick());
    TGuiRunningProgram::Settle();
    EXPECT_EQ(Shown(list), QStringList({"Berg Bea"}));
    ASSERT_EQ(overview->Count(), 1);
    EXPECT_EQ(App->ParticipantsFlow()->Candidates()->Count(), 1);
    // Right click > Remove driver and Enter on every name the list still shows: each finds a
    // live entry (a registered driver stays).
    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        list->item(row)->setSelected(true);
        EXPECT_FALSE(overview->RemoveSelected());
    }
    EXPECT_EQ(Shown(list), QStringList({"Berg Bea"}));
}

TEST(Flow_UserAdministrationTest, PersonNodesShowThePersonPicture) {
    TGuiRunningProgram program;
    App->OpenUserAdministration();
    TFlow_UserAdministration& flow = *App->UserAdministrationFlow();
    ASSERT_NE(AddThroughTheWindow(flow, "Berg", "Bea", "501"), nullptr);
    QTreeView* tree = flow.Form()->tvClubs;
    const QModelIndex node = flow.Form()->TreeModel->item(0)->child(0)->index();
    EXPECT_EQ(node.data(kTreeItemImageRole).toInt(), 3);
    // Resized so that the node's row has room for picture and name.
    flow.Form()->resize(1000, 600);
    // Not selected, so that the picture is drawn as it is.
    tree->setCurrentIndex(flow.Form()->TreeModel->index(0, 0));
    tree->clearSelection();
    TGuiRunningProgram::Settle();
    // A valid visualRect means the row is laid out; only that rectangle is grabbed.
    const QRect row = tree->visualRect(node);
    ASSERT_TRUE(row.isValid());
    const QImage shot = tree->viewport()->grab(row).toImage();
    const QImage picture = QImage(program.Folder().File("Images/Person.png"));
    ASSERT_FALSE(picture.isNull());
    // The blue of the person's body, drawn before the name.
    const QColor body = picture.pixelColor(8, 14);
    // More than 10 pixels of the colour at (8, 14) in the picture mean the picture was drawn in
    // the row; the match is on the exact colour, hence the unselected node.
    int bodyPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            bodyPixels += shot.pixelColor(x, y) == body;
    EXPECT_GT(bodyPixels, 10);
}

// Persons applies the race window's rule to the numbers of the running heat's drivers: an unknown
// car's number is refused for every person, as another person's is, while a person may keep or
// change the number his car joined the heat by. His driver in the heat carries what Persons stores
// for him; nobody else's number changes.
TEST(Flow_UserAdministrationTest, ANumberADriverOfTheRunningHeatHoldsIsRefusedForEverybodyButHisPerson) {
    // Meier (1001) and Weiss (3002) are stored, and a heat runs with Meier's car at 1000 and an
    // unknown car 4242 at 2000, giving two drivers. Each case checks the refusal text, what is
    // stored for both persons and what Meier's driver carries.
    struct Case {
        const char* Situation;
        const char* Person; // nullptr: a new person
        const char* Typed;
        const char* Says;  // in the refusal; nullptr: stored
        const char* Meier; // Meier's number afterwards, stored and carried by his driver of the heat
        const char* Weiss; // Weiss's stored number afterwards
    };
    // "004242" is refused like "4242": numbers are compared by value against the heat's drivers as
    // well.
    const Case cases[] = {
        {"Weiss takes Meier's number", "Weiss", "1001", "Transponder 1001 already belongs to Meier Hans", "1001",
         "3002"},
        {"Weiss takes the unknown car's number", "Weiss", "004242",
         "Transponder 4242 already belongs to driver 4242 of this heat", "1001", "3002"},
        {"Meier takes the unknown car's number", "Meier", "4242",
         "Transponder 4242 already belongs to driver 4242 of this heat", "1001", "3002"},
        {"a new person takes the unknown car's number", nullptr, "4242",
         "Transponder 4242 already belongs to driver 4242 of this heat", "1001", "3002"},
        {"Meier keeps his number", "Meier", "1001", nullptr, "1001", "3002"},
        {"Meier is given a new number", "Meier", "2002", nullptr, "2002", "3002"},
        {"Weiss is given a free number", "Weiss", "5005", nullptr, "1001", "5005"},
    };
    // Each case on its own: a failed assertion ends only its case.
    const auto run = [](const Case& c) {
        TRaceFixture fx{QStringList()};
        TKVX_UserAdds* meier = fx.StorePerson("Meier", "Hans", "1001");
        TKVX_UserAdds* weiss = fx.StorePerson("Weiss", "Walter", "3002");
        fx.Prepare();
        fx.Start();
        // The unknown car joins as a driver named by its number, which the refusals quote.
        fx.PassAt("1001", 1000);
        fx.PassAt("4242", 2000);
        ASSERT_EQ(fx.Group()->ParticipantCount(), 2);
        TKVX_UserAdds* driver = fx.Member("1001");
        ASSERT_NE(driver, nullptr);
        ASSERT_EQ(driver->User()->FullName().trimmed(), "Meier Hans");
        const TKVX_UserAdds* unknown = fx.Member("4242");
        ASSERT_NE(unknown, nullptr);

        TFlow_UserAdministration flow;
        QStringList told;
        flow.Ask = [&told](const QString& text, quint8, quint16) {
            told << text;
            return quint8(0);
        };
        flow.Show();
        if (c.Person) {
            ClickPerson(flow, c.Person);
        } else {
            flow.NewClick();
            flow.Form()->edtName->setText("Neu");
        }
        // setText writes the transponder directly.
        flow.Form()->edtTransponder->setText(c.Typed);
        const qint64 users = fx.Db().RowCount("users");
        EXPECT_EQ(flow.SaveClick(), c.Says == nullptr);
        const auto stored = [&fx](const TKVX_UserAdds* entry) {
            return fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE key = ?", {entry->Key}).toString();
        };
        if (c.Says) {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(c.Says)) << told[0].toStdString();
            EXPECT_EQ(fx.Db().RowCount("users"), users);
            EXPECT_EQ(flow.Form()->edtTransponder->text(), c.Typed);
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        }
        // Meier's driver carries his stored number after each case, also the changed "2002".
        EXPECT_EQ(driver->Transponder1, c.Meier);
        EXPECT_EQ(stored(meier), c.Meier);
        EXPECT_EQ(stored(weiss), c.Weiss);
        // The unknown car's driver keeps 4242 and the heat keeps two drivers whatever is saved.
        EXPECT_EQ(unknown->Transponder1, "4242");
        EXPECT_EQ(fx.Group()->ParticipantCount(), 2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Situation);
        run(c);
    }
}

// Renaming a person whose car is in the heat renames his driver there; Weiss is not in the heat,
// so his rename leaves both drivers as they were.
TEST(Flow_UserAdministrationTest, ARenamedPersonWhoseCarJoinedTheRunningHeatIsShownThereUnderHisNewName) {
    struct Case {
        const char* Situation;
        const char* Person;
        const char* LastName;
        const char* Transponder;
        const char* Meier;   // the name of Meier's driver afterwards
        const char* Unknown; // the name of the car that belongs to nobody afterwards
    };
    const Case cases[] = {
        {"Meier renamed", "Meier", "Maier", "1001", "Maier Hans", "4242"},
        {"Meier renamed and given a new number", "Meier", "Maier", "2002", "Maier Hans", "4242"},
        {"Weiss, who is not in the heat, renamed", "Weiss", "Weisz", "3002", "Meier Hans", "4242"},
    };
    const auto run = [](const Case& c) {
        TRaceFixture fx{QStringList()};
        fx.StorePerson("Meier", "Hans", "1001");
        fx.StorePerson("Weiss", "Walter", "3002");
        fx.Prepare();
        fx.Start();
        fx.PassAt("1001", 1000);
        fx.PassAt("4242", 2000);
        TKVX_UserAdds* driver = fx.Member("1001");
        const TKVX_UserAdds* unknown = fx.Member("4242");
        ASSERT_TRUE(driver && unknown);

        TFlow_UserAdministration flow;
        flow.Ask = [](const QString&, quint8, quint16) { return quint8(0); };
        flow.Show();
        ClickPerson(flow, c.Person);
        flow.Form()->edtName->setText(c.LastName);
        flow.Form()->edtTransponder->setText(c.Transponder);
        ASSERT_TRUE(flow.SaveClick());
        EXPECT_EQ(driver->User()->FullName().trimmed().toStdString(), c.Meier);
        EXPECT_EQ(unknown->User()->FullName().trimmed().toStdString(), c.Unknown);
        EXPECT_EQ(fx.Group()->ParticipantCount(), 2);
        // His next passing still counts in his one row.
        fx.PassAt(c.Transponder == QString("2002") ? "2002" : "1001", 8000);
        // The passing at 8000 adds no driver: with the one at 1000 it makes one lap in the same
        // row, also after Meier's number changed to 2002.
        EXPECT_EQ(fx.Group()->ParticipantCount(), 2);
        EXPECT_EQ(driver->CurrentResults()->Laps, 1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Situation);
        run(c);
    }
}
