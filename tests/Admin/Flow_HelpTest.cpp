// The help window in the running program: menu entry, topic tree, pages by language, language
// change, and the message box's help button.
#include "Flow_Help.h"

#include "App.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_TextIds.h"
#include "GUI_Dialog.h"
#include "GUI_Help.h"
#include "GUI_HelpBrowser.h"
#include "GuiRunningProgram.h"
#include "MAIN.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Topics: top (German and English page), child below top (English page only), nopage (neither).
void WriteHelp(TTempProgramFolder& folder) {
    // Five topics, each named by its file. Sections 4 and 5 name each other as parent, so they
    // form a cycle with no root; the tree test below expects that cycle to appear once, as one
    // top-level item with one child. Only top has a German page, so a German click on child must
    // fall back to the English folder.
    WriteFile(folder.File("Config/Help/help.ini"),
              "[1]\r\nHelpIndex=21\r\nFileName=top.htm\r\nItemIndex=1\r\nParentItem=0\r\nDescription=1\r\n"
              "[2]\r\nHelpIndex=22\r\nFileName=child.htm\r\nItemIndex=2\r\nParentItem=1\r\nDescription=2\r\n"
              "[3]\r\nHelpIndex=23\r\nFileName=nopage.htm\r\nItemIndex=3\r\nParentItem=0\r\nDescription=3\r\n"
              "[4]\r\nHelpIndex=24\r\nFileName=loop.htm\r\nItemIndex=4\r\nParentItem=5\r\nDescription=4\r\n"
              "[5]\r\nHelpIndex=25\r\nFileName=loop.htm\r\nItemIndex=5\r\nParentItem=4\r\nDescription=5\r\n");
    WriteFile(folder.File("Help/German/top.htm"), "<html><body><p>Oben deutsch</p></body></html>");
    WriteFile(folder.File("Help/English/top.htm"), "<html><body><p>Top English</p></body></html>");
    WriteFile(folder.File("Help/English/child.htm"), "<html><body><p>Child English</p></body></html>");
    WriteFile(folder.File("Help/English/loop.htm"), "<html><body><p>Loop English</p></body></html>");
}

// Pages and pictures named through symbolic links: some stay in the help folder, some lead out.
void WriteLinkedHelp(TTempProgramFolder& folder) {
    // All three topics sit at the top level. out.htm is a symbolic link to a page outside Help,
    // alias.htm is a link that stays inside it, and pictures.htm names one picture inside Help and
    // one linked out of it.
    WriteFile(folder.File("Config/Help/help.ini"),
              "[1]\r\nHelpIndex=21\r\nFileName=out.htm\r\nItemIndex=1\r\nParentItem=0\r\nDescription=1\r\n"
              "[2]\r\nHelpIndex=22\r\nFileName=alias.htm\r\nItemIndex=2\r\nParentItem=0\r\nDescription=2\r\n"
              "[3]\r\nHelpIndex=23\r\nFileName=pictures.htm\r\nItemIndex=3\r\nParentItem=0\r\nDescription=3\r\n");
    WriteFile(folder.File("secret.htm"), "<html><body><p>Outside page</p></body></html>");
    WriteFile(folder.File("Help/English/real.htm"), "<html><body><p>Real page</p></body></html>");
    WriteFile(folder.File("Help/English/pictures.htm"),
              "<html><body><p>Pictures</p><img src=\"in.png\"><img src=\"out.png\"></body></html>");
    // The picture is 8 by 8, so a picture that really loaded can be told apart from the 1 by 1
    // image the test expects for the linked-out one.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(folder.File("Help/English/in.png"));
    picture.save(folder.File("outside.png"));
    // out.htm is linked from both language folders, so the fallback to the other folder cannot
    // reach the outside page either.
    for (const char* language : {"English", "German"})
        QFile::link(folder.File("secret.htm"), folder.File(QString("Help/%1/out.htm").arg(language)));
    // The link target is relative, so it resolves against the link's own folder and alias.htm
    // leads to Help/English/real.htm.
    QFile::link("real.htm", folder.File("Help/English/alias.htm"));
    QFile::link(folder.File("outside.png"), folder.File("Help/English/out.png"));
}

