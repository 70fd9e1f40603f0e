#include "GUI_Dialog.h"

#include "Core_FormSetup.h"
#include "Core_Language.h"
#include "TempProgramFolder.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TMessageBoxFixture : ::testing::Test {
    TTempProgramFolder folder{false};
    TCore_Language language;
    std::unique_ptr<TCore_FormSetup> setup;

    void SetUp() override {
        ASSERT_TRUE(language.LoadBuiltIn(2));
        setup = std::make_unique<TCore_FormSetup>(&language);
    }
    void TearDown() override { TGUI_MessageDlg::SetHelpHandler(nullptr); }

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
        box.Prepare("Text", c.kind, 0, 1);
        EXPECT_EQ(box.windowTitle(), c.title);
    }
}

TEST_F(TMessageBoxFixture, ShortTextPutsTheButtonRowAtSixty) {
    TGUI_MessageDlg box;
    box.Prepare("Short", MessageKind::kWarning, 0, 0x0003);
    EXPECT_EQ(box.Buttons()[0]->pos().y(), 60);
    EXPECT_EQ(box.height(), 93);
    const int textWidth = box.Icon()->width() + box.TextLabel()->width() + 26;
    EXPECT_EQ(box.width(), std::max(2 * 90 + 6, textWidth));
    EXPECT_EQ(box.TextLabel()->pos(), QPoint(box.Icon()->width() + 18, 8));
}

TEST_F(TMessageBoxFixture, SingleButtonUnderALongTextIsCentred) {
    TGUI_MessageDlg box;
    box.Prepare(QString(80, 'W') + "\nsecond line\nthird line", MessageKind::kError, 0, 0x0001);
    const int textWidth = box.Icon()->width() + box.TextLabel()->width() + 26;
    ASSERT_GT(textWidth, 96);
    EXPECT_EQ(box.width(), textWidth);
    const int shift = (textWidth - 96) / 2;
    EXPECT_EQ(box.Buttons()[0]->pos().x(), shift + 8);
    EXPECT_EQ(box.Buttons()[0]->pos().y(), std::max(box.TextLabel()->height() + 18, 60));
    EXPECT_EQ(box.height(), box.Buttons()[0]->pos().y() + 33);
}

TEST_F(TMessageBoxFixture, EachButtonReturnsItsCode) {
    for (int i = 0; i < 8; ++i) {
        TGUI_MessageDlg box;
        box.Prepare("Text", MessageKind::kConfirmation, 0, 0x00FF);
        QTimer::singleShot(0, &box, [&box, i] { box.Buttons()[i]->click(); });
        EXPECT_EQ(box.Execute(), i);
        EXPECT_TRUE(box.Closed());
    }
}

TEST_F(TMessageBoxFixture, EnterPressesOkWhileEscapeAndCloseDoNothing) {
    TGUI_MessageDlg box;
    box.Prepare("Text", MessageKind::kConfirmation, 0, 0x0003);
    QTimer::singleShot(0, &box, [&box] {
        QTest::keyClick(&box, Qt::Key_Escape);
        box.close();
        EXPECT_TRUE(box.isVisible());
        EXPECT_FALSE(box.Closed());
        QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(box.Execute(), 0);
}

TEST_F(TMessageBoxFixture, HelpOpensTheTopicAndLeavesTheBoxOpen) {
    QList<int> opened;
    TGUI_MessageDlg::SetHelpHandler([&](int id) { opened << id; });
    TGUI_MessageDlg box;
    box.Prepare("Text", MessageKind::kInformation, 4711, 0x0401);
    ASSERT_EQ(box.Buttons().size(), 2);
    QTimer::singleShot(0, &box, [&] {
        box.Buttons()[1]->click();
        EXPECT_TRUE(box.isVisible());
        EXPECT_FALSE(box.Closed());
        box.Buttons()[0]->click();
    });
    EXPECT_EQ(box.Execute(), 0);
    EXPECT_EQ(opened, QList<int>({4711}));
}

TEST_F(TMessageBoxFixture, ShowMessageDlgReturnsTheCodeOfThePressedButton) {
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Confirmation");
        box->Buttons()[1]->click();
    });
    EXPECT_EQ(ShowMessageDlg("Remove?", MessageKind::kConfirmation, 0x0003, 0), 1);
}

TEST_F(TMessageBoxFixture, ShutdownClosesBoxesThatOnlyInformAndLeavesQuestionsOpen) {
    struct Case {
        quint8 Kind;
        quint16 Mask;
        bool Closed;
    };
    const Case cases[] = {
        {MessageKind::kError, MessageButton::kOk, true},
        {MessageKind::kWarning, MessageButton::kOk, true},
        {MessageKind::kInformation, MessageButton::kOk | MessageButton::kHelp, true},
        {MessageKind::kInformation, 0, true}, // gets its OK
        {MessageKind::kConfirmation, MessageButton::kOk, false},
        {MessageKind::kWarning, MessageButton::kOk | MessageButton::kCancel, false},
        {MessageKind::kError, MessageButton::kYes | MessageButton::kNo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << " " << c.Mask);
        TGUI_MessageDlg box;
        box.Prepare("Text", c.Kind, 0, c.Mask);
        EXPECT_EQ(box.OnlyInforms(), c.Closed);
        int closedByShutdown = -1;
        bool stillOpen = false;
        QTimer::singleShot(0, &box, [&] {
            closedByShutdown = TGUI_MessageDlg::BeginShutdown();
            stillOpen = box.isVisible() && !box.Closed();
            if (stillOpen) // a question waits for its answer
                box.Buttons().last()->click();
        });
        const quint8 result = box.Execute();
        TGUI_MessageDlg::EndShutdown();
        EXPECT_EQ(closedByShutdown, c.Closed ? 1 : 0);
        EXPECT_EQ(stillOpen, !c.Closed);
        if (c.Closed) {
            EXPECT_EQ(result, 0); // as OK
        }
    }
}

TEST_F(TMessageBoxFixture, DuringAShutdownABoxThatOnlyInformsIsNotShown) {
    TGUI_MessageDlg::BeginShutdown();
    bool shown = false;
    QTimer opened;
    opened.setInterval(10);
    QObject::connect(&opened, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget())) {
            shown = true;
            box->Buttons().first()->click();
        }
    });
    opened.start();
    EXPECT_EQ(ShowMessageDlg("The report could not be written.", MessageKind::kError, MessageButton::kOk, 0), 0);
    EXPECT_FALSE(shown);
    // A question is still asked.
    EXPECT_EQ(ShowMessageDlg("Remove?", MessageKind::kConfirmation, MessageButton::kOk | MessageButton::kCancel, 0), 0);
    EXPECT_TRUE(shown);
    TGUI_MessageDlg::EndShutdown();
}
