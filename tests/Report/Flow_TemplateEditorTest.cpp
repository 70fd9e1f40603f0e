// The template editor: the report templates in the tree, a template's columns in the grid, a
// column's editor with its width-mode rule; a change goes into the template at once, Save
// writes only that template's file, Cancel and closing with changes read it again.
#include "Flow_TemplateEditor.h"

#include "Core.h"
#include "FileSizeLimit.h"
#include "GUI_TemplateEditor.h"
#include "Platform_IniFile.h"
#include "Report_ConfigManager.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Expected cell, label and error texts go through the dialog's language lookup, so the tests hold
// in whatever language is current.
QString Text(int id) {
    return TGUI_BaseFormDlg::LanguageText(id);
}

// Each test builds a fresh fixture: a temporary program folder, a core holding a newly loaded
// catalogue, and the editor flow already executed, so Form() is usable from a test's first line.
struct TTemplateFixture {
    TTemplateFixture() {
        // Templates of the other categories, which the editor never offers.
        for (const char* folderName : {"Participants", "Groups", "Rules"})
            WriteFile(
                folder.File(QString("Config/Template/%1/x.ini").arg(folderName)),
                "[Template]\r\nName=Other\r\nTextKey=4850\r\nFieldCount=1\r\n[Field1]\r\nName=A\r\nEnabled=1\r\n");
        // The catalogue is loaded only after the other-category files are written, so it holds
        // them beside the report templates.
        auto manager = std::make_unique<TReport_ConfigManager>();
        manager->LoadAll();
        core.SetReportConfigManager(std::move(manager));
        // Set before Execute so that no message is lost; errors are collected in order rather than
        // shown, which lets a test demand exactly one message from a failed Save.
        flow.ShowError = [this](const QString& text) { errors << text; };
        flow.Execute();
    }
    // Dereferences the flow's form pointer, so it relies on the Execute call in the constructor.
    TGUI_TemplateEditorDlg& Form() const { return *flow.Form(); }
    TReport_ConfigManager& Manager() const { return *core.ReportConfigManager(); }
    // The report-kind templates in the catalogue's order; tests index this list and compare it
    // with the tree's children.
    QList<TReport_Configuration*> Reports() const {
        QList<TReport_Configuration*> list;
        Manager().ListByKind(TReport_ConfigManager::kReports, list);
        return list;
    }
    // The templates are the children of the tree's single root item, in list order; making one
    // current is how a test switches templates.
    void ClickTemplate(int index) {
        QTreeWidgetItem* item = Form().tvTemplate->topLevelItem(0)->child(index);
        // An ASSERT in a void helper returns only from the helper, so a missing item fails the
        // test while the caller goes on.
        ASSERT_NE(item, nullptr);
        Form().tvTemplate->setCurrentItem(item);
    }
    // Selects the whole row through the selection model, which makes that row's column the current
    // one.
    void ClickRow(int row) {
        QTableView* grid = Form().cxFieldTable;
        grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Reads every displayed text of one row, so tests compare what the grid shows rather than the
    // stored values.
    QStringList Row(int row) const {
        QStringList cells;
        const QStandardItemModel* model = Form().FieldModel;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(row, c).data().toString();
        return cells;
    }

    // Declared first, so it is destroyed last, after the core and the flow that write into its
    // files.
    TTempProgramFolder folder{false};
    TCore core;
    TFlow_TemplateEditor flow;
    QStringList errors;
};

// Packs enabled, mode, width and alignment into one space-separated string; section(' ', 1, 2) of
// it keeps only mode and width, for example "1 400".
QString Column(const TReport_ConfigItem& item) {
    return QString("%1 %2 %3 %4").arg(item.Enabled).arg(item.Mode).arg(item.Width).arg(item.Align);
}
} // namespace

