// The report page editor: margins with their preview, orientation, logo and footer fields are
// shown from and stored into their files; a failed copy or write is told and stores nothing.
#include "Flow_ReportEditor.h"

#include "App.h"
#include "App_Config.h"
#include "Data_Interface.h"
#include "GUI_ReportEditorDlg.h"
#include "GuiRunningProgram.h"
#include "MAIN.h"
#include "Platform_IniFile.h"
#include "Report_FooterManager.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The smallest GIF there is: one pixel.
const QByteArray kOnePixelGif = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c0000000001"
                                                    "0001000002024401003b");

// The constructor runs prepare on the temporary program folder before the settings and footers are
// loaded, so values written there are what the editor opens with. The error and file-choice hooks
// are set before Execute, so any message reported from then on lands in errors. Each file choice
// returns whatever the test holds in chosen at that moment.
struct TEditor {
    explicit TEditor(const std::function<void(TTempProgramFolder&)>& prepare = {}) {
        if (prepare)
            prepare(folder);
        // config reads config.ini only after prepare has run, so prepared margins, orientation or
        // logo are the ones loaded.
        config.LoadFromFile(folder.File("Config/config.ini"));
        footers.Load();
        flow = std::make_unique<TFlow_ReportEditor>(&config, &footers, &data);
        flow->ShowError = [this](const QString& text) { errors << text; };
        // An empty chosen stands for a cancelled file dialog, as the logo tests use it.
        flow->ChooseLogoFile = [this] { return chosen; };
        flow->Execute();
    }
    TGUI_ReportEditorDlg& Form() const { return *flow->Form(); }
    // A fresh TIniFile is opened on each call, so the value comes from the file on disk rather
    // than from the in-memory config. An absent key yields "<missing>", which keeps it apart from
    // a key stored empty.
    QString Stored(const char* section, const char* key) {
        TIniFile ini(folder.File("Config/config.ini"));
        return ini.ReadString(section, key, "<missing>");
    }
    // A settings file that cannot be written: a folder in its place.
    void Block(const QString& relative) {
        const QString file = folder.File(relative);
        // The file is removed first so that a folder can take its path; any later write of that
        // settings file then fails.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file));
    }

    // Members are built in declaration order, so folder exists before the footers initializer
    // calls folder.File. flow is created last, over the addresses of config, footers and data.
    TTempProgramFolder folder{false};
    TApp_Config config;
    TReport_FooterManager footers{folder.File("Config/Report/Footer.ini")};
    TData_Interface data;
    std::unique_ptr<TFlow_ReportEditor> flow;
    QStringList errors;
    QString chosen;
};

// The first column from the left that holds a dark pixel in the rows of the image.
int FirstDarkColumn(const QImage& image, const QRect& within) {
    // Columns are scanned left to right and each column top to bottom, so the first hit is the
    // leftmost dark column. For example, if the only pixels with gray below 160 lie at x 15 and x
    // 18 inside x 10..20, the result is 15. -1 means no dark pixel was found.
    for (int x = within.left(); x <= within.right(); ++x)
        for (int y = within.top(); y <= within.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 160)
                return x;
    return -1;
}

// Where the paint box shows the paper: the frame drawn around it.
QRect PaperInBox(const QImage& box) {
    // Every pixel exactly matching the frame colour is added as a 1x1 rectangle, so found grows to
    // the frame's bounding box. For example, frame pixels at (5,5) and (104,144) give
    // QRect(5,5,100,140). With no such pixel the result stays an empty QRect.
    const QColor frame(0x80, 0x80, 0x80);
    QRect found;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (QColor(box.pixel(x, y)) == frame)
                found |= QRect(x, y, 1, 1);
    return found;
}

} // namespace

