/*
 * The tests register forms and controllers with a TCore_FormSetup built on a TCore_Language that
 * loads two generated language files, then check that text ids set in AssignTextIds reach every
 * kind of control and follow each LoadBuiltIn. Captions keep their mode across a language change.
 * Window placement is written into the placement ini file under a section name found from the
 * window id and restored from it, with defaults for missing entries, fixed-size and maximised
 * windows treated apart, and MDI children placed by their frame.
 */
#include "Core_FormSetup.h"

#include "Core_Language.h"
#include "Flow_Base.h"
#include "GUI_BaseForm.h"
#include "Platform_CodePage.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Two languages whose texts say which language and which id they are.
void WriteLanguage(const QString& path, const QString& prefix) {
    // Each line has the form 0x<hex id>|TXT_T<id>=<prefix> <id>; for id 10 and prefix EN that is
    // "0xa|TXT_T10=EN 10".
    QString content = "[Metadata]\r\nVersion=1\r\n\r\n[Test]\r\n";
    for (int id = 1; id <= 20; ++id)
        content += QString("0x%1|TXT_T%2=%3 %2\r\n").arg(id, 0, 16).arg(id).arg(prefix);
    // Id 0x15 holds a caption format; arg fills only %1, so %s stays for the caption setters.
    content += QString("0x15|TXT_Caption=%1 laps of %s\r\n").arg(prefix);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text is encoded through TCodePage before writing, with CRLF line ends.
    file.write(TCodePage::Encode(content));
}

// A form holding one control of each kind whose text the setup translates, plus one label with
// text id 0.
class TTestForm : public TGUI_BaseFormDlg {
public:
    explicit TTestForm(QWidget* parent = nullptr) : TGUI_BaseFormDlg(parent) {
        label = new QLabel("designed", this);
        fixedLabel = new QLabel("designed", this);
        button = new QPushButton(this);
        hintButton = new QPushButton("glyph", this);
        hintButton->setToolTip("hint");
        group = new QGroupBox(this);
        check = new QCheckBox(group);
        radio = new QRadioButton(group);
        tabs = new QTabWidget(this);
        // Created without a parent; addTab makes the tab widget its owner.
        page = new QWidget;
        tabs->addTab(page, "page");
        action = new QAction(this);
        menu = new QMenu(this);
        table = new QTableView(this);
        // Three columns, so headers 0 to 2 can each take or skip a text id.
        table->setModel(new QStandardItemModel(0, 3, table));
        inner = new QLabel(page);
        // The controls must exist before FormCreate; the test expects AssignTextIds to have run
        // once when construction ends.
        FormCreate();
    }
    void AssignTextIds() override {
        TCore_FormSetup::SetTextId(label, 1);
        // Text id 0 leaves the designed text in place.
        TCore_FormSetup::SetTextId(fixedLabel, 0);
        TCore_FormSetup::SetTextId(button, 2);
        TCore_FormSetup::SetTextId(hintButton, 3);
        TCore_FormSetup::SetTextId(group, 4);
        TCore_FormSetup::SetTextId(check, 5);
        TCore_FormSetup::SetTextId(radio, 6);
        TCore_FormSetup::SetTextId(page, 7);
        TCore_FormSetup::SetTextId(action, 8);
        TCore_FormSetup::SetTextId(menu, 9);
        TCore_FormSetup::SetTextId(inner, 10);
        // One id per column; 0 leaves column 1 with the model's own header.
        TCore_FormSetup::SetColumnTextIds(table, {11, 0, 12});
        ++assigned;
    }
    QLabel *label, *fixedLabel, *inner;
    QPushButton *button, *hintButton;
    QGroupBox* group;
    QCheckBox* check;
    QRadioButton* radio;
    QTabWidget* tabs;
    QWidget* page;
    QAction* action;
    QMenu* menu;
    QTableView* table;
    int assigned = 0;
};

class TCountingFlow : public TFlow_Base {
public:
    // Registers on construction and unregisters on destruction, so the controller leaves the
    // registry with its lifetime.
    explicit TCountingFlow(TCore_FormSetup& setup) : FSetup(setup) { FSetup.RegisterFlow(this); }
    ~TCountingFlow() override { FSetup.UnregisterFlow(this); }
    // Counts the calls the setup makes after each language load.
    void UpdateTexts() override { ++updates; }
    int updates = 0;

private:
    TCore_FormSetup& FSetup;
};