// A picture resource as the document holds it: an image, a pixmap or the file's bytes.
QImage PictureOf(const QVariant& resource) {
    // QTextDocument::resource may hold whatever the loader returned, so each form is turned into a
    // QImage and the tests can compare sizes.
    if (resource.userType() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.userType() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    return QImage::fromData(resource.toByteArray());
}

// The flow is read back from App after the menu action, so this returns null if no window was
// created, and the same flow if one is already open.
TFlow_Help* OpenHelp(TGuiRunningProgram& program) {
    program.Action("actHelp")->trigger();
    return App->HelpFlow();
}

// The iterator walks the whole tree depth first, so nested topics are found too. With duplicate
// file names the first one in that order wins; nullptr if there is no match.
QTreeWidgetItem* Node(TFlow_Help* flow, const QString& fileName) {
    QTreeWidget* tree = flow->Form()->tvHelpMenu;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (TFlow_Help::TopicOf(*it)->FileName == fileName)
            return *it;
    return nullptr;
}

// Selects the node and calls TopicClick directly, then returns the browser's trimmed text. A
// missing node returns a message instead, so the failed contains check shows which file was asked
// for.
QString Click(TFlow_Help* flow, const QString& fileName) {
    QTreeWidgetItem* item = Node(flow, fileName);
    if (!item)
        return "no node " + fileName;
    flow->Form()->tvHelpMenu->setCurrentItem(item);
    flow->TopicClick();
    return flow->Form()->FlashPlayer->toPlainText().trimmed();
}

} // namespace

TEST(Flow_HelpTest, MenuEntryOpensOneHelpWindowWithTheTopicTreeAndCloseFreesIt) {
    TGuiRunningProgram program(WriteHelp);
    // The main window may already have sub-windows, so later counts are compared against this
    // baseline.
    const int windows = program.Main().MdiArea()->subWindowList().size();
    TFlow_Help* flow = OpenHelp(program);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(OpenHelp(program), flow);
    EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows + 1);
    EXPECT_EQ(flow->Form()->windowTitle(), Core->Language()->GetText(TextId::kHelpCaption));
    EXPECT_EQ(flow->Form()->btnClose->text(), Core->Language()->GetText(TextId::kButtonClose));

    QTreeWidget* tree = flow->Form()->tvHelpMenu;
    ASSERT_EQ(tree->topLevelItemCount(), 3); // top, nopage, and the detached cycle shown once
    EXPECT_EQ(tree->topLevelItem(0)->text(0), Core->Language()->GetText(20480));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), Core->Language()->GetText(20481));
    // The tree starts collapsed; only the help button of a message box expands a branch, as
    // checked further down.
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree->topLevelItem(2)->childCount(), 1);

    flow->Form()->btnClose->click();
    // Settle processes the deferred close before HelpFlow is checked for null.
    TGuiRunningProgram::Settle();
    EXPECT_EQ(App->HelpFlow(), nullptr);
    EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows);

    // Opened again before the close message of the closed one arrives: the new window stays.
    OpenHelp(program)->Form()->btnClose->click();
    flow = OpenHelp(program);
    ASSERT_NE(flow, nullptr);
    ASSERT_NE(flow->Form(), nullptr);
    // The first window's close arrives only now and must not clear the flow that replaced it.
    TGuiRunningProgram::Settle();
    EXPECT_EQ(App->HelpFlow(), flow);
    EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows + 1);

    flow = OpenHelp(program); // the close box frees it the same way
    ASSERT_NE(flow, nullptr);
    // The help window opened last, so it is the last sub-window; closing its frame must free the
    // flow like btnClose does.
    program.Main().MdiArea()->subWindowList().last()->close();
    TGuiRunningProgram::Settle();
    EXPECT_EQ(App->HelpFlow(), nullptr);
}

