// The race-day participants window: every way of adding and removing, the refusals while a
// heat runs, the search and the drag rules.
#include "Flow_Participants.h"

#include "AdminFixture.h"
#include "Admin_RaceDay.h"
#include "App.h"
#include "Core.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "FlashFiler_DataModule.h"
#include "Flow_QualyRace.h"
#include "Flow_UserAdministration.h"
#include "GUI_Participants.h"
#include "GUI_RaceDlg.h"
#include "GUI_RaceGridModel.h"
#include "GUI_UserAdministration.h"
#include "GuiRunningProgram.h"
#include "KVX_Group.h"
#include "KVX_Lap.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Race_GroupManager.h"
#include "Race_ParticipantManager.h"
#include "RobiLapSimulator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {
// Builds the race-day window over three stored persons with transponders 1001 to 1003. The rows
// are written before Load so that the loaded master data holds them, and the flow is shown only
// after loading, so its grid starts with three candidates and its tree with no participant.
struct TRaceDayWindow : TAdminFixture {
    TRaceDayWindow() {
        StorePerson("Rossi", "Vale", "1001");
        StorePerson("Biaggi", "Max", "1002");
        StorePerson("Capirossi", "Loris", "1003");
        EXPECT_TRUE(Load());
        flow.Show();
    }
    TGUI_ParticipantsDlg* Form() const { return flow.Form(); }
    // Scans the grid's displayed rows and maps each through RecordEntry to its entry's person, so
    // the row found follows the grid's sort, not the storing order; returns -1 when no row has
    // that last name, which makes Focus pass an invalid index.
    int DisplayRow(const QString& lastName) const {
        for (int row = 0; row < Form()->UserView->rowCount(); ++row)
            if (flow.RecordEntry(row)->User()->LastName == lastName)
                return row;
        return -1;
    }
    // Column 1 carries the current index; the ID and club columns are hidden, as the first test
    // checks.
    void Focus(const QString& lastName) {
        Form()->cxUserTable->setCurrentIndex(Form()->UserView->index(DisplayRow(lastName), 1));
    }
    // Reads only the children of the tree's first top-level item; the root check in the loop
    // condition makes a missing root give an empty list too.
    QStringList TreeTexts() const {
        QStringList texts;
        const QStandardItem* root = Form()->TreeModel->item(0);
        for (int i = 0; root && i < root->rowCount(); ++i)
            texts << root->child(i)->text();
        return texts;
    }
    // Sets the tree's current index and then calls TreeClick itself, as a click would; the child
    // index must exist under the root.
    void ClickTree(int child) {
        Form()->tvParticipantTree->setCurrentIndex(Form()->TreeModel->item(0)->child(child)->index());
        flow.TreeClick();
    }
    // Sends an unmodified key press directly to the grid table, whichever widget has focus; text
    // is the character the search can take from the event, empty for keys such as F3 or Escape.
    void Key(Qt::Key key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(Form()->cxUserTable, &press);
    }
    // Participants counts the section's participants in memory and PilotRows the rows of the pilot
    // table, so tests can check that both change together.
    int Participants() const { return Section()->ParticipantManager()->Count(); }
    qint64 PilotRows() const { return Count("SELECT COUNT(*) FROM pilot"); }

    TFlow_Participants flow;
};
} // namespace

