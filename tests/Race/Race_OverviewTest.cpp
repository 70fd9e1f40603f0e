/*
 * Tests the race overview: the list of the current group's members, how it sorts them, removing
 * provisional members, printing on Return, previewing and right-click selection. TOverviewRig
 * builds a race fixture, a panel holding a list widget, and an overview whose services are lambdas
 * that only record each call into the rig's counters and lists. Lap-list creation either writes a
 * small HTML file under the database folder or returns "-", and printing succeeds or fails as the
 * flags say. Each test adds members and then calls SectionChanged so that the list is filled.
 */
#include "Race_Overview.h"

#include "Core_TextIds.h"
#include "GUI_BaseForm.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "RaceFixture.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A race with its group, the main window's list and panel, and an overview whose outside
// calls are recorded.
struct TOverviewRig {
    // Every service lambda captures this, so the rig has to stay where it was built for as long as
    // the overview exists.
    TOverviewRig() {
        TRace_Overview::TServices services;
        services.CreateLapList = [this](const TKVX_Group&, const TKVX_UserAdds& entry) {
            ++LapLists;
            // "-" stands for a lap list that was not written, and the overview must report that as
            // an error instead of printing or previewing it.
            if (!WriteLapLists)
                return QStringLiteral("-");
            // The Reports folder may not exist yet. The file is named after the transponder, so a
            // member added as "1001" gives a path ending in 1001.html.
            QDir().mkpath(Race.Db().Folder().Path() + "Reports");
            const QString file = Race.Db().Folder().Path() + "Reports/" + entry.Transponder1 + ".html";
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write("<html><body>laps</body></html>");
            return file;
        };
        services.PrintWithWizard = [this](const QString& file) { Wizard << file; };
        services.Preview = [this](const QString& file) { Previews << file; };
        services.PrintToAllPrinters = [this](const QString& file) {
            Printed << file;
            // Returning PrintWorks lets a case make printing fail after the lap list was written.
            return PrintWorks;
        };
        services.ShowError = [this](const QString& text) { Errors << text; };
        services.Discharge = [this](qint32 carNumber) { Discharged << carNumber; };
        services.RefreshDisplay = [this] { ++Refreshes; };
        services.EventName = [] { return QStringLiteral("Club Cup"); };
        services.FirstSection = [this] { return Race.Section(); };
        Overview = std::make_unique<TRace_Overview>(&List, &Panel, services);
    }
    // Destroys the overview before the list and panel it was handed.
    ~TOverviewRig() { Overview.reset(); }

    QStringList Names() const {
        QStringList names;
        for (int i = 0; i < List.count(); ++i)
            names << List.item(i)->text();
        return names;
    }
    // Matches on the start of the text because each row shows the last name followed by the first
    // name. Returns -1 when no row matches.
    int RowOf(const QString& name) const {
        for (int i = 0; i < List.count(); ++i)
            if (List.item(i)->text().startsWith(name))
                return i;
        return -1;
    }
    // A provisional member, as a passing of an unknown transponder adds one.
    void AddProvisional(const QString& transponder) {
        // The member's last name is the transponder, so RowOf can find the member by it.
        auto user = std::make_unique<TKVX_User>();
        user->LastName = transponder;
        auto entry = std::make_unique<TKVX_UserAdds>();
        entry->AutoCreated = true;
        entry->Transponder1 = transponder;
        entry->AdoptUser(std::move(user));
        Race.Section()->PrepareQualyEntry(entry.get());
        Race.Group()->AppendProvisional(std::move(entry));
    }

    // Panel is declared before List. List is then destroyed first and detaches from its parent, so
    // Panel never deletes a member object.
    TRaceFixture Race{{}};
    QWidget Panel;
    QListWidget List{&Panel};
    std::unique_ptr<TRace_Overview> Overview;
    bool WriteLapLists = true;
    bool PrintWorks = true;
    int LapLists = 0;
    int Refreshes = 0;
    QStringList Wizard, Previews, Printed, Errors;
    QList<qint32> Discharged;
};

class OverviewTest : public ::testing::Test, public TOverviewRig {};

TEST_F(OverviewTest, ShowsTheCurrentGroupSortedByNameInTheLanguagesOrder) {
    Overview->Refresh();
    EXPECT_EQ(List.count(), 0); // no section yet
    for (const char* name : {"berger", "Zorn", "Berger", "Adams", "Berger", "Öztürk"})
        Race.AddMember(QString("10%1").arg(List.count() + Race.Group()->ParticipantCount()), name);
    // The panel is hidden so the check that follows shows that SectionChanged makes it visible
    // again.
    Panel.hide();
    Overview->SectionChanged();
    EXPECT_TRUE(Overview->IsPanelVisible());
    EXPECT_EQ(Overview->EventName(), "Club Cup");
    // Umlauts beside their letters; names equal but for case upper case first.
    EXPECT_EQ(Names(), QStringList({"Adams First", "Berger First", "Berger First", "berger First", "Öztürk First",
                                    "Zorn First"}));
    // The two equal names keep the group's order.
    EXPECT_EQ(Overview->Entry(1), Race.Group()->GetParticipant(2));
    // The group holds berger, Zorn, Berger, Adams, Berger and Öztürk at 0 to 5, so the two
    // "Berger" entries are 2 and 4.
    EXPECT_EQ(Overview->Entry(2), Race.Group()->GetParticipant(4));
    Overview->HidePanel();
    EXPECT_FALSE(Overview->IsPanelVisible());
}