TEST(Flow_TemplateEditorTest, TreeOffersOnlyTheReportTemplatesAndShowsTheFirst) {
    TTemplateFixture fx;
    const QList<TReport_Configuration*> reports = fx.Reports();
    ASSERT_EQ(reports.size(), 4);
    // The three other-category files written by the fixture raise the catalogue's count above the
    // four report templates.
    ASSERT_GT(fx.Manager().Count(), reports.size()); // the other categories are loaded too
    QTreeWidget* tree = fx.Form().tvTemplate;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), Text(TextId::kTemplateRoot));
    EXPECT_EQ(fx.flow.TreeTemplates(), reports);
    for (int i = 0; i < reports.size(); ++i)
        EXPECT_EQ(tree->topLevelItem(0)->child(i)->text(0), Text(reports[i]->TextKey));
    // On opening, the first template is current without any click.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
    EXPECT_EQ(fx.flow.CurrentTemplate(), reports[0]);

    // The grid: one row per column with caption, mode, width, visible and alignment texts.
    ASSERT_EQ(fx.Form().FieldModel->rowCount(), reports[0]->Count());
    // The first template's first column is expected in pixel mode, visible and right-aligned; its
    // width cell joins the number and the unit text.
    const TReport_ConfigItem& pos = *reports[0]->GetItem(0);
    EXPECT_EQ(fx.Row(0), (QStringList{Text(pos.TextKey), Text(TextId::kWidthModePixels),
                                      QString("%1 %2").arg(pos.Width).arg(Text(TextId::kWidthModePixels)),
                                      Text(TextId::kButtonYes), Text(TextId::kAlignRight)}));
    // Until a row is chosen the column editor is cleared and shut.
    EXPECT_EQ(fx.flow.CurrentColumn(), nullptr);
    EXPECT_FALSE(fx.Form().cbWidthMode->isEnabled());
    EXPECT_FALSE(fx.Form().btnSave->isEnabled());
    EXPECT_FALSE(fx.Form().btnUp->isEnabled());
    EXPECT_FALSE(fx.Form().btnDown->isEnabled());
}

TEST(Flow_TemplateEditorTest, WidthModeRuleSetsRangeLabelAndEnabling) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    fx.ClickRow(0);
    ASSERT_TRUE(f.cbEnabled->isChecked());
    // Low set to -1 marks the case whose range is not checked: mode 0 disables the width box and
    // clears the label.
    struct Case {
        int Mode;
        bool WidthEnabled;
        int Low, High;
        QString Label;
    };
    const Case cases[] = {
        {0, false, -1, -1, ""},
        {1, true, 1, 1000, "[ " + Text(TextId::kWidthModePixels) + " ]"},
        {2, true, 1, 100, "[ " + Text(TextId::kWidthModePercent) + " ]"},
    };
    // Each pass also checks that the chosen mode is written straight into the current column,
    // without any Save.
    for (const Case& c : cases) {
        f.cbWidthMode->setCurrentIndex(c.Mode);
        EXPECT_EQ(f.sedtFieldWidth->isEnabled(), c.WidthEnabled) << c.Mode;
        EXPECT_EQ(f.lWidthModeValue->text(), c.Label) << c.Mode;
        if (c.Low >= 0) {
            EXPECT_EQ(f.sedtFieldWidth->minimum(), c.Low) << c.Mode;
            EXPECT_EQ(f.sedtFieldWidth->maximum(), c.High) << c.Mode;
        }
        EXPECT_EQ(fx.flow.CurrentColumn()->Mode, c.Mode);
    }
}

// Switching from pixels to percent clamps the width to the percent range found above: 400 exceeds
// the maximum of 100, so both the spin box and the column hold 100.
TEST(Flow_TemplateEditorTest, PixelsFourHundredSwitchedToPercentBecomeOneHundred) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    fx.ClickRow(2);
    f.cbWidthMode->setCurrentIndex(1);
    f.sedtFieldWidth->setValue(400);
    EXPECT_EQ(Column(*fx.flow.CurrentColumn()).section(' ', 1, 2), "1 400");
    f.cbWidthMode->setCurrentIndex(2);
    EXPECT_EQ(f.sedtFieldWidth->value(), 100);
    EXPECT_EQ(fx.flow.CurrentColumn()->Mode, 2);
    EXPECT_EQ(fx.flow.CurrentColumn()->Width, 100);
    EXPECT_EQ(fx.Row(2).at(TGUI_TemplateEditorDlg::kColWidth), "100 %");
    EXPECT_EQ(fx.Row(2).at(TGUI_TemplateEditorDlg::kColMode), Text(TextId::kWidthModePercent));
    // Any unsaved change enables Save and Cancel and locks the tree, so another template cannot be
    // chosen while edits are pending.
    EXPECT_TRUE(f.btnSave->isEnabled());
    EXPECT_TRUE(f.btnCancel->isEnabled());
    EXPECT_FALSE(f.tvTemplate->isEnabled());
}