struct TFormSetupFixture : ::testing::Test {
    TTempProgramFolder folder{false};
    std::unique_ptr<TCore_Language> language;
    std::unique_ptr<TCore_FormSetup> setup;

    // Both files are written before loading; LoadBuiltIn(2) gives the EN texts and LoadBuiltIn(1)
    // the DE texts, as the tests expect.
    void SetUp() override {
        WriteLanguage(folder.File("Languages/Language_English.lng"), "EN");
        WriteLanguage(folder.File("Languages/Language_German.lng"), "DE");
        language = std::make_unique<TCore_Language>();
        ASSERT_TRUE(language->LoadBuiltIn(2));
        setup = std::make_unique<TCore_FormSetup>(language.get());
    }
    void TearDown() override {
        // The setup goes first because it was built with a pointer to the language.
        setup.reset();
        language.reset();
    }
    QString Header(QTableView* table, int column) {
        return table->model()->headerData(column, Qt::Horizontal).toString();
    }
};

} // namespace

TEST_F(TFormSetupFixture, RegisteredWindowIsTranslatedAndRetranslatedOnALanguageChange) {
    TTestForm form;
    TCountingFlow flow(*setup);
    EXPECT_EQ(setup->FormCount(), 1);
    EXPECT_EQ(form.assigned, 1);

    struct Case {
        const char* prefix;
        int flowUpdates;
    };
    // flowUpdates also picks the step: 0 checks the start, 1 loads language 1 (DE), 2 loads
    // language 2 (EN).
    const Case cases[] = {{"EN", 0}, {"DE", 1}, {"EN", 2}};
    for (const Case& c : cases) {
        if (c.flowUpdates > 0)
            language->LoadBuiltIn(c.flowUpdates == 1 ? 1 : 2);
        const QString p = c.prefix;
        EXPECT_EQ(form.label->text(), p + " 1");
        EXPECT_EQ(form.fixedLabel->text(), "designed");
        EXPECT_EQ(form.button->text(), p + " 2");
        // The button that had a tooltip keeps an empty text and gets the translation as its
        // tooltip.
        EXPECT_EQ(form.hintButton->text(), "");
        EXPECT_EQ(form.hintButton->toolTip(), p + " 3");
        EXPECT_EQ(form.group->title(), p + " 4");
        EXPECT_EQ(form.check->text(), p + " 5");
        EXPECT_EQ(form.radio->text(), p + " 6");
        EXPECT_EQ(form.tabs->tabText(0), p + " 7");
        EXPECT_EQ(form.action->text(), p + " 8");
        EXPECT_EQ(form.menu->title(), p + " 9");
        EXPECT_EQ(form.inner->text(), p + " 10");
        EXPECT_EQ(Header(form.table, 0), p + " 11");
        EXPECT_EQ(Header(form.table, 1), "2"); // text id 0: the designed header (the model's section number)
        EXPECT_EQ(Header(form.table, 2), p + " 12");
        // The controller hears of each load once, while the form is translated each time.
        EXPECT_EQ(flow.updates, c.flowUpdates);
    }
}

TEST_F(TFormSetupFixture, WindowsAndControllersLeaveTheRegistryWhenDestroyed) {
    {
        TTestForm a;
        TTestForm b;
        TCountingFlow flow(*setup);
        EXPECT_EQ(setup->FormCount(), 2);
        EXPECT_EQ(setup->FlowCount(), 1);
    }
    EXPECT_EQ(setup->FormCount(), 0);
    EXPECT_EQ(setup->FlowCount(), 0);
    language->LoadBuiltIn(1); // nothing registered is left to touch
}

