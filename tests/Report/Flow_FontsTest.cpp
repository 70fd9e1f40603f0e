// The font list editor: the family text is split into checked families above the offered ones,
// a change and Save returns the new list, Cancel and the close box return nothing.
#include "Flow_Fonts.h"

#include "GUI_Fonts.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {
struct TFontsFixture {
    // Writes the offered families, one per CRLF line, into the font list of a fresh program
    // folder.
    explicit TFontsFixture(const QByteArray& offered = "Arial\r\nVerdana\r\nHelvetica\r\n") {
        WriteFile(folder.File("Config/Fonts/FontList.ini"), offered);
    }
    // Runs the editor on the text; the step sees the open list and answers it.
    bool Run(QString& text, const std::function<void(TFlow_Fonts&)>& step) {
        TFlow_Fonts fonts(&owner);
        // Queued with a zero timeout so that the step runs only once Execute is waiting with the
        // window open.
        QTimer::singleShot(0, [&] { step(fonts); });
        // A step that leaves the window open fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the font list was still open";
            fonts.Form()->close();
        });
        // After five seconds the guard closes the window, so Execute returns and the test fails
        // instead of blocking.
        guard.start(5000);
        // Returns whether the editor ended by Save; the tests expect the text to change only then.
        return fonts.Execute(text);
    }

    TTempProgramFolder folder{false};
    QWidget owner;
};

// The list as "name+" (checked) and "name-" (unchecked), in order.
QStringList Listed(const TFlow_Fonts& fonts) {
    QStringList rows;
    const QListWidget* list = fonts.Form()->clbFonts;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return rows;
}

// Clicks the check box of the named family as the user does, and lets the list refill.
void Toggle(TFlow_Fonts& fonts, const QString& name) {
    QListWidget* list = fonts.Form()->clbFonts;
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    // On a failure the ASSERT leaves only Toggle, and the step carries on.
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    QListWidgetItem* item = items.first();
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    QCoreApplication::processEvents();
}
} // namespace

TEST(Flow_FontsTest, FamilyTextSplitsAtCommasAndJoinsWithCommaAndBlank) {
    struct Case {
        const char* Text;
        QStringList Names;
        const char* Joined;
    };
    // Names are trimmed and unquoted, and an empty name between commas stays. A name that contains
    // a comma is quoted again when joined, and text of only blanks gives no names.
    const Case cases[] = {
        {"Arial, Helvetica, Geneva", {"Arial", "Helvetica", "Geneva"}, "Arial, Helvetica, Geneva"},
        {"Arial,Helvetica", {"Arial", "Helvetica"}, "Arial, Helvetica"},
        {"Arial,,Verdana", {"Arial", "", "Verdana"}, "Arial, , Verdana"},
        {"Arial,", {"Arial", ""}, "Arial, "},
        {"Times New Roman, serif", {"Times New Roman", "serif"}, "Times New Roman, serif"},
        {"\"Times New Roman\" , serif", {"Times New Roman", "serif"}, "Times New Roman, serif"},
        {"\"Odd, Name\", Arial", {"Odd, Name", "Arial"}, "\"Odd, Name\", Arial"},
        {"  ", {}, ""},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        const QStringList names = TFlow_Fonts::SplitFamilies(c.Text);
        EXPECT_EQ(names, c.Names) << c.Text;
        EXPECT_EQ(TFlow_Fonts::JoinFamilies(names), c.Joined) << c.Text;
    }
}

// Save is disabled until a family changes; the newly checked Verdana is appended after the
// families already chosen.
TEST(Flow_FontsTest, CheckingAFamilyAndSavingReturnsTheNewList) {
    TFontsFixture fx;
    QString text = "Arial, Helvetica";
    QStringList shown, afterCheck;
    bool saveAtFirst = true;
    const bool result = fx.Run(text, [&](TFlow_Fonts& fonts) {
        shown = Listed(fonts);
        saveAtFirst = fonts.Form()->btnSave->isEnabled();
        Toggle(fonts, "Verdana");
        afterCheck = Listed(fonts);
        EXPECT_TRUE(fonts.Form()->btnSave->isEnabled());
        fonts.Form()->btnSave->click();
    });
    EXPECT_EQ(shown, (QStringList{"Arial+", "Helvetica+", "Verdana-"}));
    EXPECT_FALSE(saveAtFirst);
    EXPECT_EQ(afterCheck, (QStringList{"Arial+", "Helvetica+", "Verdana+"}));
    EXPECT_TRUE(result);
    EXPECT_EQ(text, "Arial, Helvetica, Verdana");
}