// Stored margins are tenths of a centimetre, and the spin boxes show the same integers as
// millimetres, with no conversion. The test also checks the opening state: part 0 with its page,
// five parts in the tree, and Save and Cancel disabled because nothing has changed.
TEST(Flow_ReportEditorTest, OpensOnTheMarginsInMillimetresWithNothingToSave) {
    struct Case {
        int Left, Right, Top, Bottom; // tenths of a centimetre as stored
    };
    // The second case reaches both ends of the accepted range, 0 and 100.
    const Case cases[] = {{10, 5, 31, 15}, {25, 0, 7, 100}};
    for (const Case& c : cases) {
        TEditor fx([&](TTempProgramFolder& folder) {
            TIniFile ini(folder.File("Config/config.ini"));
            ini.WriteInteger("Report", "MarginLeft", c.Left);
            ini.WriteInteger("Report", "MarginRight", c.Right);
            ini.WriteInteger("Report", "MarginTop", c.Top);
            ini.WriteInteger("Report", "MarginBottom", c.Bottom);
            // ASSERT inside the lambda returns only from the lambda; the editor is still built
            // afterwards.
            ASSERT_TRUE(ini.UpdateFile());
        });
        EXPECT_EQ(fx.Form().sedtMarginLeft->value(), c.Left);
        EXPECT_EQ(fx.Form().sedtMarginRight->value(), c.Right);
        EXPECT_EQ(fx.Form().sedtMarginTop->value(), c.Top);
        EXPECT_EQ(fx.Form().sedtMarginBottom->value(), c.Bottom);
        EXPECT_EQ(fx.flow->SelectedPart(), 0);
        EXPECT_EQ(fx.Form().cxPageControl->currentIndex(), 0);
        EXPECT_EQ(fx.Form().tvReportParts->topLevelItemCount(), 5);
        EXPECT_FALSE(fx.Form().btnSave->isEnabled());
        EXPECT_FALSE(fx.Form().btnCancel->isEnabled());
        EXPECT_TRUE(fx.Form().tvReportParts->isEnabled());
    }
}