TEST_F(TFormSetupFixture, CaptionsFollowTheirModeAcrossALanguageChange) {
    TTestForm fmt, id, fixed, plain;
    // Format mode: text 0x15 with "Anna" for %s gives "EN laps of Anna"; mode 1 and number 3 are
    // kept.
    fmt.SetCaptionFmt1(0x15, "Anna", 3);
    id.SetCaptionId(2, 0);
    // A fixed text has mode -1 and text id -1, and is not translated, %s included.
    fixed.SetCaptionText("Fixed 100 %s", 7);
    EXPECT_EQ(fmt.windowTitle(), "EN laps of Anna");
    EXPECT_EQ(fmt.CaptionMode(), 1);
    EXPECT_EQ(fmt.CaptionNumber(), 3);
    EXPECT_EQ(id.windowTitle(), "EN 2");
    EXPECT_EQ(fixed.CaptionMode(), -1);
    EXPECT_EQ(fixed.CaptionTextId(), -1);

    language->LoadBuiltIn(1);
    // The format is applied again to the new language's text with the same argument.
    EXPECT_EQ(fmt.windowTitle(), "DE laps of Anna");
    EXPECT_EQ(id.windowTitle(), "DE 2");
    EXPECT_EQ(fixed.windowTitle(), "Fixed 100 %s");

    fmt.SetCaptionFmt3(0x15, "A", "B", "C", 0); // extra arguments are ignored
    EXPECT_EQ(fmt.windowTitle(), "DE laps of A");
    fmt.SetCaptionFmt2(2, "A", "B", 0); // a text without directives stays as it is
    EXPECT_EQ(fmt.windowTitle(), "DE 2");
}

TEST(FormSectionNameTest, MapsWindowIdsToSections) {
    struct Case {
        int id;
        const char* section;
    };
    const Case cases[] = {{1, "RaceWizard"},       {3, "QualyRace"}, {10, "PrintPreview"}, {27, "Language"},
                          {30, "DecoderSettings"}, {35, "Help"},     {37, "HelpStep"},     {41, "ReportEditor"},
                          {0, "RegKey"},           {36, "RegKey"},   {42, "RegKey"},       {99, "RegKey"},
                          {-1, "RegKey"}};
    // Window ids without their own section, such as 0, 36, 42, 99 and -1, fall back to "RegKey".
    for (const Case& c : cases)
        EXPECT_EQ(TCore_FormSetup::FormSectionName(c.id), c.section) << c.id;
}

TEST_F(TFormSetupFixture, PlacementRoundTripsThroughTheFile) {
    QWidget window;
    window.setGeometry(40, 50, 700, 500);
    // Id 12 is stored in the "UserAdministration" section, as the reads below show.
    setup->SaveFormPlacement(&window, 12);

    QWidget restored;
    setup->RestoreFormPlacement(&restored, 12);
    EXPECT_EQ(restored.geometry(), QRect(40, 50, 700, 500));
    EXPECT_FALSE(restored.isMaximized());

    const TIniFile ini(TCore_FormSetup::PlacementFileName());
    // State 0 marks a normal window.
    EXPECT_EQ(ini.ReadInteger("UserAdministration", "State", -1), 0);
    EXPECT_EQ(ini.ReadInteger("UserAdministration", "Width", -1), 700);
}

