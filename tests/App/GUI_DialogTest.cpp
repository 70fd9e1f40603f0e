/*
 * Checks how TGUI_MessageDlg lays out, titles and answers a box. Each test builds a box and calls
 * Prepare with a text, a kind, a help id and a button mask. It then either reads the buttons,
 * title and geometry Prepare produced, or runs Execute, whose modal loop blocks, while a
 * zero-delay QTimer queued beforehand clicks or presses keys inside that loop. The help handler
 * and the shutdown state belong to the class rather than to one box, so tests that set them clear
 * them again. As the tables show, the code Execute returns for a button is that button's bit
 * position in the mask.
 */
#include "GUI_Dialog.h"

#include "Core_FormSetup.h"
#include "Core_Language.h"
#include "TempProgramFolder.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TMessageBoxFixture : ::testing::Test {
    TTempProgramFolder folder{false};
    TCore_Language language;
    // Holds a pointer to language and is declared after it, so it is destroyed first and never
    // points at a freed language.
    std::unique_ptr<TCore_FormSetup> setup;

    void SetUp() override {
        // A failed load stops SetUp here, and gtest then skips the test body, so no box is built
        // without a language.
        ASSERT_TRUE(language.LoadBuiltIn(2));
        setup = std::make_unique<TCore_FormSetup>(&language);
    }
    // The help test installs a handler that captures a local list by reference; clearing it keeps
    // a later box from calling into a finished test.
    void TearDown() override { TGUI_MessageDlg::SetHelpHandler(nullptr); }

    // Lists the captions in the order Buttons() gives them, which the tables below compare against
    // the bit order of the mask.
    QStringList Captions(const TGUI_MessageDlg& box) {
        QStringList captions;
        for (QPushButton* b : box.Buttons())
            captions << b->text();
        return captions;
    }
};

} // namespace

TEST_F(TMessageBoxFixture, MaskChoosesButtonsInBitOrderAndAlwaysOneThatCloses) {
    struct Case {
        quint16 mask;
        QStringList captions;
    };
    // Bits 0 to 7 give OK, Cancel, Yes, No, Abort, Retry, Ignore and All, and 0x0400 gives Help. A
    // mask with no answering button, such as 0x0000, 0x0400 alone or 0x0300 (bits 8 and 9 add
    // nothing), gets an OK, so every box can be closed.
    const Case cases[] = {
        {0x0003, {"OK", "Cancel"}},
        {0x000C, {"Yes", "No"}},
        {0x00FF, {"OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore", "All"}},
        {0x0401, {"OK", "Help"}},
        {0x0000, {"OK"}},
        {0x0400, {"OK", "Help"}},
        {0x0300, {"OK"}},
    };
    for (const Case& c : cases) {
        TGUI_MessageDlg box;
        box.Prepare("Text", MessageKind::kInformation, 0, c.mask);
        EXPECT_EQ(Captions(box), c.captions) << c.mask;
        // Whatever the captions, the first button is named bButton0 and is 80 by 25 pixels.
        EXPECT_EQ(box.Buttons()[0]->objectName(), "bButton0");
        EXPECT_EQ(box.Buttons()[0]->size(), QSize(80, 25));
    }
}

TEST_F(TMessageBoxFixture, KindChoosesTheTitle) {
    struct Case {
        quint8 kind;
        const char* title;
    };
    const Case cases[] = {{MessageKind::kWarning, "Warning"},
                          {MessageKind::kInformation, "Information"},
                          {MessageKind::kError, "Error"},
                          {MessageKind::kConfirmation, "Confirmation"}};
    for (const Case& c : cases) {
        TGUI_MessageDlg box;
        // Mask 1 is a lone OK, so only the kind changes between cases.
        box.Prepare("Text", c.kind, 0, 1);
        EXPECT_EQ(box.windowTitle(), c.title);
    }
}

TEST_F(TMessageBoxFixture, ShortTextPutsTheButtonRowAtSixty) {
    TGUI_MessageDlg box;
    box.Prepare("Short", MessageKind::kWarning, 0, 0x0003);
    // With one short line the row sits at y 60 and the box is 93 high: 60 plus the 25-pixel button
    // plus an 8-pixel margin.
    EXPECT_EQ(box.Buttons()[0]->pos().y(), 60);
    EXPECT_EQ(box.height(), 93);
    const int textWidth = box.Icon()->width() + box.TextLabel()->width() + 26;
    // Each button takes 90 pixels of row plus 6 in all, so two buttons need 186; the box takes
    // whichever is wider, that or the icon, label and 26 pixels of margin.
    EXPECT_EQ(box.width(), std::max(2 * 90 + 6, textWidth));
    // The label starts 18 pixels right of the icon's width and 8 from the top.
    EXPECT_EQ(box.TextLabel()->pos(), QPoint(box.Icon()->width() + 18, 8));
}