// Unchecking Arial puts it below the checked families but above the other offered ones. Checking
// it again appends it at the end, giving "Helvetica, Arial". Unchecking every family saves an
// empty text.
TEST(Flow_FontsTest, UncheckedFamiliesLeaveAndRecheckedOnesMoveToTheEnd) {
    TFontsFixture fx;
    QString text = "Arial, Helvetica";
    QStringList afterUncheck;
    EXPECT_TRUE(fx.Run(text, [&](TFlow_Fonts& fonts) {
        Toggle(fonts, "Arial");
        afterUncheck = Listed(fonts);
        Toggle(fonts, "Arial");
        fonts.Form()->btnSave->click();
    }));
    EXPECT_EQ(afterUncheck, (QStringList{"Helvetica+", "Arial-", "Verdana-"}));
    EXPECT_EQ(text, "Helvetica, Arial");

    text = "Arial, Helvetica";
    EXPECT_TRUE(fx.Run(text, [&](TFlow_Fonts& fonts) {
        Toggle(fonts, "Arial");
        Toggle(fonts, "Helvetica");
        fonts.Form()->btnSave->click();
    }));
    EXPECT_EQ(text, "");
}

// Both ways of leaving discard the two changes made before.
TEST(Flow_FontsTest, CancelAndTheCloseBoxReturnFalseAndKeepTheText) {
    for (bool byClose : {false, true}) {
        TFontsFixture fx;
        QString text = "Arial, Helvetica";
        EXPECT_FALSE(fx.Run(text, [&](TFlow_Fonts& fonts) {
            Toggle(fonts, "Verdana");
            Toggle(fonts, "Arial");
            if (byClose)
                fonts.Form()->close();
            else
                fonts.Form()->btnCancel->click();
        })) << byClose;
        EXPECT_EQ(text, "Arial, Helvetica");
    }
}

TEST(Flow_FontsTest, SaveWaitsForAChange) {
    TFontsFixture fx;
    QString text = "Arial";
    EXPECT_FALSE(fx.Run(text, [&](TFlow_Fonts& fonts) {
        // The window must still be open after the click.
        fonts.Form()->btnSave->click(); // disabled: nothing happens
        EXPECT_TRUE(fonts.Form()->isVisible());
        fonts.Form()->btnCancel->click();
    }));
    EXPECT_EQ(text, "Arial");
}

TEST(Flow_FontsTest, OfferedFamilyDifferingOnlyInCaseOrBlanksIsNotListedTwice) {
    // Offered entries are trimmed and compared with the chosen names without regard to case, and
    // the empty line is skipped. A chosen family that is not offered still shows as checked.
    TFontsFixture fx(" arial \r\nHELVETICA\r\n\r\nVerdana\r\nTimes New Roman");
    QString text = "Arial, Helvetica, Unlisted";
    QStringList shown;
    fx.Run(text, [&](TFlow_Fonts& fonts) {
        shown = Listed(fonts);
        fonts.Form()->btnCancel->click();
    });
    EXPECT_EQ(shown, (QStringList{"Arial+", "Helvetica+", "Unlisted+", "Verdana-", "Times New Roman-"}));
}

// Without a font list only the chosen families are listed.
TEST(Flow_FontsTest, AMissingFontListOffersOnlyTheSelectedFamilies) {
    TFontsFixture fx;
    QFile::remove(fx.folder.File("Config/Fonts/FontList.ini"));
    QString text = "Arial";
    QStringList shown;
    fx.Run(text, [&](TFlow_Fonts& fonts) {
        shown = Listed(fonts);
        fonts.Form()->btnCancel->click();
    });
    EXPECT_EQ(shown, QStringList{"Arial+"});
}

// Deleting the owner while Execute waits ends the editor as if cancelled and clears its form.
TEST(Flow_FontsTest, TheEditorEndsWhenItsOwnerIsFreedWhileItWaits) {
    TTempProgramFolder folder{false};
    auto* owner = new QWidget;
    TFlow_Fonts fonts(owner);
    QString text = "Arial";
    QTimer::singleShot(0, [&] { delete owner; });
    EXPECT_FALSE(fonts.Execute(text));
    EXPECT_EQ(fonts.Form(), nullptr);
    EXPECT_EQ(text, "Arial");
}
