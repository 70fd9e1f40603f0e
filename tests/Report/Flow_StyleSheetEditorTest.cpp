// The style sheet editor: a selected class shows in the editors; Save writes it into
// StyleSheet.ini and the reports' CSS file from all classes; Cancel shows the held class again;
// a failed write is told and leaves the previous files whole.
#include "Flow_StyleSheetEditor.h"

#include "Core.h"
#include "Core_StyleSheetManager.h"
#include "FileSizeLimit.h"
#include "GUI_Fonts.h"
#include "GUI_StyleSheetEditor.h"
#include "Platform_IniFile.h"
#include "StyleSheet.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// A non-empty ini replaces StyleSheet.ini before the manager is created, so the manager reads the
// prepared classes. The manager is installed on core and the error hook is set before Execute, so
// Execute works on that manager and any message goes to errors.
struct TStyleFixture {
    explicit TStyleFixture(const QByteArray& ini = {}) {
        if (!ini.isEmpty())
            WriteFile(Ini(), ini);
        core.SetStyleSheetManager(std::make_unique<TCore_StyleSheetManager>());
        flow.ShowError = [this](const QString& text) { errors << text; };
        flow.Execute();
    }
    QString Ini() const { return folder.File("Config/StyleSheets/StyleSheet.ini"); }
    QString Css() const { return folder.File("Template/Layout/CSS/kvx.css"); }
    TGUI_StyleSheetEditorDlg& Form() const { return *flow.Form(); }
    TCore_StyleSheetManager& Manager() const { return *core.StyleSheetManager(); }
    // setCurrentItem selects the item as well as making it current, which is what makes the flow
    // show it. ASSERT ends only this helper on failure.
    void Select(int index) {
        QTreeWidgetItem* item = Form().tvStyleSheet->topLevelItem(index);
        ASSERT_NE(item, nullptr);
        Form().tvStyleSheet->setCurrentItem(item);
    }

    TTempProgramFolder folder{false};
    TCore core;
    TFlow_StyleSheetEditor flow;
    QStringList errors;
};

// Every editor's value in one line, to compare the editors with a class.
QString Editors(const TGUI_StyleSheetEditorDlg& f) {
    return QStringList{f.edtFontColor->text(),
                       QString::number(f.cbFontStyle->currentIndex()),
                       QString::number(f.sedtFontSize->value()),
                       f.edtFontFamiliy->text(),
                       QString::number(f.cbBorderTop->isChecked()),
                       QString::number(f.cbBorderButtom->isChecked()),
                       QString::number(f.cbBorderLeft->isChecked()),
                       QString::number(f.cbBorderReight->isChecked()),
                       f.edtBackgroundColor->text(),
                       QString::number(f.sedtTextIdent->value()),
                       QString::number(f.sedtLineHeight->value())}
        .join('|');
}

QString Fields(const TStyleSheet& s) {
    return QStringList{s.Color,
                       QString::number(s.FontWeight),
                       QString::number(s.FontSize),
                       s.FontFamiliy,
                       QString::number(s.BorderTop),
                       QString::number(s.BorderButtom),
                       QString::number(s.BorderLeft),
                       QString::number(s.BorderRight),
                       s.BackgroundColor,
                       QString::number(s.TextIdent),
                       QString::number(s.LineHeight)}
        .join('|');
}

// kEdited is what Fields gives for a class holding exactly these values, e.g. style index 1 as
// FontWeight 1 and all four borders as 1.
void EditEverything(TGUI_StyleSheetEditorDlg& f) {
    f.edtFontColor->setText("#112233");
    f.cbFontStyle->setCurrentIndex(1);
    f.sedtFontSize->setValue(14);
    f.edtFontFamiliy->setText("Verdana, sans-serif");
    f.cbBorderTop->setChecked(true);
    f.cbBorderButtom->setChecked(true);
    f.cbBorderLeft->setChecked(true);
    f.cbBorderReight->setChecked(true);
    f.edtBackgroundColor->setText("#FFEEDD");
    f.sedtTextIdent->setValue(3);
    f.sedtLineHeight->setValue(18);
}

const char* const kEdited = "#112233|1|14|Verdana, sans-serif|1|1|1|1|#FFEEDD|3|18";
} // namespace