TEST(Flow_ReportEditorTest, AMarginOutsideNoughtToAHundredMillimetresIsIgnored) {
    struct Case {
        int Typed;
        double Left; // cm afterwards
        bool Modified;
    };
    const Case cases[] = {{120, 1.0, false}, {-1, 1.0, false}, {101, 1.0, false},
                          {20, 2.0, true},   {0, 0.0, true},   {100, 10.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        TEditor fx;
        fx.Form().sedtMarginLeft->setValue(c.Typed);
        EXPECT_DOUBLE_EQ(fx.flow->MarginLeft(), c.Left);
        // For the ignored cases, int(1.0 * 10) is 10, so the box is expected to show the held
        // value again rather than the typed one.
        EXPECT_EQ(fx.Form().sedtMarginLeft->value(), int(c.Left * 10));
        EXPECT_EQ(fx.Form().btnSave->isEnabled(), c.Modified);
        // The parts tree is locked exactly while a change is pending.
        EXPECT_EQ(fx.Form().tvReportParts->isEnabled(), !c.Modified);
        EXPECT_TRUE(fx.errors.isEmpty());
    }
}

// The preview is an image of the whole page, so the left margin appears as the x position of the
// first dark pixel.
TEST(Flow_ReportEditorTest, PreviewShowsTheChangedMarginWithinHalfASecond) {
    TEditor fx;
    fx.Form().resize(720, 453);
    fx.Form().show();
    QApplication::processEvents();
    // Converts cm to preview pixels. At a layout dpi of 96 this would be about 37.8 px per cm, so
    // a 4 cm margin would start near 151 px, with 4 px allowed either way.
    const double pxPerCm = TGUI_ReportViewer::kLayoutDpi / 2.54;
    const QImage before = fx.flow->PreviewImage();
    ASSERT_FALSE(before.isNull());
    EXPECT_LT(before.width(), before.height());                              // portrait paper
    EXPECT_NEAR(FirstDarkColumn(before, before.rect()), 1.0 * pxPerCm, 4.0); // the frame and the cell padding
    const QImage boxBefore = fx.Form().PB1->grab().toImage();

    // 40 mm is 4.0 cm. The viewer still reports 1.0 right after the change, because the preview
    // only takes new margins when the 500 ms timer fires.
    fx.Form().sedtMarginLeft->setValue(40);
    EXPECT_DOUBLE_EQ(fx.flow->Viewer().PageSetup().MarginLeftCm, 1.0); // follows on the next tick
    EXPECT_TRUE(fx.flow->Timer()->isActive());
    EXPECT_EQ(fx.flow->Timer()->interval(), 500);
    // qWaitFor keeps processing events so the timer can fire. The 30 s limit only ends a hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fx.flow->Viewer().PageSetup().MarginLeftCm == 4.0; }, 30000));
    const QImage after = fx.flow->PreviewImage();
    EXPECT_NEAR(FirstDarkColumn(after, after.rect()), 4.0 * pxPerCm, 4.0);

    // The paint box shows the whole paper scaled: the printed area moved right by 3 cm of 21.
    QApplication::processEvents();
    const QImage boxAfter = fx.Form().PB1->grab().toImage();
    const QRect paper = PaperInBox(boxAfter);
    ASSERT_GT(paper.width(), 50);
    // The frame keeps the preview's width-to-height ratio to within 0.02, so the page is scaled
    // without distortion.
    EXPECT_NEAR(double(paper.width()) / paper.height(), before.width() / double(before.height()), 0.02);
    const QRect inside = paper.adjusted(2, 2, -2, -2);
    const int leftBefore = FirstDarkColumn(boxBefore, inside) - paper.left();
    const int leftAfter = FirstDarkColumn(boxAfter, inside) - paper.left();
    // The shift of the first dark column, as a share of the frame width, must equal the 3 cm shift
    // as a share of the preview width. On 21 cm wide paper, 3/21 is about 0.143, with 0.02 slack.
    EXPECT_NEAR(double(leftAfter - leftBefore) / paper.width(), 3.0 * pxPerCm / before.width(), 0.02);
}

// The edits are tenths of a cm: 25 becomes 2.5, 0 becomes 0.0, 100 becomes 10.0 and 7 becomes 0.7.
// A separate TApp_Config reads them back, which proves they reached the file and not just memory.
TEST(Flow_ReportEditorTest, SavedMarginsReadBackFromTheConfigurationFile) {
    TEditor fx;
    fx.Form().sedtMarginLeft->setValue(25);
    fx.Form().sedtMarginRight->setValue(0);
    fx.Form().sedtMarginTop->setValue(100);
    fx.Form().sedtMarginBottom->setValue(7);
    ASSERT_TRUE(fx.flow->Save());
    TApp_Config reread;
    reread.LoadFromFile(fx.folder.File("Config/config.ini"));
    EXPECT_DOUBLE_EQ(reread.GetMarginLeft(), 2.5);
    EXPECT_DOUBLE_EQ(reread.GetMarginRight(), 0.0);
    EXPECT_DOUBLE_EQ(reread.GetMarginTop(), 10.0);
    EXPECT_DOUBLE_EQ(reread.GetMarginBottom(), 0.7);
    EXPECT_FALSE(fx.Form().btnSave->isEnabled());
    EXPECT_TRUE(fx.Form().tvReportParts->isEnabled());
    EXPECT_TRUE(fx.errors.isEmpty());
}

// The stored top margin is 31, i.e. 3.1 cm. PreviewTimer is called directly so the preview applies
// the edit without waiting 500 ms.
TEST(Flow_ReportEditorTest, CancelPutsTheStoredMarginsBackIntoEditAndPreview) {
    TEditor fx;
    fx.Form().sedtMarginTop->setValue(55);
    fx.flow->PreviewTimer();
    EXPECT_DOUBLE_EQ(fx.flow->Viewer().PageSetup().MarginTopCm, 5.5);
    // Cancel puts 31 back into the box. The preview only returns to 3.1 cm on its next tick, which
    // is why PreviewTimer is called again. The file still holds 31 throughout.
    fx.Form().btnCancel->click();
    EXPECT_EQ(fx.Form().sedtMarginTop->value(), 31);
    fx.flow->PreviewTimer();
    EXPECT_DOUBLE_EQ(fx.flow->Viewer().PageSetup().MarginTopCm, 3.1);
    EXPECT_EQ(fx.Stored("Report", "MarginTop"), "31");
    EXPECT_FALSE(fx.Form().btnSave->isEnabled());
}

// Each case starts from the opposite orientation and clicks the other radio button. A stored 1
// means landscape and 0 means portrait. Landscape swaps the panel's width and height and makes the
// preview wider than tall. The value only reaches the file through Save.
TEST(Flow_ReportEditorTest, OrientationIsWrittenToTheConfigurationFileAtOnce) {
    for (bool landscape : {true, false}) {
        SCOPED_TRACE(landscape);
        TEditor fx([&](TTempProgramFolder& folder) {
            TIniFile ini(folder.File("Config/config.ini"));
            // For the landscape case this writes 0, so the editor opens in portrait and the click
            // below is a real change.
            ini.WriteInteger("Report", "Orientation", landscape ? 0 : 1);
            ASSERT_TRUE(ini.UpdateFile());
        });
        fx.flow->SelectPart(1);
        EXPECT_EQ(fx.Form().cxPageControl->currentIndex(), 1);
        EXPECT_EQ(fx.Form().rbLandscape->isChecked(), !landscape);
        (landscape ? fx.Form().rbLandscape : fx.Form().rbPortrait)->click();
        EXPECT_TRUE(fx.Form().btnSave->isEnabled());
        EXPECT_EQ(fx.Form().pnlOrientation->geometry(), landscape ? QRect(16, 16, 285, 229) : QRect(16, 16, 229, 285));
        const QImage preview = fx.flow->PreviewImage();
        EXPECT_EQ(preview.width() > preview.height(), landscape);

        ASSERT_TRUE(fx.flow->Save());
        EXPECT_EQ(fx.Stored("Report", "Orientation"), landscape ? "1" : "0");
        TApp_Config reread;
        reread.LoadFromFile(fx.folder.File("Config/config.ini"));
        EXPECT_EQ(reread.IsLandscape(), landscape);
        EXPECT_TRUE(fx.errors.isEmpty());
    }
}

// Cancel after choosing landscape restores the radio button, the panel shape, the preview, the
// in-memory config and the config file byte for byte.
TEST(Flow_ReportEditorTest, CancelledOrientationLeavesFileAndPreviewPortrait) {
    TEditor fx;
    const QByteArray before = ReadAll(fx.folder.File("Config/config.ini"));
    fx.flow->SelectPart(1);
    fx.Form().rbLandscape->click();
    fx.Form().btnCancel->click();
    EXPECT_TRUE(fx.Form().rbPortrait->isChecked());
    EXPECT_EQ(fx.Form().pnlOrientation->geometry(), QRect(16, 16, 229, 285));
    EXPECT_LT(fx.flow->PreviewImage().width(), fx.flow->PreviewImage().height());
    EXPECT_FALSE(fx.config.IsLandscape());
    EXPECT_EQ(ReadAll(fx.folder.File("Config/config.ini")), before);
}

// With a margin change pending, SelectPart(4) is ignored and part 0 stays shown. The same call
// works once Save has cleared the pending state.
TEST(Flow_ReportEditorTest, WhileAChangeIsUnsavedNoOtherPartCanBeChosen) {
    TEditor fx;
    fx.Form().sedtMarginLeft->setValue(12);
    EXPECT_FALSE(fx.Form().tvReportParts->isEnabled());
    fx.flow->SelectPart(4);
    EXPECT_EQ(fx.flow->SelectedPart(), 0);
    EXPECT_EQ(fx.Form().cxPageControl->currentIndex(), 0);
    ASSERT_TRUE(fx.flow->Save());
    fx.flow->SelectPart(4);
    EXPECT_EQ(fx.Form().cxPageControl->currentIndex(), 4);
    EXPECT_EQ(fx.Form().pnlImageData->title(), TGUI_BaseFormDlg::LanguageText(5053));
}

// The logo labels read "<number> <unit text>", with the unit taken from the language texts. For
// logo.gif the numbers come from the shipped file itself. A missing file, an empty name, and a
// file named .png that holds the very same GIF bytes all show noughts. The Height and Width
// members are not read by the test.
TEST(Flow_ReportEditorTest, ConfiguredLogoShowsItsSizeAndAMissingOneShowsNoughts) {
    struct Case {
        const char* Logo;
        const char* Height;
        const char* Width;
        bool Sized;
    };
    const Case cases[] = {{"logo.gif", nullptr, nullptr, true},
                          {"missing.gif", "0", "0", false},
                          {"logo.png", "0", "0", false},
                          {"", "0", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Logo);
        TEditor fx([&](TTempProgramFolder& folder) {
            TIniFile ini(folder.File("Config/config.ini"));
            ini.WriteString("Report", "Logo", c.Logo);
            ASSERT_TRUE(ini.UpdateFile());
            // The copy runs for every case, so logo.png exists even when another name is
            // configured.
            QFile::copy(folder.File("Template/Layout/Images/logo.gif"), folder.File("Template/Layout/Images/logo.png"));
        });
        fx.flow->SelectPart(2);
        const QImage shipped(fx.folder.File("Template/Layout/Images/logo.gif"));
        const QString pixel = TGUI_BaseFormDlg::LanguageText(5010);
        const QString bytes = TGUI_BaseFormDlg::LanguageText(5011);
        if (c.Sized) {
            EXPECT_EQ(fx.Form().lImageHeight->text(), QString("%1 %2").arg(shipped.height()).arg(pixel));
            EXPECT_EQ(fx.Form().lImageWidth->text(), QString("%1 %2").arg(shipped.width()).arg(pixel));
            EXPECT_EQ(
                fx.Form().lFileSize->text(),
                QString("%1 %2").arg(QFileInfo(fx.folder.File("Template/Layout/Images/logo.gif")).size()).arg(bytes));
            EXPECT_FALSE(fx.Form().iReportLogo->pixmap().isNull());
        } else {
            EXPECT_EQ(fx.Form().lImageHeight->text(), QString("0 %1").arg(pixel));
            EXPECT_EQ(fx.Form().lImageWidth->text(), QString("0 %1").arg(pixel));
            EXPECT_EQ(fx.Form().lFileSize->text(), QString("0 %1").arg(bytes));
        }
    }
}

// Choosing a file only sets NewLogoPath and enables Save. config and data stay untouched until
// Save. Save copies the source under its own file name into Template/Layout/Images, leaves the
// source unchanged, records the name in memory and in config.ini, and flags a logo update on data.
// The cases cover an outside file, an upper-case name, a file already in the images folder, and
// the shipped logo itself.
TEST(Flow_ReportEditorTest, ChosenLogoIsCopiedFirstThenRecordedAndItsSourceStays) {
    struct Case {
        const char* Source; // relative to the program folder
        bool InImagesFolder;
    };
    const Case cases[] = {
        {"Outside/club.gif", false},
        {"Outside/CLUB.GIF", false},
        {"Template/Layout/Images/club.gif", true}, // copied onto itself before the mend
        {"Template/Layout/Images/logo.gif", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        TEditor fx;
        const QString source = fx.folder.File(c.Source);
        // The one-pixel GIF is written only when the file is absent, so the shipped logo.gif keeps
        // its own bytes.
        if (!QFileInfo::exists(source))
            WriteFile(source, kOnePixelGif);
        const QByteArray bytes = ReadAll(source);
        const QString name = QFileInfo(source).fileName();
        fx.flow->SelectPart(2);
        fx.chosen = source;
        fx.Form().btnLoadNewLogo->click();
        EXPECT_TRUE(fx.errors.isEmpty());
        EXPECT_EQ(fx.flow->NewLogoPath(), source);
        EXPECT_TRUE(fx.Form().btnSave->isEnabled());
        EXPECT_EQ(fx.config.GetLogoFileName(), "logo.gif"); // nothing recorded before Save
        EXPECT_FALSE(fx.data.LogoUpdateRequested());

        ASSERT_TRUE(fx.flow->Save());
        EXPECT_EQ(ReadAll(fx.folder.File("Template/Layout/Images/" + name)), bytes);
        EXPECT_EQ(ReadAll(source), bytes);
        EXPECT_EQ(fx.config.GetLogoFileName(), name);
        EXPECT_EQ(fx.Stored("Report", "Logo"), name);
        EXPECT_TRUE(fx.data.LogoUpdateRequested());
        EXPECT_FALSE(fx.Form().btnSave->isEnabled());
        EXPECT_TRUE(fx.errors.isEmpty());
    }
}

// A .png name holding GIF bytes is refused, and so is a .gif name holding bytes that are no image.
// Each refusal shows exactly one fixed message and leaves nothing pending.
TEST(Flow_ReportEditorTest, AFileThatIsNoGifIsRefusedWithTheMessage) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    const Case cases[] = {{"picture.png", kOnePixelGif}, {"broken.gif", QByteArray("not a picture")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditor fx;
        fx.flow->SelectPart(2);
        fx.chosen = fx.folder.File(QString("Outside/") + c.Name);
        WriteFile(fx.chosen, c.Bytes);
        fx.Form().btnLoadNewLogo->click();
        EXPECT_EQ(fx.errors, QStringList{"No GIF File selected !!!"});
        EXPECT_TRUE(fx.flow->NewLogoPath().isEmpty());
        EXPECT_FALSE(fx.Form().btnSave->isEnabled());
    }
}

TEST(Flow_ReportEditorTest, SavingTheLogoPartWithoutANewFileChangesNothing) {
    TEditor fx;
    const QByteArray before = ReadAll(fx.folder.File("Config/config.ini"));
    fx.flow->SelectPart(2);
    fx.chosen.clear(); // the dialog was cancelled
    fx.Form().btnLoadNewLogo->click();
    EXPECT_FALSE(fx.Form().btnSave->isEnabled());
    EXPECT_TRUE(fx.flow->Save());
    EXPECT_EQ(ReadAll(fx.folder.File("Config/config.ini")), before);
    EXPECT_FALSE(fx.data.LogoUpdateRequested());
}

// A folder sits where the copy must go, so Save fails. The failure raises one message, records
// nothing in config, memory or data, and leaves the source file intact.
TEST(Flow_ReportEditorTest, AFailedLogoCopyIsToldAndRecordsNothing) {
    TEditor fx;
    const QString source = fx.folder.File("Outside/club.gif");
    WriteFile(source, kOnePixelGif);
    // A folder where the copy must go: the copy cannot be written.
    ASSERT_TRUE(QDir().mkpath(fx.folder.File("Template/Layout/Images/club.gif")));
    const QByteArray before = ReadAll(fx.folder.File("Config/config.ini"));
    fx.flow->SelectPart(2);
    fx.chosen = source;
    fx.Form().btnLoadNewLogo->click();
    EXPECT_FALSE(fx.flow->Save());
    ASSERT_EQ(fx.errors.size(), 1);
    EXPECT_EQ(fx.config.GetLogoFileName(), "logo.gif");
    EXPECT_EQ(ReadAll(fx.folder.File("Config/config.ini")), before);
    EXPECT_EQ(ReadAll(source), kOnePixelGif);
    EXPECT_FALSE(fx.data.LogoUpdateRequested());
    EXPECT_TRUE(fx.Form().btnSave->isEnabled()); // the choice stays for another try
}

// For each of parts 0 to 2, config.ini is turned into a folder after the part is selected and
// before its change is made, so only the write fails. The in-memory config must still hold the
// stored page afterwards: 1.0 cm left margin, portrait, and logo.gif.
TEST(Flow_ReportEditorTest, AConfigurationThatCannotBeWrittenIsToldAndMemoryKeepsTheStoredPage) {
    for (int part : {0, 1, 2}) {
        SCOPED_TRACE(part);
        TEditor fx;
        const QString source = fx.folder.File("Outside/club.gif");
        WriteFile(source, kOnePixelGif);
        fx.flow->SelectPart(part);
        fx.Block("Config/config.ini");
        if (part == 0)
            fx.Form().sedtMarginLeft->setValue(44);
        else if (part == 1)
            fx.Form().rbLandscape->click();
        else {
            fx.chosen = source;
            fx.Form().btnLoadNewLogo->click();
        }
        EXPECT_FALSE(fx.flow->Save());
        EXPECT_EQ(fx.errors.size(), 1);
        EXPECT_DOUBLE_EQ(fx.config.GetMarginLeft(), 1.0);
        EXPECT_FALSE(fx.config.IsLandscape());
        EXPECT_EQ(fx.config.GetLogoFileName(), "logo.gif");
        EXPECT_FALSE(fx.data.LogoUpdateRequested());
        EXPECT_TRUE(fx.Form().btnSave->isEnabled());
    }
}

// The footer file has two sections, keyed 100 and 200. The grid columns are name, value, width
// shown as "N %", and the alignment text. The test drives the grid through editing, adding and
// deleting, then reloads the file with a separate TReport_FooterManager.
TEST(Flow_ReportEditorTest, FooterFieldsEditAddAndDeleteReadBackFromTheFile) {
    TEditor fx([](TTempProgramFolder& folder) {
        WriteFile(folder.File("Config/Report/Footer.ini"),
                  "[100]\r\nFieldPos=1\r\nFieldName=Club\r\nFieldValue=\r\n"
                  "FieldWidth=40\r\nAlignMode=0\r\n\r\n[200]\r\nFieldPos=2\r\n"
                  "FieldName=Printed [DATE]\r\nFieldValue=\r\nFieldWidth=30\r\n"
                  "AlignMode=2\r\n");
    });
    fx.flow->SelectPart(4);
    QStandardItemModel* grid = fx.Form().FieldModel;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "Club");
    EXPECT_EQ(grid->item(0, 2)->text(), "40 %");
    EXPECT_EQ(grid->item(1, 3)->text(), TGUI_BaseFormDlg::LanguageText(4813));
    // The field editors stay disabled until a grid row is current.
    EXPECT_FALSE(fx.Form().edtFieldName->isEnabled());

    // Making row 1 current loads its field into the editors without starting a change. Later edits
    // are written through to the grid at once, e.g. a width of 35 shows as "35 %".
    fx.Form().cxFieldTable->setCurrentIndex(grid->index(1, 0));
    EXPECT_EQ(fx.Form().edtFieldName->text(), "Printed [DATE]");
    EXPECT_EQ(fx.Form().sedtFieldWidth->value(), 30);
    EXPECT_EQ(fx.Form().cbAllignment->currentIndex(), 2);
    EXPECT_FALSE(fx.Form().btnSave->isEnabled()); // showing a field is no change
    fx.Form().edtFieldValue->setText("Track <North>");
    fx.Form().sedtFieldWidth->setValue(35);
    fx.Form().cbAllignment->setCurrentIndex(1);
    EXPECT_TRUE(fx.Form().btnSave->isEnabled());
    EXPECT_EQ(grid->item(1, 1)->text(), "Track <North>");
    EXPECT_EQ(grid->item(1, 2)->text(), "35 %");
    EXPECT_EQ(grid->item(1, 3)->text(), TGUI_BaseFormDlg::LanguageText(4812));

    // Adding appends a row, makes it current and binds the editors to footers.VisibleItem(2). The
    // footer list itself grows before any Save.
    fx.Form().btnAddField->click();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(fx.Form().cxFieldTable->currentIndex().row(), 2);
    EXPECT_EQ(fx.flow->CurrentField(), fx.footers.VisibleItem(2));
    fx.Form().edtFieldName->setText("Page by %s");
    fx.Form().edtFieldValue->setText("Quendra");
    fx.Form().sedtFieldWidth->setValue(20);

    fx.Form().cxFieldTable->setCurrentIndex(grid->index(0, 0));
    // After the current row is deleted no field is current, so Delete is disabled and CurrentField
    // is null.
    fx.Form().btnDeleteField->click();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_FALSE(fx.Form().btnDeleteField->isEnabled());
    EXPECT_EQ(fx.flow->CurrentField(), nullptr);

    ASSERT_TRUE(fx.flow->Save());
    TReport_FooterManager reread(fx.folder.File("Config/Report/Footer.ini"));
    reread.Load();
    // Only section 200 and the added field remain. The added field keeps AlignMode 0 because its
    // alignment was never touched.
    ASSERT_EQ(reread.Count(), 2);
    EXPECT_EQ(reread.Item(0)->Key, "200");
    EXPECT_EQ(reread.Item(0)->FieldValue, "Track <North>");
    EXPECT_EQ(reread.Item(0)->FieldWidth, 35);
    EXPECT_EQ(reread.Item(0)->AlignMode, 1);
    EXPECT_EQ(reread.Item(1)->FieldName, "Page by %s");
    EXPECT_EQ(reread.Item(1)->FieldValue, "Quendra");
    EXPECT_EQ(reread.Item(1)->FieldWidth, 20);
    EXPECT_EQ(reread.Item(1)->AlignMode, 0);
    EXPECT_TRUE(fx.errors.isEmpty());
}

// A new field starts with a width the width box can hold, the same in grid and box, and saving
// it untouched stores that width.
TEST(Flow_ReportEditorTest, AnAddedFieldShowsAndSavesTheWidthLeftFreeOfTheLine) {
    // A new field takes the width still free on the line, 100 minus the widths in use. For
    // example, 40 + 30 = 70 leaves 30, and no fields leave 100. When the fields already exceed the
    // line, as 60 + 60 = 120, the width is 1. Grid and box show the same value, and Save writes it
    // unchanged.
    struct Case {
        const char* name;
        QByteArray footer;
        int width;
    };
    const Case cases[] = {
        {"no fields", "", 100},
        {"70 % used", "[1]\r\nFieldName=A\r\nFieldWidth=40\r\n\r\n[2]\r\nFieldName=B\r\nFieldWidth=30\r\n", 30},
        {"line full", "[1]\r\nFieldName=A\r\nFieldWidth=60\r\n\r\n[2]\r\nFieldName=B\r\nFieldWidth=60\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEditor fx([&](TTempProgramFolder& folder) { WriteFile(folder.File("Config/Report/Footer.ini"), c.footer); });
        fx.flow->SelectPart(4);
        fx.Form().btnAddField->click();
        QStandardItemModel* grid = fx.Form().FieldModel;
        const int last = grid->rowCount() - 1;
        ASSERT_GE(last, 0);
        EXPECT_EQ(grid->item(last, 2)->text(), QString("%1 %").arg(c.width));
        EXPECT_EQ(fx.Form().sedtFieldWidth->value(), c.width);
        ASSERT_TRUE(fx.flow->Save());
        TReport_FooterManager reread(fx.folder.File("Config/Report/Footer.ini"));
        reread.Load();
        ASSERT_EQ(reread.Count(), last + 1);
        EXPECT_EQ(reread.Item(last)->FieldWidth, c.width);
        // The raw bytes are checked as well, so the file stores the width itself and not just
        // something that reads back to it.
        EXPECT_TRUE(
            ReadAll(fx.folder.File("Config/Report/Footer.ini")).contains("FieldWidth=" + QByteArray::number(c.width)));
    }
}

// Cancel after adding and editing a field removes the row from the grid and from the shared footer
// list. The current field is taken again from the reloaded list for the focused row, and the
// footer file keeps its bytes.
TEST(Flow_ReportEditorTest, AnAddedFieldIsGoneAgainAfterCancel) {
    TEditor fx;
    const QByteArray before = ReadAll(fx.folder.File("Config/Report/Footer.ini"));
    fx.flow->SelectPart(4);
    const int rows = fx.Form().FieldModel->rowCount();
    fx.Form().cxFieldTable->setCurrentIndex(fx.Form().FieldModel->index(0, 0));
    fx.Form().btnAddField->click();
    fx.Form().edtFieldName->setText("Extra");
    fx.Form().btnCancel->click();
    EXPECT_EQ(fx.Form().FieldModel->rowCount(), rows);
    EXPECT_EQ(fx.footers.Count(), rows);
    // The focused row's field is shown again, from the reloaded list.
    EXPECT_EQ(fx.flow->CurrentField(), fx.footers.VisibleItem(fx.Form().cxFieldTable->currentIndex().row()));
    EXPECT_NE(fx.flow->CurrentField(), nullptr);
    EXPECT_EQ(fx.Form().edtFieldName->text(), fx.flow->CurrentField()->FieldName);
    EXPECT_FALSE(fx.Form().btnSave->isEnabled());
    EXPECT_EQ(ReadAll(fx.folder.File("Config/Report/Footer.ini")), before);
}

// The footer file is blocked only after the field is added. Save then reports one message and
// keeps the edit pending: Save stays enabled and the parts tree stays locked.
TEST(Flow_ReportEditorTest, FooterFileThatCannotBeWrittenIsToldAndTheEditsStay) {
    TEditor fx;
    fx.flow->SelectPart(4);
    fx.Form().btnAddField->click();
    fx.Block("Config/Report/Footer.ini");
    EXPECT_FALSE(fx.flow->Save());
    ASSERT_EQ(fx.errors.size(), 1);
    EXPECT_TRUE(fx.Form().btnSave->isEnabled());
    EXPECT_FALSE(fx.Form().tvReportParts->isEnabled());
}

// Adding a field grows the shared footer list at once. Destroying the flow with the change unsaved
// brings the count back to what the file holds. The form is closed before the flow is reset.
TEST(Flow_ReportEditorTest, ClosingWithUnsavedFieldsLeavesTheSharedListAsTheFileHasIt) {
    TEditor fx;
    const int count = fx.footers.Count();
    fx.flow->SelectPart(4);
    fx.Form().btnAddField->click();
    fx.Form().edtFieldName->setText("Unsaved");
    EXPECT_EQ(fx.footers.Count(), count + 1);
    fx.Form().close();
    fx.flow.reset();
    EXPECT_EQ(fx.footers.Count(), count);
}

// This test runs against the whole program. Triggering the menu action a second time reuses the
// same flow and opens no further MDI window. After the close button, the flow is cleared from App
// only later, which is why the test waits for it.
TEST(Flow_ReportEditorTest, MenuEntryOpensOneEditorAndItsCloseFreesIt) {
    TGuiRunningProgram program;
    QAction* action = program.Action("actReportEditor");
    ASSERT_NE(action, nullptr);
    action->trigger();
    TFlow_ReportEditor* flow = App->ReportEditorFlow();
    ASSERT_NE(flow, nullptr);
    const int windows = program.Main().MdiArea()->subWindowList().size();
    action->trigger();
    EXPECT_EQ(App->ReportEditorFlow(), flow);
    EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows);
    EXPECT_FALSE(flow->PreviewImage().isNull());
    flow->Form()->btnClose->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return App->ReportEditorFlow() == nullptr; }, 30000));
}