// The persons were stored as Rossi, Biaggi, Capirossi; the grid shows them as "Last First" sorted
// by last name, with the count label at 3. With no row focused both buttons stay disabled, and the
// tree has its single root without children.
TEST(Flow_ParticipantsTest, GridListsTheSectionsPersonsByNameWithTheirCount) {
    TRaceDayWindow fx;
    EXPECT_EQ(fx.Form()->pnlItemCount->text(), "3");
    const QStringList order = {"Biaggi Max", "Capirossi Loris", "Rossi Vale"};
    for (int row = 0; row < order.size(); ++row)
        EXPECT_EQ(fx.Form()->UserView->index(row, TGUI_ParticipantsDlg::kColumnName).data().toString(), order[row]);
    EXPECT_TRUE(fx.Form()->cxUserTable->isColumnHidden(TGUI_ParticipantsDlg::kColumnID));
    EXPECT_TRUE(fx.Form()->cxUserTable->isColumnHidden(TGUI_ParticipantsDlg::kColumnClub));
    EXPECT_FALSE(fx.Form()->btnAddPilot->isEnabled());
    EXPECT_FALSE(fx.Form()->btnRemovePilot->isEnabled());
    ASSERT_EQ(fx.Form()->TreeModel->rowCount(), 1);
    EXPECT_TRUE(fx.TreeTexts().isEmpty());
}

// Each way gets a fresh fixture, so every pass starts from an empty race day and the counts below
// are those of one add.
TEST(Flow_ParticipantsTest, EveryWayOfAddingPutsTheFocusedPersonOnTheRaceDay) {
    const char* ways[] = {"button", "double click", "Enter", "drop on the tree"};
    for (const char* way : ways) {
        TRaceDayWindow fx;
        fx.Focus("Rossi");
        EXPECT_TRUE(fx.Form()->btnAddPilot->isEnabled()) << way;
        EXPECT_FALSE(fx.Form()->btnRemovePilot->isEnabled()) << way;
        const std::string name = way;
        // The drop case calls DragDrop with the tree as target and the grid as source, the same
        // argument order DragOver takes.
        if (name == "button")
            fx.Form()->btnAddPilot->click();
        else if (name == "double click")
            emit fx.Form()->cxUserTable->doubleClicked(fx.Form()->cxUserTable->currentIndex());
        else if (name == "Enter")
            fx.Key(Qt::Key_Return, "\r");
        else
            fx.flow.DragDrop(fx.Form()->tvParticipantTree, fx.Form()->cxUserTable);
        // Memory, database and tree are checked together: participant manager and group, one pilot
        // row, and a tree node numbered 1 for the first participant.
        EXPECT_TRUE(fx.Section()->ParticipantManager()->Contains(fx.Entry("Rossi"))) << way;
        EXPECT_TRUE(fx.Group()->Contains(fx.Entry("Rossi"))) << way;
        EXPECT_EQ(fx.PilotRows(), 1) << way;
        EXPECT_EQ(fx.TreeTexts(), QStringList{"Nr. 1 - Rossi Vale"}) << way;
        // The grid selection is cleared after every add.
        EXPECT_EQ(fx.flow.CurrentEntry(), nullptr) << way;
        // With the selection cleared neither add nor remove has a person to act on, so both
        // buttons are disabled.
        EXPECT_FALSE(fx.Form()->btnAddPilot->isEnabled()) << way;
        EXPECT_FALSE(fx.Form()->btnRemovePilot->isEnabled()) << way;
    }
}

// The second add of the same focused person leaves the manager, the group, the pilot table and the
// tree at one each.
TEST(Flow_ParticipantsTest, AddingAParticipantTwiceChangesNothing) {
    TRaceDayWindow fx;
    fx.Focus("Rossi");
    fx.flow.AddPilotClick();
    fx.Focus("Rossi");
    fx.flow.AddPilotClick();
    EXPECT_EQ(fx.Participants(), 1);
    EXPECT_EQ(fx.Group()->Members().Count(), 1);
    EXPECT_EQ(fx.PilotRows(), 1);
    EXPECT_EQ(fx.TreeTexts().size(), 1);
}