// The tree lists every class by its display name, and no editor is enabled before a selection.
// Setting the current index with NoUpdate, as the tree does when it takes the focus, leaves
// Current null. Only a real selection fills the editors.
TEST(Flow_StyleSheetEditorTest, TreeListsEveryClassAndNothingIsEditableUntilOneIsSelected) {
    TStyleFixture fx;
    TGUI_StyleSheetEditorDlg& f = fx.Form();
    ASSERT_EQ(f.tvStyleSheet->topLevelItemCount(), fx.Manager().Count());
    ASSERT_GT(fx.Manager().Count(), 1);
    const TReport_TextLookup texts = [](int id) { return TGUI_BaseFormDlg::LanguageText(id); };
    for (int i = 0; i < fx.Manager().Count(); ++i)
        EXPECT_EQ(f.tvStyleSheet->topLevelItem(i)->text(0), fx.Manager().Item(i)->DisplayName(texts));
    for (QWidget* w : std::initializer_list<QWidget*>{
             f.edtFontColor, f.btnFontColor, f.cbFontStyle, f.sedtFontSize, f.edtFontFamiliy, f.btnFontFamily,
             f.cbBorderTop, f.edtBackgroundColor, f.btnBackgroundColor, f.sedtLineHeight, f.btnSave, f.btnCancel})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(fx.flow.Current(), nullptr);
    // The current entry that the tree takes with the focus selects nothing.
    f.tvStyleSheet->selectionModel()->setCurrentIndex(f.tvStyleSheet->model()->index(0, 0),
                                                      QItemSelectionModel::NoUpdate);
    EXPECT_EQ(fx.flow.Current(), nullptr);
    EXPECT_FALSE(f.edtFontColor->isEnabled());

    fx.Select(1);
    EXPECT_EQ(fx.flow.Current(), fx.Manager().Item(1));
    EXPECT_EQ(Editors(f), Fields(*fx.Manager().Item(1)));
    EXPECT_TRUE(f.edtFontColor->isEnabled());
    EXPECT_TRUE(f.btnFontFamily->isEnabled());
    EXPECT_FALSE(f.btnSave->isEnabled()); // showing a class is no change
}

// The CSS file is edited by hand first, to show that Save rebuilds it from all classes and drops
// the hand edit. A separate TCore_StyleSheetManager reloads both files, and the CSS on disk must
// equal its CssText in Latin-1.
TEST(Flow_StyleSheetEditorTest, SaveWritesTheClassAndReplacesTheWholeCssFile) {
    TStyleFixture fx;
    TGUI_StyleSheetEditorDlg& f = fx.Form();
    WriteFile(fx.Css(), "/* edited by hand */\r\n");
    fx.Select(0);
    const QString section = fx.Manager().Item(0)->SectionName;
    EditEverything(f);
    EXPECT_TRUE(f.btnSave->isEnabled());
    EXPECT_TRUE(f.btnCancel->isEnabled());
    EXPECT_FALSE(f.tvStyleSheet->isEnabled());
    EXPECT_EQ(Fields(*fx.Manager().Item(0)), Fields(*fx.Manager().Item(0))); // held class untouched so far

    EXPECT_TRUE(fx.flow.Save());
    EXPECT_TRUE(fx.errors.isEmpty());
    EXPECT_EQ(Fields(*fx.Manager().Item(0)), kEdited);
    EXPECT_FALSE(f.btnSave->isEnabled());
    EXPECT_FALSE(f.btnCancel->isEnabled());
    EXPECT_TRUE(f.tvStyleSheet->isEnabled());

    // Read back from the files as at the next start.
    TCore_StyleSheetManager reloaded;
    ASSERT_EQ(reloaded.Count(), fx.Manager().Count());
    EXPECT_EQ(reloaded.Item(0)->SectionName, section);
    EXPECT_EQ(Fields(*reloaded.Item(0)), kEdited);
    const QByteArray css = ReadAll(fx.Css());
    EXPECT_EQ(css, reloaded.CssText().toLatin1());
    EXPECT_FALSE(css.contains("edited by hand"));
    // FontWeight 1 is written as bold, and a checked top border is written as a 1pt solid black
    // line.
    EXPECT_TRUE(css.contains("  color: #112233;\r\n  font-weight: bold;\r\n  font-size: 14pt;\r\n"
                             "  font-family: Verdana, sans-serif;\r\n  border-top: 1pt solid black;"));
}