// Two paths are tested. With messageBox false, the window is closed from inside ChooseLogoFile,
// while the picture dialog is open. With messageBox true, the .png source is refused and the
// window is closed from inside ShowError. In both the flow must still be alive right after the
// close and freed only once the dialog returns. The logo must stay logo.gif, since nothing was
// saved.
TEST(Flow_ReportEditorTest, ClosedWhileADialogIsOpenItIsFreedAfterTheDialog) {
    // The picture dialog, and the message box that refuses a file that is no GIF.
    for (bool messageBox : {false, true}) {
        SCOPED_TRACE(messageBox);
        TGuiRunningProgram program;
        program.Action("actReportEditor")->trigger();
        TFlow_ReportEditor* flow = App->ReportEditorFlow();
        ASSERT_NE(flow, nullptr);
        flow->SelectPart(2);
        const QString source = program.Folder().File(messageBox ? "Outside/club.png" : "Outside/club.gif");
        WriteFile(source, kOnePixelGif);
        bool aliveAfterClose = false;
        const auto closeWhileOpen = [&] {
            // The form's parent widget is the window that holds it, so closing it closes the
            // editor window.
            flow->Form()->parentWidget()->close(); // the window goes while the dialog is open
            // The application has taken the close and waits for the dialog to return.
            EXPECT_TRUE(QTest::qWaitFor([&] { return bool(flow->Dialogs.OnIdle); }, 30000));
            aliveAfterClose = App->ReportEditorFlow() == flow;
        };
        flow->ChooseLogoFile = [&] {
            if (!messageBox)
                closeWhileOpen();
            return source;
        };
        flow->ShowError = [&](const QString&) { closeWhileOpen(); };
        flow->Form()->btnLoadNewLogo->click();
        EXPECT_TRUE(aliveAfterClose);
        EXPECT_TRUE(QTest::qWaitFor([] { return App->ReportEditorFlow() == nullptr; }, 30000));
        EXPECT_EQ(App->Config()->GetLogoFileName(), "logo.gif");
    }
}