// Runs the removal once by the button and once by a drop from the tree onto the grid, each on a
// fresh fixture with all three persons added.
TEST(Flow_ParticipantsTest, TreeClickChoosesTheParticipantAndRemoveOrDropTakesHimOff) {
    for (bool byDrop : {false, true}) {
        TRaceDayWindow fx;
        fx.flow.AddPilotsClick();
        ASSERT_EQ(fx.TreeTexts(), (QStringList{"Nr. 1 - Biaggi Max", "Nr. 2 - Capirossi Loris", "Nr. 3 - Rossi Vale"}));
        // Child 1 is the second node, Capirossi's; a tree selection enables only remove.
        fx.ClickTree(1);
        EXPECT_EQ(fx.flow.CurrentEntry(), fx.Entry("Capirossi"));
        EXPECT_FALSE(fx.Form()->btnAddPilot->isEnabled());
        EXPECT_TRUE(fx.Form()->btnRemovePilot->isEnabled());
        if (byDrop)
            fx.flow.DragDrop(fx.Form()->cxUserTable, fx.Form()->tvParticipantTree);
        else
            fx.Form()->btnRemovePilot->click();
        EXPECT_FALSE(fx.Section()->ParticipantManager()->Contains(fx.Entry("Capirossi")));
        EXPECT_FALSE(fx.Group()->Contains(fx.Entry("Capirossi")));
        EXPECT_EQ(fx.PilotRows(), 2);
        // Rossi keeps "Nr. 3" after Capirossi leaves: the remaining participants are not
        // renumbered.
        EXPECT_EQ(fx.TreeTexts(), (QStringList{"Nr. 1 - Biaggi Max", "Nr. 3 - Rossi Vale"}));
        // The entry itself stays registered for the section.
        EXPECT_EQ(fx.Count("SELECT COUNT(*) FROM user_adds"), 3);
    }
}

// AddPilotsClick adds the persons in the grid's order, not in the storing order, so group members
// and pilot rows come out as Biaggi, Capirossi, Rossi.
TEST(Flow_ParticipantsTest, AddAllFollowsTheDisplayOrderAndRemoveAllEmptiesTheRaceDay) {
    TRaceDayWindow fx;
    fx.flow.AddPilotsClick();
    const std::vector<QString> order = {"Biaggi", "Capirossi", "Rossi"};
    ASSERT_EQ(fx.Group()->Members().Count(), 3);
    // Row i of the pilot table ordered by key must hold the key of the i-th name's entry: with i =
    // 0 the first written row belongs to Biaggi.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fx.Group()->Members().GetItem(i)->User()->LastName, order[size_t(i)]);
        // Pilot rows were written in the same order.
        EXPECT_EQ(fx.Count("SELECT pilot_id FROM pilot ORDER BY key LIMIT 1 OFFSET ?", {i}),
                  qint64(fx.Entry(order[size_t(i)])->Key));
    }
    EXPECT_EQ(fx.TreeTexts().size(), 3);

    fx.flow.RemovePilotsClick();
    EXPECT_EQ(fx.Participants(), 0);
    EXPECT_EQ(fx.Group()->Members().Count(), 0);
    EXPECT_EQ(fx.PilotRows(), 0);
    EXPECT_TRUE(fx.TreeTexts().isEmpty());
    // RemovePilotsClick clears the participant nodes but keeps the root item.
    EXPECT_EQ(fx.Form()->TreeModel->rowCount(), 1);
    EXPECT_FALSE(fx.Form()->btnRemovePilot->isEnabled());
}