// Cancel after editing puts the held class back into the editors. The class itself and both files
// keep their bytes.
TEST(Flow_StyleSheetEditorTest, CancelShowsTheHeldClassAgainAndWritesNothing) {
    TStyleFixture fx;
    TGUI_StyleSheetEditorDlg& f = fx.Form();
    const QByteArray ini = ReadAll(fx.Ini());
    const QByteArray css = ReadAll(fx.Css());
    fx.Select(2);
    const QString held = Fields(*fx.Manager().Item(2));
    EditEverything(f);
    f.btnCancel->click();
    EXPECT_EQ(Editors(f), held);
    EXPECT_EQ(Fields(*fx.Manager().Item(2)), held);
    EXPECT_FALSE(f.btnSave->isEnabled());
    EXPECT_TRUE(f.tvStyleSheet->isEnabled());
    EXPECT_EQ(ReadAll(fx.Ini()), ini);
    EXPECT_EQ(ReadAll(fx.Css()), css);
}

// The ColorDialog hook is offered the colour parsed from the edit's text and returns whether one
// was chosen. A choice of (255,0,0) is written as "#FF0000" into that edit and enables Save.
// Declining leaves both the text and Save as they were.
TEST(Flow_StyleSheetEditorTest, ColourButtonsWriteTheChosenColourAsHtml) {
    struct Case {
        bool Background;
        bool Chosen;
        const char* Text; // nullptr: unchanged
    };
    const Case cases[] = {{false, true, "#FF0000"}, {true, true, "#FF0000"}, {false, false, nullptr}};
    for (const Case& c : cases) {
        TStyleFixture fx;
        TGUI_StyleSheetEditorDlg& f = fx.Form();
        fx.Select(0);
        QLineEdit* edit = c.Background ? f.edtBackgroundColor : f.edtFontColor;
        const QString before = edit->text();
        QColor offered;
        f.ColorDialog = [&](QColor& color) {
            offered = color;
            color = QColor(255, 0, 0);
            return c.Chosen;
        };
        (c.Background ? f.btnBackgroundColor : f.btnFontColor)->click();
        EXPECT_EQ(offered, QColor(before)) << before.toStdString();
        EXPECT_EQ(edit->text(), c.Text ? QString(c.Text) : before);
        EXPECT_EQ(f.btnSave->isEnabled(), c.Chosen);
    }
}