// Unchecking visible disables mode, alignment and width but not the checkbox itself, so the column
// can be shown again.
TEST(Flow_TemplateEditorTest, HidingAColumnShutsItsEditorsAndStillCountsAsAChange) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    fx.ClickRow(1);
    f.cbEnabled->setChecked(false);
    EXPECT_FALSE(f.cbWidthMode->isEnabled());
    EXPECT_FALSE(f.cbAllignment->isEnabled());
    EXPECT_FALSE(f.sedtFieldWidth->isEnabled());
    EXPECT_TRUE(f.cbEnabled->isEnabled());
    EXPECT_FALSE(fx.flow.CurrentColumn()->Enabled);
    EXPECT_EQ(fx.Row(1).at(TGUI_TemplateEditorDlg::kColVisible), Text(TextId::kButtonNo));
    EXPECT_TRUE(f.btnSave->isEnabled());
    // Another row shows as it is held; a hidden one with its editors shut.
    fx.ClickRow(0);
    EXPECT_TRUE(f.cbWidthMode->isEnabled());
    // Choosing the hidden row again reads its state from the column: unchecked, with its editors
    // shut.
    fx.ClickRow(1);
    EXPECT_FALSE(f.cbEnabled->isChecked());
    EXPECT_FALSE(f.cbWidthMode->isEnabled());
}

TEST(Flow_TemplateEditorTest, SaveWritesOnlyTheShownTemplateAndItLoadsAgain) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    const QList<TReport_Configuration*> reports = fx.Reports();
    fx.ClickTemplate(1);
    // The file bytes of every report template are held before editing, so that after Save exactly
    // one file can be seen to differ.
    QMap<QString, QByteArray> before;
    for (TReport_Configuration* t : reports)
        before[t->FileName()] = ReadAll(t->FileName());
    fx.ClickRow(3);
    f.cbWidthMode->setCurrentIndex(2);
    f.sedtFieldWidth->setValue(25);
    f.cbAllignment->setCurrentIndex(1);
    // Read through the catalogue's list, not the editor: the edits are already in the shared
    // template object before Save.
    const QString edited = Column(*reports[1]->GetItem(3));
    EXPECT_EQ(edited.section(' ', 1), "2 25 1");
    EXPECT_TRUE(fx.flow.Save());
    EXPECT_TRUE(fx.errors.isEmpty());
    EXPECT_FALSE(f.btnSave->isEnabled());
    EXPECT_TRUE(f.tvTemplate->isEnabled());
    for (TReport_Configuration* t : reports)
        EXPECT_EQ(ReadAll(t->FileName()) == before[t->FileName()], t != reports[1]) << t->FileName().toStdString();
    // A fresh object read from the saved file shows that the new column values survive a write and
    // a load.
    TReport_Configuration reloaded;
    reloaded.LoadFromFile(reports[1]->FileName());
    EXPECT_EQ(Column(*reloaded.GetItem(3)), edited);
    EXPECT_EQ(reloaded.TemplateKey, reports[1]->TemplateKey);
    // The report builders find the new layout in the catalogue at once.
    const TReport_ConfigItem* item =
        fx.Manager().Find(TReport_ConfigManager::kReports, reports[1]->TemplateKey)->GetItem(3);
    // Mode 2 with width 25 yields width="25%" and alignment index 1 yields align="center"; the
    // lambda supplies the caption for any text id.
    EXPECT_TRUE(item->HeaderCell([](int) { return QString("C"); })
                    .startsWith("<td class=\"tableheader\" width=\"25%\" align=\"center\">"));
}

TEST(Flow_TemplateEditorTest, CancelRestoresTheColumnsFromTheFileAndShowsTheFocusedOne) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    TReport_Configuration* shown = fx.flow.CurrentTemplate();
    const QByteArray file = ReadAll(shown->FileName());
    const QString held = Column(*shown->GetItem(4));
    const QStringList row = fx.Row(4);
    fx.ClickRow(4);
    // Toggling visible off and on again leaves Enabled as it was, so only the mode and alignment
    // edits make the column differ.
    f.cbEnabled->setChecked(false);
    f.cbEnabled->setChecked(true);
    f.cbWidthMode->setCurrentIndex(0);
    f.cbAllignment->setCurrentIndex(2);
    // Guards that the edits really changed the column, or the restore checks below would pass
    // without Cancel doing anything.
    ASSERT_NE(Column(*shown->GetItem(4)), held);
    f.btnCancel->click();
    EXPECT_EQ(Column(*fx.flow.CurrentColumn()), held);
    // After Cancel the current column is the template's item 4, so the editor stays bound to it.
    EXPECT_EQ(fx.flow.CurrentColumn(), shown->GetItem(4));
    EXPECT_EQ(fx.Row(4), row);
    EXPECT_EQ(f.cbWidthMode->currentIndex(), shown->GetItem(4)->Mode);
    EXPECT_EQ(f.cbAllignment->currentIndex(), shown->GetItem(4)->Align);
    EXPECT_FALSE(f.btnSave->isEnabled());
    EXPECT_TRUE(f.tvTemplate->isEnabled());
    EXPECT_EQ(ReadAll(shown->FileName()), file);
    // Still editing the same column after the cancel.
    f.cbAllignment->setCurrentIndex(0);
    // The edit reaches the template, which shows that the editor is still bound after the cancel.
    EXPECT_EQ(shown->GetItem(4)->Align, 0);
}