TEST_F(TFormSetupFixture, MaximisedWindowStoresOnlyItsStateAndKeepsTheLastNormalPlacement) {
    QWidget window;
    window.setGeometry(40, 50, 700, 500);
    setup->SaveFormPlacement(&window, 24);
    window.setWindowState(Qt::WindowMaximized);
    // The second save, maximised, writes State 1 and keeps the normal geometry written by the
    // first save.
    setup->SaveFormPlacement(&window, 24);

    const TIniFile ini(TCore_FormSetup::PlacementFileName());
    EXPECT_EQ(ini.ReadInteger("Configuration", "State", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Configuration", "Left", -1), 40);
    EXPECT_EQ(ini.ReadInteger("Configuration", "Height", -1), 500);

    QWidget restored;
    setup->RestoreFormPlacement(&restored, 24);
    EXPECT_TRUE(restored.isMaximized());
}

TEST_F(TFormSetupFixture, FixedSizeDialogStoresStateTopAndLeftOnlyAndKeepsItsSize) {
    QWidget dialog;
    dialog.setFixedSize(300, 200);
    dialog.move(15, 25);
    // Id 36 goes to "RegKey"; a fixed-size window writes only State, Top and Left, in that order.
    setup->SaveFormPlacement(&dialog, 36);
    const TIniFile ini(TCore_FormSetup::PlacementFileName());
    EXPECT_EQ(ini.ReadSection("RegKey"), QStringList({"State", "Top", "Left"}));

    QWidget restored;
    restored.setFixedSize(300, 200);
    setup->RestoreFormPlacement(&restored, 36);
    EXPECT_EQ(restored.pos(), QPoint(15, 25));
    EXPECT_EQ(restored.size(), QSize(300, 200));
}

TEST_F(TFormSetupFixture, MissingPlacementGivesTheDefaults) {
    QWidget window;
    // The default height 254 comes before the width 416 in the call; the window lands at 10,10.
    setup->RestoreFormPlacementDefault(&window, 27, 254, 416);
    EXPECT_EQ(window.geometry(), QRect(10, 10, 416, 254));
    QWidget other;
    // Without given defaults and without an entry, the window gets 900 by 600 at 10,10.
    setup->RestoreFormPlacement(&other, 5);
    EXPECT_EQ(other.geometry(), QRect(10, 10, 900, 600));
}

TEST_F(TFormSetupFixture, PlacementIntoAMissingFolderCreatesItInsteadOfFailing) {
    QDir(folder.File("Config/FormRegistration")).removeRecursively();
    // A setup without a language can still save placements.
    TCore_FormSetup fresh(nullptr);
    QWidget window;
    window.setGeometry(1, 2, 300, 400);
    fresh.SaveFormPlacement(&window, 3);
    // The save created the missing folder and file; id 3 is stored under "QualyRace".
    EXPECT_TRUE(QFile::exists(TCore_FormSetup::PlacementFileName()));
    EXPECT_EQ(TIniFile(TCore_FormSetup::PlacementFileName()).ReadInteger("QualyRace", "Height", 0), 400);
}

TEST_F(TFormSetupFixture, FormWithAPlacementIdRestoresAtCreationAndSavesWhenClosedOrDestroyed) {
    {
        TIniFile ini(TCore_FormSetup::PlacementFileName());
        ini.WriteInteger("EventAdministration", "Left", 33);
        ini.WriteInteger("EventAdministration", "Top", 44);
        ini.WriteInteger("EventAdministration", "Width", 438);
        ini.WriteInteger("EventAdministration", "Height", 160);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // The setup reads the file when built, so it is rebuilt after the write above.
    setup = std::make_unique<TCore_FormSetup>(language.get()); // reads the file again
    {
        class TPlacedForm : public TGUI_BaseFormDlg {
        public:
            TPlacedForm() {
                // The placement id is set before FormCreate so that creation restores the geometry
                // stored in section "EventAdministration".
                SetPlacement(34);
                FormCreate();
            }
        } form;
        EXPECT_EQ(form.geometry(), QRect(33, 44, 438, 160));
        // This move must show up in the file after destruction.
        form.move(70, 80);
        EXPECT_TRUE(form.IsOpen());
    } // destroyed without a close: saved on destruction
    EXPECT_EQ(TIniFile(TCore_FormSetup::PlacementFileName()).ReadInteger("EventAdministration", "Left", 0), 70);
}

TEST_F(TFormSetupFixture, MdiChildKeepsThePlacementOfItsFrameAndShowsItsCaptionInIt) {
    QMdiArea area;
    area.resize(1200, 900);
    // addSubWindow wraps the form in a frame that takes ownership of it.
    auto* form = new TTestForm;
    QMdiSubWindow* frame = area.addSubWindow(form);
    form->SetCaptionFmt1(0x15, "Bob", 0);
    // The caption shows on the frame and follows the language change below.
    EXPECT_EQ(frame->windowTitle(), "EN laps of Bob");
    language->LoadBuiltIn(1);
    EXPECT_EQ(frame->windowTitle(), "DE laps of Bob");

    frame->setGeometry(20, 30, 640, 480);
    // Save and restore use the frame's geometry, not the form's.
    setup->SaveFormPlacement(form, 17);
    frame->setGeometry(0, 0, 100, 100);
    setup->RestoreFormPlacement(form, 17);
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 640, 480));
}