TEST(Flow_HelpTest, WindowOpensOnTheFirstTopicsPage) {
    TGuiRunningProgram program(WriteHelp);
    TFlow_Help* flow = OpenHelp(program);
    ASSERT_NE(flow, nullptr);
    EXPECT_TRUE(flow->Form()->FlashPlayer->toPlainText().contains("Top English"));
    // CurrentPage holds the full path of the shown page, not only the file name.
    EXPECT_EQ(flow->CurrentPage(), program.Folder().File("Help/English/top.htm"));
    EXPECT_EQ(flow->Form()->tvHelpMenu->currentItem(), flow->Form()->tvHelpMenu->topLevelItem(0));
    // Opened again, the window keeps the page it shows.
    Click(flow, "child.htm");
    EXPECT_EQ(OpenHelp(program), flow);
    EXPECT_TRUE(flow->Form()->FlashPlayer->toPlainText().contains("Child English"));
}

TEST(Flow_HelpTest, ClickShowsThePageOfTheLanguageInUseAndFallsBackToTheOtherFolder) {
    TGuiRunningProgram program(WriteHelp);
    TFlow_Help* flow = OpenHelp(program);
    ASSERT_NE(flow, nullptr);
    struct Case {
        int Language;
        const char* Page;
        const char* Shown;
        const char* Path;
    };
    // Each row gives the language id, the page clicked, text it must show and expected path.
    // German shows its own top page but falls back to English for child. Language 3 has no page
    // here and falls back to English. A missing page still reports the English-folder path, and
    // its message contains that path, hence "nopage.htm".
    const Case cases[] = {
        {2, "top.htm", "Top English", "Help/English/top.htm"},
        {1, "top.htm", "Oben deutsch", "Help/German/top.htm"},
        {1, "child.htm", "Child English", "Help/English/child.htm"},
        {3, "top.htm", "Top English", "Help/English/top.htm"},
        {2, "nopage.htm", "nopage.htm", "Help/English/nopage.htm"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Core->Language()->Select(c.Language, false)) << c.Language;
        // The flow is fetched again after each language change instead of reusing the earlier
        // pointer.
        flow = App->HelpFlow();
        EXPECT_TRUE(Click(flow, c.Page).contains(c.Shown)) << c.Page << " in " << c.Language;
        EXPECT_EQ(flow->CurrentPage(), program.Folder().File(c.Path)) << c.Page << " in " << c.Language;
    }
    // A missing page says so in the language in use.
    Core->Language()->Select(2, false);
    // The missing-page message is formatted with the full path that CurrentPage reports.
    EXPECT_EQ(Click(flow, "nopage.htm"), Core->Language()->Format(TextId::kHelpPageMissing, {flow->CurrentPage()}));
}

TEST(Flow_HelpTest, LanguageChangeRecaptionsTheTopicsCollapsesTheTreeAndKeepsThePage) {
    TGuiRunningProgram program(WriteHelp);
    TFlow_Help* flow = OpenHelp(program);
    ASSERT_NE(flow, nullptr);
    Click(flow, "child.htm");
    // Everything is expanded first, so the later check proves that the language change collapses
    // the tree.
    flow->Form()->tvHelpMenu->expandAll();
    ASSERT_TRUE(Core->Language()->Select(1, false));
    QTreeWidget* tree = flow->Form()->tvHelpMenu;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), Core->Language()->GetText(20480));
    // Guards against the caption staying at the English text after the switch to German.
    EXPECT_NE(tree->topLevelItem(0)->text(0), "Introduction");
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(flow->Form()->windowTitle(), Core->Language()->GetText(TextId::kHelpCaption));
    EXPECT_TRUE(flow->Form()->FlashPlayer->toPlainText().contains("Child English"));
    // English is restored so that the program's close sees its usual language.
    Core->Language()->Select(2, false);
}