TEST(Flow_TemplateEditorTest, AnotherTemplateDropsTheChosenColumnSoNoEditReachesIt) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    const QList<TReport_Configuration*> reports = fx.Reports();
    fx.ClickRow(2);
    fx.ClickTemplate(2);
    EXPECT_EQ(fx.flow.CurrentTemplate(), reports[2]);
    EXPECT_EQ(fx.flow.CurrentColumn(), nullptr);
    // With no column chosen, the editors show blank values: unchecked, mode 0, width 0.
    EXPECT_FALSE(f.cbEnabled->isChecked());
    EXPECT_EQ(f.cbWidthMode->currentIndex(), 0);
    EXPECT_EQ(f.sedtFieldWidth->value(), 0);
    const QString untouched = Column(*reports[2]->GetItem(2));
    f.cbWidthMode->setCurrentIndex(1); // shut, as no column is chosen: nothing changes
    EXPECT_EQ(Column(*reports[2]->GetItem(2)), untouched);
    EXPECT_FALSE(f.btnSave->isEnabled());
}

TEST(Flow_TemplateEditorTest, AFailedSaveIsToldAndKeepsTheFileAndTheChanges) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    TReport_Configuration* shown = fx.flow.CurrentTemplate();
    const QByteArray file = ReadAll(shown->FileName());
    fx.ClickRow(0);
    f.cbAllignment->setCurrentIndex(0);
    bool saved = true;
    {
        // The limit lives only inside these braces, so the second Save further down runs without
        // it.
        TFileSizeLimit full(64);
        saved = fx.flow.Save();
    }
    EXPECT_FALSE(saved);
    // Exactly one message, with the template-not-saved text.
    EXPECT_EQ(fx.errors, QStringList{Text(TextId::kTemplateNotSaved)});
    EXPECT_EQ(ReadAll(shown->FileName()), file);
    EXPECT_TRUE(f.btnSave->isEnabled());
    // A failed Save keeps the in-memory change, and the Save that follows writes it.
    EXPECT_EQ(shown->GetItem(0)->Align, 0);
    EXPECT_TRUE(fx.flow.Save());
    TReport_Configuration reloaded;
    reloaded.LoadFromFile(shown->FileName());
    EXPECT_EQ(reloaded.GetItem(0)->Align, 0);
}

TEST(Flow_TemplateEditorTest, ClosingWithUnsavedChangesReadsTheTemplateAgain) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    TReport_Configuration* shown = fx.flow.CurrentTemplate();
    const QString held = Column(*shown->GetItem(0));
    fx.ClickRow(0);
    f.cbEnabled->setChecked(false);
    ASSERT_FALSE(shown->GetItem(0)->Enabled);
    // Closing with a pending change reads the template again from its file, so the object shown
    // drops the unsaved edit.
    f.btnClose->click();
    EXPECT_EQ(Column(*shown->GetItem(0)), held);
}

TEST(Flow_TemplateEditorTest, LanguageChangeRetextsTheCombosAndKeepsAnEditedTemplate) {
    TTemplateFixture fx;
    TGUI_TemplateEditorDlg& f = fx.Form();
    const QList<TReport_Configuration*> reports = fx.Reports();
    // A stale item text is planted so that the check below proves UpdateTexts rewrites the combo
    // items.
    f.cbWidthMode->setItemText(1, "stale");
    fx.ClickTemplate(3);
    fx.flow.UpdateTexts(); // nothing pending: the first template again
    EXPECT_EQ(f.cbWidthMode->itemText(1), Text(TextId::kWidthModePixels));
    // With nothing pending, UpdateTexts falls back to the first template even though the fourth
    // was shown.
    EXPECT_EQ(fx.flow.CurrentTemplate(), reports[0]);
    fx.ClickTemplate(3);
    fx.ClickRow(0);
    f.cbAllignment->setCurrentIndex(1);
    fx.flow.UpdateTexts(); // pending changes: the edited template stays with its column
    EXPECT_EQ(fx.flow.CurrentTemplate(), reports[3]);
    EXPECT_EQ(fx.flow.CurrentColumn(), reports[3]->GetItem(0));
    // The grid is rebuilt from the kept template: one row per column.
    EXPECT_EQ(f.FieldModel->rowCount(), reports[3]->Count());
    EXPECT_TRUE(f.btnSave->isEnabled());
}