TEST_F(OverviewTest, RemoveTakesOnlyProvisionalMembersAndAnnouncesOnlyARemoval) {
    struct Case {
        const char* name;
        bool provisional;
        bool removed;
    };
    const Case cases[] = {
        {"registered member stays, no announcement", false, false},
        {"provisional member goes and is announced", true, true},
    };
    Race.AddMember("1001", "Adams");
    AddProvisional("4711");
    Overview->SectionChanged();
    ASSERT_EQ(List.count(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Discharged.clear();
        const int row = RowOf(c.provisional ? "4711" : "Adams");
        ASSERT_GE(row, 0);
        // The car number is read before the call, because a removed entry can no longer be asked
        // for it.
        const qint32 carNumber = qint32(Overview->Entry(row)->CarNumber(3));
        const int before = List.count();
        List.item(row)->setSelected(true);
        EXPECT_EQ(Overview->RemoveSelected(), c.removed);
        EXPECT_EQ(List.count(), c.removed ? before - 1 : before);
        EXPECT_EQ(Discharged, c.removed ? QList<qint32>{carNumber} : QList<qint32>{});
    }
    // Only the provisional member left the group.
    EXPECT_EQ(Race.Group()->ParticipantCount(), 1);
}

// A plain TEST with a new rig for each case, so counters, list and group start empty every time.
TEST(OverviewEnterTest, EnterPrintsThenRemovesButKeepsADriverWhoseLapListFailed) {
    struct Case {
        const char* name;
        bool provisional;
        bool written;
        bool printWorks;
        bool removed;
        int prints;
        int errors;
    };
    const Case cases[] = {
        {"printed provisional member goes", true, true, true, true, 1, 0},
        {"print failed: he stays, director told", true, true, false, false, 1, 1},
        {"lap list not written: he stays, director told", true, false, true, false, 0, 1},
        {"registered member is printed and stays", false, true, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOverviewRig rig;
        rig.WriteLapLists = c.written;
        rig.PrintWorks = c.printWorks;
        if (c.provisional)
            rig.AddProvisional("4711");
        else
            rig.Race.AddMember("4711", "Adams");
        rig.Overview->SectionChanged();
        ASSERT_EQ(rig.List.count(), 1);
        rig.List.item(0)->setSelected(true);
        // Return on the selected row prints it and, for a provisional member, removes it once
        // printing has worked.
        QTest::keyClick(&rig.List, Qt::Key_Return);

        EXPECT_EQ(rig.List.count(), c.removed ? 0 : 1);
        EXPECT_EQ(rig.Race.Group()->ParticipantCount(), c.removed ? 0 : 1);
        EXPECT_EQ(rig.Printed.size(), c.prints);
        EXPECT_EQ(rig.Errors.size(), c.errors);
        // A lap list that was written but not printed is told apart from one never written.
        if (c.errors > 0) {
            // The not-written text is expected only when no file was produced. A failed print must
            // give a different message.
            EXPECT_EQ(rig.Errors.first() == TGUI_BaseFormDlg::LanguageText(TextId::kReportNotWritten), !c.written);
        }
        // Removing through Return never discharges the car, unlike RemoveSelected.
        EXPECT_TRUE(rig.Discharged.isEmpty());
    }
}

TEST_F(OverviewTest, PrintAndPreviewTakeTheSelectedLapListOrTellItWasNotWritten) {
    Race.AddMember("1001", "Adams");
    Overview->SectionChanged();
    Overview->PrintSelected();
    // With no row selected, no lap list is even requested.
    EXPECT_EQ(LapLists, 0); // nothing selected
    List.item(0)->setSelected(true);
    Overview->PrintSelected();
    Overview->PreviewSelected();
    ASSERT_EQ(Wizard.size(), 1);
    EXPECT_TRUE(Wizard.first().endsWith("1001.html"));
    // Preview gets the same file the print wizard got.
    EXPECT_EQ(Previews, Wizard);
    WriteLapLists = false;
    Overview->PrintSelected();
    Overview->PreviewSelected();
    EXPECT_EQ(Wizard.size(), 1);
    EXPECT_EQ(Previews.size(), 1);
    // Each of the two calls reports one error and reaches neither the wizard nor the preview.
    EXPECT_EQ(Errors.size(), 2);
}

TEST_F(OverviewTest, RightClickSelectsAnItemButNotTheSpaceBelow) {
    Race.AddMember("1001", "Adams");
    Overview->SectionChanged();
    // The panel and list are shown and sized so that the point (20, 380) lies in empty space under
    // the only row.
    Panel.resize(240, 400);
    Panel.show();
    List.resize(240, 400);
    const QPoint below(20, 380);
    EXPECT_FALSE(Overview->ListMouseDown(below, Qt::RightButton));
    EXPECT_EQ(Overview->SelectedIndex(), -1);
    const QPoint onItem = List.visualItemRect(List.item(0)).center();
    // A left click is not handled here and selects nothing.
    EXPECT_FALSE(Overview->ListMouseDown(onItem, Qt::LeftButton));
    EXPECT_EQ(Overview->SelectedIndex(), -1);
    EXPECT_TRUE(Overview->ListMouseDown(onItem, Qt::RightButton));
    EXPECT_EQ(Overview->SelectedIndex(), 0);
    // Hides the menu the right click opened, so it does not outlive the test.
    Overview->PopupMenu()->hide();
}

} // namespace