// For each of the two refusing states, one participant is added while no heat runs, then the state
// is set and every add and remove path is tried; afterwards memory, table and tree must still show
// Biaggi alone.
TEST(Flow_ParticipantsTest, WhileAHeatRunsOrItsTimeIsOverNoActionChangesAnything) {
    for (quint8 state : {TCore_RaceManager::kRunning, TCore_RaceManager::kTimeOver}) {
        TRaceDayWindow fx;
        fx.Focus("Biaggi");
        fx.flow.AddPilotClick();
        ASSERT_EQ(fx.Participants(), 1);
        fx.Manager().SetHeatState(state);

        // Rossi is focused again before the drop, so the drop has a focused person whatever the
        // refused add did to the selection.
        fx.Focus("Rossi");
        fx.flow.AddPilotClick();
        fx.Focus("Rossi");
        fx.flow.DragDrop(fx.Form()->tvParticipantTree, fx.Form()->cxUserTable);
        fx.flow.AddPilotsClick();
        fx.ClickTree(0);
        fx.flow.RemovePilotClick();
        fx.ClickTree(0);
        fx.flow.DragDrop(fx.Form()->cxUserTable, fx.Form()->tvParticipantTree);
        fx.flow.RemovePilotsClick();

        // The state is streamed as an int so a failure names the state it happened in.
        EXPECT_EQ(fx.Participants(), 1) << int(state);
        EXPECT_EQ(fx.Group()->Members().Count(), 1) << int(state);
        EXPECT_TRUE(fx.Group()->Contains(fx.Entry("Biaggi"))) << int(state);
        EXPECT_EQ(fx.PilotRows(), 1) << int(state);
        EXPECT_EQ(fx.TreeTexts(), QStringList{"Nr. 1 - Biaggi Max"}) << int(state);
        // The heat state is set back at the end of each pass, so it does not carry into the next
        // one.
        fx.Manager().SetHeatState(TCore_RaceManager::kNoHeat);
    }
}

TEST(Flow_ParticipantsTest, TypingSearchesTheNamesAndEscHidesThePanel) {
    TRaceDayWindow fx;
    fx.Key(Qt::Key_R, "r");
    fx.Key(Qt::Key_O, "o");
    EXPECT_TRUE(fx.Form()->pnlUserSearch->isVisible());
    EXPECT_EQ(fx.Form()->pnlUserSearch->text(), "ro");
    // "ro" is in Capirossi before Rossi in display order; F3 moves on.
    EXPECT_EQ(fx.flow.CurrentEntry(), fx.Entry("Capirossi"));
    // A search hit focuses the row, which enables add just as a manual focus does.
    EXPECT_TRUE(fx.Form()->btnAddPilot->isEnabled());
    // F3 searches on from the current row with the same text; Biaggi has no "ro", so the two hits
    // are Capirossi and then Rossi.
    fx.Key(Qt::Key_F3);
    EXPECT_EQ(fx.flow.CurrentEntry(), fx.Entry("Rossi"));
    // Escape hides the panel and empties the search text, so the next typed key starts a new
    // search.
    fx.Key(Qt::Key_Escape);
    EXPECT_FALSE(fx.Form()->pnlUserSearch->isVisible());
    EXPECT_TRUE(fx.flow.SearchText().isEmpty());
}

// The cases show two different rules: the grid also takes a tree view that is not this window's,
// but not itself and not a missing source, while the tree takes only this window's grid, not
// another table and not itself.
TEST(Flow_ParticipantsTest, GridTakesDragsOnlyFromTheTreeAndTheTreeOnlyFromTheGrid) {
    TRaceDayWindow fx;
    QTableView other;
    QTreeView otherTree;
    struct Case {
        QObject* Target;
        QObject* Source;
        bool Accepted;
    };
    const Case cases[] = {
        {fx.Form()->cxUserTable, fx.Form()->tvParticipantTree, true},
        {fx.Form()->cxUserTable, &otherTree, true},
        {fx.Form()->cxUserTable, fx.Form()->cxUserTable, false},
        {fx.Form()->cxUserTable, nullptr, false},
        {fx.Form()->tvParticipantTree, fx.Form()->cxUserTable, true},
        {fx.Form()->tvParticipantTree, &other, false},
        {fx.Form()->tvParticipantTree, fx.Form()->tvParticipantTree, false},
    };
    // DragOver gets target first and source second; the case index is streamed so a failure points
    // to its row.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(fx.flow.DragOver(cases[i].Target, cases[i].Source), cases[i].Accepted) << i;
}