TEST_F(TMessageBoxFixture, SingleButtonUnderALongTextIsCentred) {
    TGUI_MessageDlg box;
    // Eighty W characters make the first line wider than a one-button row; the extra lines make
    // the label taller than the default row position allows.
    box.Prepare(QString(80, 'W') + "\nsecond line\nthird line", MessageKind::kError, 0, 0x0001);
    const int textWidth = box.Icon()->width() + box.TextLabel()->width() + 26;
    // Makes sure the text, not the 96-pixel row, sets the width, so the centring case is the one
    // tested.
    ASSERT_GT(textWidth, 96);
    EXPECT_EQ(box.width(), textWidth);
    // The row is centred: for a text width of 300, shift is (300 - 96) / 2 = 102, and the button's
    // left edge lands at 110 after its 8-pixel inset.
    const int shift = (textWidth - 96) / 2;
    EXPECT_EQ(box.Buttons()[0]->pos().x(), shift + 8);
    // The row sits 18 pixels under the label but never above 60; the box ends 33 pixels (button
    // plus margin) below the row's top.
    EXPECT_EQ(box.Buttons()[0]->pos().y(), std::max(box.TextLabel()->height() + 18, 60));
    EXPECT_EQ(box.height(), box.Buttons()[0]->pos().y() + 33);
}

// A refusal that quotes a very long typed entry stays readable: the box keeps to the screen and its
// text breaks at spaces, while a text that fits keeps its single line.
TEST_F(TMessageBoxFixture, TextWiderThanTheScreenBreaksAtSpacesAndTheBoxStaysOnTheScreen) {
    // The available geometry leaves out areas the platform reserves, so a box inside it can be
    // reached whole.
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const QString entry(60, '1');
    struct Case {
        QString text;
        bool wraps;
    };
    // The first text fits on one line and must keep it; the second quotes the long entry in a
    // sentence; the third is 400 short words with no single word too wide, so only breaking at
    // spaces can fit it.
    const Case cases[] = {
        {"Transponder 1002 already belongs to Berger Bert.", false},
        {"Transponder " + entry + " is not a number a decoder sends: a transponder number has at most 10 digits, "
                                  "a Kyosho IC-Tag tag at most 8 hexadecimal digits (0 to 9, A to F); nothing was saved.",
         true},
        {QString("word ").repeated(400).trimmed(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        TGUI_MessageDlg box;
        box.Prepare(c.text, MessageKind::kError, 0, MessageButton::kOk);
        EXPECT_TRUE(area.contains(box.geometry())) << box.width() << " px on a screen of " << area.width();
        const QLabel* label = box.TextLabel();
        // The text is kept as given: lines break inside the label through word wrap, not through
        // inserted line breaks.
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(label->wordWrap(), c.wraps);
        // The label is tall enough for every line it breaks into, and the buttons lie below it.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_GE(box.Buttons()[0]->y(), label->y() + label->height());
        EXPECT_LE(label->x() + label->width(), box.width());
    }
}

TEST_F(TMessageBoxFixture, EachButtonReturnsItsCode) {
    // With mask 0x00FF there are eight buttons, one for each of bits 0 to 7, and each returns its
    // own index.
    for (int i = 0; i < 8; ++i) {
        TGUI_MessageDlg box;
        box.Prepare("Text", MessageKind::kConfirmation, 0, 0x00FF);
        // Queued before Execute, the click fires only once Execute's modal loop runs; with the box
        // as context object, the click is dropped should the box go first.
        QTimer::singleShot(0, &box, [&box, i] { box.Buttons()[i]->click(); });
        EXPECT_EQ(box.Execute(), i);
        EXPECT_TRUE(box.Closed());
    }
}

// Enter confirms and Escape cancels, as in any dialog; the close box does nothing. A box without a
// cancelling answer stays open on Escape.
TEST_F(TMessageBoxFixture, EnterConfirmsAndEscapeCancelsWhileTheCloseBoxDoesNothing) {
    using namespace MessageButton;
    constexpr int kStays = -1;
    struct Case {
        quint16 Mask;
        int Enter;
        int Escape;
    };
    // Escape picks Cancel (1) over No (3) when both are there, falls back to No for Yes/No, to
    // Abort (4) for Abort/Retry/Ignore, and to OK (0) when OK is the only answer. Yes/All has no
    // cancelling answer, so Escape leaves it open. Enter picks the first answer in bit order.
    const Case cases[] = {
        {kOk, 0, 0},
        {kOk | kHelp, 0, 0},
        {kOk | kCancel, 0, 1},
        {kYes | kNo, 2, 3},
        {kYes | kNo | kCancel, 2, 1},
        {kAbort | kRetry | kIgnore, 4, 4},
        {kYes | kAll, 2, kStays},
    };
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(testing::Message() << c.Mask << (key == Qt::Key_Return ? " Enter" : " Escape"));
            const int expected = key == Qt::Key_Return ? c.Enter : c.Escape;
            TGUI_MessageDlg box;
            box.Prepare("Text", MessageKind::kConfirmation, 0, c.Mask);
            bool stayed = false;
            QTimer::singleShot(0, &box, [&] {
                // Asking the box to close, as its close box does, must leave it visible.
                box.close();
                EXPECT_TRUE(box.isVisible());
                // The key goes to the widget with the focus, or to the box when nothing has it, as
                // a real key press would.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, key);
                stayed = box.isVisible();
                // A box that stayed open is ended with its first button, so Execute returns and
                // the loop does not hang.
                if (stayed)
                    box.Buttons().first()->click();
            });
            const int result = box.Execute();
            // stayed is read only after Execute returns, when the queued lambda has run.
            EXPECT_EQ(stayed, expected == kStays);
            if (expected != kStays) {
                EXPECT_EQ(result, expected);
            }
        }
    }
}