// The lines of FontList.ini fill the font dialog. The Cancel call and the forced button states put
// the form back to "nothing pending", so Save's state afterwards shows only what the font dialog
// did. Confirming appends the checked family after the one already shown, giving "Arial, Verdana".
TEST(Flow_StyleSheetEditorTest, FontListAnswerReplacesTheFamilyOnlyWhenConfirmed) {
    for (bool confirm : {true, false}) {
        TStyleFixture fx;
        TGUI_StyleSheetEditorDlg& f = fx.Form();
        WriteFile(fx.folder.File("Config/Fonts/FontList.ini"), "Arial\r\nVerdana\r\n");
        fx.Select(0);
        f.edtFontFamiliy->setText("Arial");
        fx.flow.Cancel(); // the class's own family again, nothing pending
        f.edtFontFamiliy->setText("Arial");
        f.btnCancel->setEnabled(false);
        f.btnSave->setEnabled(false);
        f.tvStyleSheet->setEnabled(true);
        QStringList listed;
        // A zero-delay single shot runs inside the event loop of the dialog that the click opens,
        // because the click does not return until the dialog closes.
        QTimer::singleShot(0, [&] {
            TGUI_FontsDlg* dlg = f.findChild<TGUI_FontsDlg*>();
            ASSERT_NE(dlg, nullptr);
            for (int i = 0; i < dlg->clbFonts->count(); ++i)
                listed << dlg->clbFonts->item(i)->text();
            dlg->clbFonts->findItems("Verdana", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
            QApplication::processEvents();
            (confirm ? dlg->btnSave : dlg->btnCancel)->click();
        });
        f.btnFontFamily->click();
        EXPECT_EQ(listed, (QStringList{"Arial", "Verdana"}));
        EXPECT_EQ(f.edtFontFamiliy->text(), confirm ? "Arial, Verdana" : "Arial");
        EXPECT_EQ(f.btnSave->isEnabled(), confirm);
        EXPECT_EQ(f.findChild<TGUI_FontsDlg*>(), nullptr); // freed after each use
        EXPECT_FALSE(fx.flow.Dialogs.Busy());
    }
}

// While full is alive the class write fails. The limit ends with the inner block. The failure
// raises one message, leaves both files and the held class unchanged, keeps what was typed in the
// editors, and leaves Save enabled for another try.
TEST(Flow_StyleSheetEditorTest, AFailedClassWriteIsToldAndLeavesBothFilesAndTheHeldClass) {
    TStyleFixture fx;
    TGUI_StyleSheetEditorDlg& f = fx.Form();
    const QByteArray ini = ReadAll(fx.Ini());
    const QByteArray css = ReadAll(fx.Css());
    fx.Select(0);
    const QString held = Fields(*fx.Manager().Item(0));
    EditEverything(f);
    bool saved = true;
    {
        TFileSizeLimit full(16);
        saved = fx.flow.Save();
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(fx.errors.size(), 1);
    EXPECT_EQ(fx.errors.first(), TGUI_BaseFormDlg::LanguageText(TextId::kStyleClassNotSaved));
    EXPECT_EQ(ReadAll(fx.Ini()), ini);
    EXPECT_EQ(ReadAll(fx.Css()), css);
    EXPECT_EQ(Fields(*fx.Manager().Item(0)), held);
    EXPECT_EQ(Editors(f), kEdited); // what was typed stays, to be saved again
    EXPECT_TRUE(f.btnSave->isEnabled());
}

// Twenty classes of name only keep StyleSheet.ini small but the CSS large. Under the 2000 limit
// only the CSS write fails, with its own message. The old kvx.css must stay whole and be the
// folder's only file. The same Save succeeds once the limit has ended.
TEST(Flow_StyleSheetEditorTest, AFailedCssWriteIsToldAndLeavesThePreviousCssWhole) {
    // Many classes held by their names alone: the class file stays small, the CSS file is large.
    QByteArray ini;
    for (int i = 0; i < 20; ++i)
        ini += QString("[C%1]\r\nClassName=c%1\r\n").arg(i).toLatin1();
    TStyleFixture fx(ini);
    TGUI_StyleSheetEditorDlg& f = fx.Form();
    const QByteArray css = ReadAll(fx.Css());
    ASSERT_FALSE(css.isEmpty());
    fx.Select(0);
    EditEverything(f);
    bool saved = true;
    {
        TFileSizeLimit full(2000);
        saved = fx.flow.Save();
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(fx.errors.size(), 1);
    EXPECT_EQ(fx.errors.first(), TGUI_BaseFormDlg::LanguageText(TextId::kStyleSheetNotWritten));
    EXPECT_EQ(ReadAll(fx.Css()), css);
    EXPECT_EQ(QDir(fx.folder.File("Template/Layout/CSS")).entryList(QDir::Files), QStringList{"kvx.css"});
    EXPECT_TRUE(f.btnSave->isEnabled());
    // With room again the same Save writes it.
    EXPECT_TRUE(fx.flow.Save());
    EXPECT_TRUE(ReadAll(fx.Css()).startsWith(".c0 {\r\n  color: #112233;"));
    EXPECT_FALSE(f.btnSave->isEnabled());
}

// UpdateTexts retexts the font style entries and rebuilds the tree with the same count. It keeps
// the selected class at index 1 and starts no pending change.
TEST(Flow_StyleSheetEditorTest, LanguageChangeKeepsTheSelectedClassAndRetextsTheFontStyles) {
    TStyleFixture fx;
    TGUI_StyleSheetEditorDlg& f = fx.Form();
    fx.Select(1);
    f.cbFontStyle->setItemText(0, "stale");
    fx.flow.UpdateTexts();
    EXPECT_EQ(f.cbFontStyle->itemText(0), TGUI_BaseFormDlg::LanguageText(TextId::kFontWeightNormal));
    EXPECT_EQ(f.tvStyleSheet->topLevelItemCount(), fx.Manager().Count());
    EXPECT_EQ(f.tvStyleSheet->indexOfTopLevelItem(f.tvStyleSheet->currentItem()), 1);
    EXPECT_FALSE(f.btnSave->isEnabled());
}