// The grid font the window gets after it is built gives every row of the person list the height
// its text needs: rows never overlap, whichever the size.
TEST(Flow_ParticipantsTest, PersonRowsAreAsHighAsTheGridFontNeeds) {
    // The fixture is built first, so the font is changed on a window that already exists.
    TRaceDayWindow fx;
    QTableView* table = fx.Form()->cxUserTable;
    // The 24 point step comes after the 8 point one, so rows must grow again after a smaller font
    // was set.
    for (int size : {16, 8, 24}) {
        QFont font = table->font();
        font.setPointSize(size);
        table->setFont(font);
        // processEvents lets the font change reach the table's layout before row heights are read.
        QApplication::processEvents();
        ASSERT_EQ(table->model()->rowCount(), 3);
        // With a font whose metrics height is 20 pixels, every row must be at least 22 pixels
        // high.
        const int textHeight = QFontMetrics(font).height();
        for (int row = 0; row < 3; ++row)
            EXPECT_GE(table->rowHeight(row), textHeight + 2) << size << " row " << row;
        // The distance between the tops of rows 1 and 2 checks the pitch the view actually lays
        // out, besides the height it reports per row.
        EXPECT_GE(table->rowViewportPosition(2) - table->rowViewportPosition(1), textHeight + 2) << size;
    }
}

namespace {
// A passing as the decoder hands it over.
void Pass(const QString& transponder, quint32 time) {
    // Each call builds a fresh lap with the transponder text and time; ProcessPassing takes
    // ownership through the moved unique_ptr.
    auto lap = std::make_unique<TKVX_Lap>();
    lap->TxNr = transponder;
    lap->LTime = time;
    Core->RaceManager()->ProcessPassing(std::move(lap));
}

// Runs a select through the core's database client; the callback overwrites count for each row, so
// the result is the last row's first column, and -1 when the query returns no row.
qint64 Count(const QString& sql, const QVariantList& values) {
    qint64 count = -1;
    Core->Client()->SelectSql(sql, values, [&count](const QSqlRecord& row) { count = row.value(0).toLongLong(); });
    return count;
}
} // namespace