TEST(Flow_HelpTest, MessageBoxHelpButtonOpensItsTopicAndTheBoxStaysOpen) {
    TGuiRunningProgram program(WriteHelp);
    struct Case {
        int HelpId;
        const char* Page;
    };
    // An unknown topic leaves the window on its first topic.
    const Case cases[] = {{99, "Help/English/top.htm"}, {22, "Help/English/child.htm"}};
    for (const Case& c : cases) {
        bool stayedOpen = false;
        QString page = "not opened";
        // ShowMessageDlg blocks in a modal loop, so the zero-delay timer runs inside it and finds
        // the box as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<TGUI_MessageDlg*>(QApplication::activeModalWidget());
            if (!box)
                return;
            box->Buttons().last()->click(); // help, the last button
            if (App->HelpFlow())
                page = App->HelpFlow()->CurrentPage();
            // Recorded after the help click: the box must still be visible while the help window
            // shows the topic.
            stayedOpen = box->isVisible();
            // OK is the first button and ends the modal loop with result 0, which the EXPECT_EQ
            // below checks.
            box->Buttons().first()->click();
        });
        EXPECT_EQ(ShowMessageDlg("Decoder offline", MessageKind::kWarning, MessageButton::kOk | MessageButton::kHelp,
                                 c.HelpId),
                  0);
        EXPECT_TRUE(stayedOpen) << c.HelpId;
        EXPECT_EQ(page, program.Folder().File(c.Page)) << c.HelpId;
        // Id 99 selects no topic of its own, so the tree check runs only for a known id.
        if (App->HelpFlow() && c.HelpId != 99) {
            QTreeWidgetItem* current = App->HelpFlow()->Form()->tvHelpMenu->currentItem();
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(TFlow_Help::TopicOf(current)->HelpIndex, c.HelpId);
            // child lies under top, so its parent must be expanded for the selected node to be
            // visible.
            EXPECT_TRUE(current->parent()->isExpanded());
        }
    }
}

namespace {

TEST(Flow_HelpTest, PagesAndPicturesLinkedOutOfTheHelpFolderAreNeverShown) {
    TGuiRunningProgram program(WriteLinkedHelp);
    TFlow_Help* flow = OpenHelp(program);
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(Core->Language()->Select(2, false));
    flow = App->HelpFlow();
    // The linked-out page must show the missing-page text instead of its own content.
    const QString out = Click(flow, "out.htm");
    EXPECT_FALSE(out.contains("Outside")) << out.toStdString();
    EXPECT_EQ(out, Core->Language()->Format(TextId::kHelpPageMissing, {flow->CurrentPage()}));
    // A link that stays inside the help folder is followed normally.
    EXPECT_EQ(Click(flow, "alias.htm"), "Real page");

    ASSERT_TRUE(Click(flow, "pictures.htm").contains("Pictures"));
    QTextDocument* page = flow->Form()->FlashPlayer->document();
    EXPECT_EQ(PictureOf(page->resource(QTextDocument::ImageResource, QUrl("in.png"))).size(), QSize(8, 8));
    // The inside picture loads at 8 by 8; the linked-out one yields only a 1 by 1 image.
    EXPECT_EQ(PictureOf(page->resource(QTextDocument::ImageResource, QUrl("out.png"))).size(), QSize(1, 1));
    // Asked directly, the browser reads nothing outside either.
    const QUrl secret = QUrl::fromLocalFile(program.Folder().File("secret.htm"));
    // loadResource is called with an absolute file URL outside the help folder and must return no
    // bytes.
    EXPECT_TRUE(flow->Form()->FlashPlayer->loadResource(QTextDocument::HtmlResource, secret).toByteArray().isEmpty());
}

} // namespace