// A question whose OK or Yes deletes or abandons data answers Enter, as Escape, with the answer
// that keeps the data: that button is the default and has the focus when the box shows.
TEST_F(TMessageBoxFixture, QuestionThatDeletesAnswersEnterAndEscapeWithTheAnswerThatKeepsTheData) {
    using namespace MessageButton;
    struct Case {
        quint16 Mask;
        int Keep;
        const char* Caption;
    };
    // For a destructive kind the keeping answer is Cancel wherever Cancel exists, and No for a
    // plain Yes/No; its code is its bit position, 1 or 3.
    const Case cases[] = {{kOk | kCancel, 1, "Cancel"}, {kYes | kNo, 3, "No"}, {kYes | kNo | kCancel, 1, "Cancel"}};
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(testing::Message() << c.Mask << " key " << key);
            TGUI_MessageDlg box;
            box.Prepare("Delete?", MessageKind::kDestructive, 0, c.Mask);
            // The destructive kind shares the confirmation title; what differs is the default
            // button.
            EXPECT_EQ(box.windowTitle(), "Confirmation");
            ASSERT_NE(box.DefaultButton(), nullptr);
            EXPECT_EQ(box.DefaultButton()->text(), c.Caption);
            QString focused;
            QTimer::singleShot(0, &box, [&] {
                // Read inside the modal loop, once the box shows, so the focus it was given on
                // showing is seen.
                QWidget* focus = box.focusWidget();
                if (const auto* button = qobject_cast<const QPushButton*>(focus))
                    focused = button->text();
                QTest::keyClick(focus ? focus : &box, key);
                if (box.isVisible()) // keeps the test from hanging
                    box.Buttons().first()->click();
            });
            // Every key gives the keeping answer, so no key chooses the destructive OK or Yes.
            EXPECT_EQ(box.Execute(), c.Keep);
            EXPECT_EQ(focused, c.Caption);
        }
    }
}

TEST_F(TMessageBoxFixture, EnterPressesTheButtonThatHasTheFocus) {
    TGUI_MessageDlg box;
    box.Prepare("Text", MessageKind::kConfirmation, 0, MessageButton::kYes | MessageButton::kNo);
    QTimer::singleShot(0, &box, [&] {
        // Focus moves to No, the second button of Yes/No, so Return must press No (code 3) rather
        // than the default Yes (2).
        box.Buttons()[1]->setFocus();
        QTest::keyClick(box.Buttons()[1], Qt::Key_Return);
        if (box.isVisible()) // keeps the test from hanging
            box.Buttons()[0]->click();
    });
    EXPECT_EQ(box.Execute(), 3);
}