// The race day as it went: persons entered (one with a Kyosho tag typed in lower case), the
// race window's first heat run by the cars alone, and after its finish the cars passing the
// prepared heat join it as provisional drivers. "Add all persons" then leaves each person in the
// grid once, and every passing of the next heat is one row of the person whose car it is.
TEST(Flow_ParticipantsTest, AddAllAfterCarsJoinedThePreparedHeatLeavesEachPersonOnceWithEveryPassing) {
    // A full running program, unlike the fixture tests above, so the race window runs its own
    // first heat.
    TGuiRunningProgram program;
    ASSERT_NE(App, nullptr);
    App->OpenUserAdministration();
    TFlow_UserAdministration& persons = *App->UserAdministrationFlow();
    QStringList told;
    // Every question is answered with 0 and its text kept, so a refused save shows in the
    // assertion message what the program said.
    persons.Ask = [&told](const QString& text, quint8, quint16) {
        told << text;
        return quint8(0); // OK
    };
    struct Person {
        const char* Last;
        const char* First;
        const char* Typed;
        const char* Sent;
    };
    // Typed is what goes into the person's edit, Sent what the passings carry: "01002" passes as
    // "1002" and the lower-case tag in upper case, so the save must store the form that a passing
    // is looked up by.
    const Person people[] = {
        {"Adler", "Eva", "1001", "1001"}, {"Berg", "Bea", "01002", "1002"}, {"Conti", "Carl", "00a1b2c3", "00A1B2C3"}};
    for (const Person& p : people) {
        persons.NewClick();
        persons.Form()->edtName->setText(p.Last);
        persons.Form()->edtPrename->setText(p.First);
        persons.Form()->edtTransponder->setText(p.Typed);
        ASSERT_TRUE(persons.SaveClick()) << p.Last << ": " << told.join("; ").toStdString();
    }
    TFlow_QualyRace* race = App->RaceFlow();
    ASSERT_NE(race, nullptr);
    race->Ui().PrintWizard = [](const QString&) {};
    QStringList errors;
    race->Ui().ShowError = [&errors](const QString& text) { errors << text; };
    TCore_RaceManager* manager = Core->RaceManager();
    // Collects the drivers' names of the race grid, sorted and joined, so comparisons do not
    // depend on row order.
    const auto grid = [race] {
        QStringList drivers;
        for (int row = 0; row < race->Form()->Model->rowCount(); ++row)
            drivers << race->Form()->Model->Row(row)->Driver;
        drivers.sort();
        return drivers.join(", ").toStdString();
    };
    const std::string everyone = "Adler Eva, Berg Bea, Conti Carl";

    // The heat the window starts by itself, run by cars whose drivers are not on the race day.
    ASSERT_TRUE(WaitUntil([manager] { return manager->HeatState() == TCore_RaceManager::kRunning; }, 30000));
    // After waiting up to 30000 ms for the window's own heat, each car passes at 1000 and 21000;
    // none of the persons is a participant yet, and still all three show up as drivers.
    for (const quint32 time : {1000u, 21000u})
        for (const Person& p : people)
            Pass(p.Sent, time);
    TGuiRunningProgram::Settle();
    EXPECT_EQ(grid(), everyone);
    // Finishing leaves the next heat prepared, which the cars join at 40000 before any participant
    // is added.
    race->FinishRace();
    TGuiRunningProgram::Settle();
    ASSERT_EQ(manager->HeatState(), TCore_RaceManager::kPrepared);

    // The cars pass the prepared heat and join it again.
    for (const Person& p : people)
        Pass(p.Sent, 40000);
    TGuiRunningProgram::Settle();
    ASSERT_EQ(grid(), everyone);

    App->OpenParticipants();
    ASSERT_NE(App->ParticipantsFlow(), nullptr);
    // Adding all persons now must not add a second row next to each car's provisional driver.
    App->ParticipantsFlow()->AddPilotsClick();
    TGuiRunningProgram::Settle();
    EXPECT_EQ(grid(), everyone);
    TKVX_Group* group = TAdmin_RaceDay::FirstSection()->QualyGroupManager()->GetGroup(0);
    ASSERT_EQ(group->ParticipantCount(), 3);
    // AutoCreated is false for every member, so the group holds the persons' own entries and not
    // drivers created by the cars.
    for (const TKVX_UserAdds* member : group->Members())
        EXPECT_FALSE(member->AutoCreated) << member->User()->FullName().toStdString();

    // The next heat: every passing is one row, of the person whose car sent it.
    const qint64 before = Count("SELECT ifnull(max(key), 0) FROM laps", {});
    race->StartRace();
    ASSERT_EQ(manager->HeatState(), TCore_RaceManager::kRunning);
    // Three passings per car at 1000, 21000 and 41000: three rows per person, nine in all.
    for (const quint32 time : {1000u, 21000u, 41000u})
        for (const Person& p : people)
            Pass(p.Sent, time);
    TGuiRunningProgram::Settle();
    EXPECT_EQ(grid(), everyone);
    for (const TKVX_UserAdds* member : group->Members()) {
        SCOPED_TRACE(member->User()->FullName().toStdString());
        // Rows are counted by the pilot id each member reports, and must agree with the passings
        // counted in its results.
        EXPECT_EQ(Count("SELECT count(*) FROM laps WHERE key > ? AND pilot_id = ?", {before, member->PilotId(3)}), 3);
        EXPECT_EQ(member->CurrentResults()->PassingCount(), 3);
    }
    EXPECT_EQ(Count("SELECT count(*) FROM laps WHERE key > ?", {before}), 9);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    // Closes the program explicitly while told and errors, which its callbacks write into, are
    // still alive.
    program.Close();
}