TEST_F(TMessageBoxFixture, HelpOpensTheTopicAndLeavesTheBoxOpen) {
    QList<int> opened;
    TGUI_MessageDlg::SetHelpHandler([&](int id) { opened << id; });
    TGUI_MessageDlg box;
    // 0x0401 is OK plus Help; 4711 is the help id the Help button passes to the handler.
    box.Prepare("Text", MessageKind::kInformation, 4711, 0x0401);
    ASSERT_EQ(box.Buttons().size(), 2);
    QTimer::singleShot(0, &box, [&] {
        // Help is the second button; pressing it must neither hide nor close the box, and OK then
        // ends it with 0.
        box.Buttons()[1]->click();
        EXPECT_TRUE(box.isVisible());
        EXPECT_FALSE(box.Closed());
        box.Buttons()[0]->click();
    });
    EXPECT_EQ(box.Execute(), 0);
    EXPECT_EQ(opened, QList<int>({4711}));
}

TEST_F(TMessageBoxFixture, ShowMessageDlgReturnsTheCodeOfThePressedButton) {
    // ShowMessageDlg builds and runs its own box, so the lambda can find it only as the active
    // modal widget.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Confirmation");
        box->Buttons()[1]->click();
    });
    // Here the mask comes third, unlike in Prepare; 0x0003 gives OK and Cancel, so pressing the
    // second button returns 1.
    EXPECT_EQ(ShowMessageDlg("Remove?", MessageKind::kConfirmation, 0x0003, 0), 1);
}

// A shutdown answers every box with the answer that takes no action and lets the program end:
// No for a question (a running heat is not abandoned, edits are not saved), else the cancelling
// answer, else the one button.
TEST_F(TMessageBoxFixture, ShutdownAnswersEveryBoxWithTheAnswerThatTakesNoAction) {
    using namespace MessageButton;
    struct Case {
        quint8 Kind;
        quint16 Mask;
        int Answer;
    };
    // A question prefers No (3) even when Cancel is there; otherwise the cancelling answer wins,
    // Cancel (1), or Abort (4) for Abort/Retry/Ignore; a single-answer box, and the empty mask
    // with its OK, gives 0.
    const Case cases[] = {
        {MessageKind::kError, kOk, 0},
        {MessageKind::kInformation, kOk | kHelp, 0},
        {MessageKind::kInformation, 0, 0}, // gets its OK
        {MessageKind::kConfirmation, kOk, 0},
        {MessageKind::kWarning, kOk | kCancel, 1},
        {MessageKind::kConfirmation, kYes | kNo, 3},
        {MessageKind::kConfirmation, kYes | kNo | kCancel, 3},
        {MessageKind::kError, kAbort | kRetry | kIgnore, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << " " << c.Mask);
        TGUI_MessageDlg box;
        box.Prepare("Text", c.Kind, 0, c.Mask);
        // The shutdown answer is known as soon as Prepare has run, before the box shows.
        EXPECT_EQ(box.ShutdownCode(), c.Answer);
        int closedByShutdown = -1;
        bool stillOpen = false;
        QTimer::singleShot(0, &box, [&] {
            // Returns how many open boxes it closed; with this one box showing, the test expects
            // 1.
            closedByShutdown = TGUI_MessageDlg::BeginShutdown();
            stillOpen = box.isVisible() && !box.Closed();
            if (stillOpen) // keeps the test from hanging
                box.Buttons().first()->click();
        });
        const quint8 result = box.Execute();
        // Ends the class-wide shutdown so that the next case's box shows again.
        TGUI_MessageDlg::EndShutdown();
        EXPECT_EQ(closedByShutdown, 1);
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(result, c.Answer);
    }
}

TEST_F(TMessageBoxFixture, DuringAShutdownNoBoxIsShownAndEachGivesItsShutdownAnswer) {
    // Begun before any box exists, so each ShowMessageDlg below must return without showing one.
    TGUI_MessageDlg::BeginShutdown();
    bool shown = false;
    QTimer opened;
    opened.setInterval(10);
    // Polls every 10 ms for a modal box; finding one records it and clicks it away, so a failure
    // does not hang the test.
    QObject::connect(&opened, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget())) {
            shown = true;
            box->Buttons().first()->click();
        }
    });
    opened.start();
    // The three results are the shutdown answers: OK 0, Cancel 1 and No 3.
    EXPECT_EQ(ShowMessageDlg("The report could not be written.", MessageKind::kError, MessageButton::kOk, 0), 0);
    EXPECT_EQ(ShowMessageDlg("Remove?", MessageKind::kConfirmation, MessageButton::kOk | MessageButton::kCancel, 0), 1);
    EXPECT_EQ(ShowMessageDlg("Abandon?", MessageKind::kConfirmation, MessageButton::kYes | MessageButton::kNo, 0), 3);
    EXPECT_FALSE(shown);
    TGUI_MessageDlg::EndShutdown();
}
