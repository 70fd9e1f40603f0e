/*
 * Fills the help window's topic tree from the core's help manager and shows the page of a chosen
 * topic. Each tree item holds the address of its TKVX_Help topic under Qt::UserRole, and TopicOf
 * turns an item back into that topic. TopicClick and ShowTopic both use this. TopicClick resolves
 * the page through ReadablePage, which tries the language in use and then one other language below
 * "Help/". When neither can be read, it shows an escaped message naming the expected path. The
 * controller registers with the current form setup in Init and unregisters in the destructor.
 * Close only sets FClosed and posts WM_FLOW_CLOSED.
 */
#include "Flow_Help.h"

#include "App_WindowMessage.h"
#include "ConfinedFile.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_Language.h"
#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_Help.h"
#include "GUI_HelpBrowser.h"
#include "MAIN.h"
#include "Platform_Format.h"
#include "Platform_ProgramFolder.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

namespace {
const TCore_HelpManager* Manager() {
    return Core ? Core->HelpManager() : nullptr;
}

// Language id 0 when there is no core or no language object.
int LanguageInUse() {
    return Core && Core->Language() ? Core->Language()->GetLanguageId() : 0;
}
} // namespace

TFlow_Help::TFlow_Help() : FForm(new TGUI_HelpDlg()) {
    // Init connects the signals and registers the flow, so running it a second time would connect
    // and register everything twice.
    Init();
}

TFlow_Help::~TFlow_Help() {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->UnregisterFlow(this);
    TGUI_ChildWindow::Free(FForm);
}

void TFlow_Help::Init() {
    FCloseRequested = false;
    FDeferClose = false;
    QObject::connect(FForm->tvHelpMenu, &QTreeWidget::itemClicked, FForm, [this] { TopicClick(); });
    QObject::connect(FForm->btnClose, &QPushButton::clicked, FForm, [this] { Close(); });
    FForm->OnCloseQuery = [this] { Close(); };
    FillTopics();
    // Registered with whatever form setup is current; the destructor undoes this.
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->RegisterFlow(this);
    FForm->SetCaptionId(TextId::kHelpCaption, 0);
}

void TFlow_Help::Show() {
    TGUI_ChildWindow::Show(FForm, false);
    // The window opens on a page: the first topic's (the introduction), until one is clicked.
    if (FPage.isEmpty() && FForm->tvHelpMenu->topLevelItemCount() > 0)
        ShowTopic(TopicOf(FForm->tvHelpMenu->topLevelItem(0)));
}

void TFlow_Help::UpdateTexts() {
    if (!FForm) // closed, its close message still pending
        return;
    // Clearing deletes every item, so the selection goes and the rebuilt tree is collapsed; FPage
    // and the page on screen stay as they were.
    FForm->tvHelpMenu->clear();
    FillTopics();
}

QTreeWidgetItem* TFlow_Help::MakeItem(const TKVX_Help* topic) const {
    auto* item = new QTreeWidgetItem(QStringList{TGUI_BaseFormDlg::LanguageText(topic->Caption)});
    // The item keeps only the topic's address as an integer, and TopicOf casts it back, so the
    // topic must stay alive while the tree shows the item.
    item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(topic)));
    return item;
}

void TFlow_Help::FillTopics() {
    const TCore_HelpManager* manager = Manager();
    if (!manager)
        return;
    // Top-level nodes become top-level items; AddChildTopics then adds each node's children
    // recursively, depth first, in the manager's order.
    for (const TCore_HelpManager::TNode& node : manager->TopicTree()) {
        QTreeWidgetItem* item = MakeItem(node.Topic);
        FForm->tvHelpMenu->addTopLevelItem(item);
        AddChildTopics(item, node);
    }
}

void TFlow_Help::AddChildTopics(QTreeWidgetItem* parent, const TCore_HelpManager::TNode& node) {
    for (const TCore_HelpManager::TNode& child : node.Children) {
        QTreeWidgetItem* item = MakeItem(child.Topic);
        parent->addChild(item);
        AddChildTopics(item, child);
    }
}

const TKVX_Help* TFlow_Help::TopicOf(const QTreeWidgetItem* item) {
    // A null item gives null, and so does an item with no UserRole data, since its value converts
    // to 0.
    return item ? reinterpret_cast<const TKVX_Help*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

namespace {
// A page that can be read from the help folder: the file, links resolved, lies inside it.
bool IsHelpPage(const QString& name) {
    // The file is opened only as a check and is closed again when `file` goes out of scope.
    QFile file;
    return OpenFileInsideFolder(TProgramFolder::File("Help/"), name, file);
}

// The topic's page in the language's folder, in the program folder.
QString PageFile(const TKVX_Help& topic, int languageNumber) {
    return TProgramFolder::File("Help/" + topic.GetFileName(languageNumber));
}
} // namespace

std::optional<QString> TFlow_Help::ReadablePage(const TKVX_Help& topic, int languageNumber) {
    if (IsHelpPage(topic.GetFileName(languageNumber)))
        return PageFile(topic, languageNumber);
    // kGermanLanguage falls back to 2; every other number, 2 and 0 included, falls back to
    // kGermanLanguage.
    const int other = languageNumber == TKVX_Help::kGermanLanguage ? 2 : TKVX_Help::kGermanLanguage;
    if (IsHelpPage(topic.GetFileName(other)))
        return PageFile(topic, other);
    return std::nullopt;
}

QString TFlow_Help::PagePath(const TKVX_Help& topic, int languageNumber) {
    // When neither folder has the page, the path in the requested language comes back even though
    // it cannot be read.
    return ReadablePage(topic, languageNumber).value_or(PageFile(topic, languageNumber));
}

void TFlow_Help::TopicClick() {
    if (!FForm)
        return;
    const TKVX_Help* topic = TopicOf(FForm->tvHelpMenu->currentItem());
    if (!topic)
        return;
    const int language = LanguageInUse();
    const std::optional<QString> page = ReadablePage(*topic, language);
    // FPage also takes the unreadable path, so CurrentPage names the page that was looked for.
    FPage = page.value_or(PageFile(*topic, language));
    if (page) {
        FForm->FlashPlayer->setSource(QUrl::fromLocalFile(FPage));
    } else {
        // The browser's history is cleared, so the message page has no earlier page behind it.
        FForm->FlashPlayer->clearHistory();
        FForm->FlashPlayer->setHtml(
            "<p>" + SafeFormat(TGUI_BaseFormDlg::LanguageText(TextId::kHelpPageMissing), {FPage}).toHtmlEscaped() +
            "</p>");
    }
}

// Depth first: the item itself, then each child subtree in order; the first match wins.
QTreeWidgetItem* TFlow_Help::FindItem(QTreeWidgetItem* item, const TKVX_Help* topic) const {
    if (TopicOf(item) == topic)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindItem(item->child(i), topic))
            return found;
    return nullptr;
}

bool TFlow_Help::ShowTopic(const TKVX_Help* topic) {
    if (!FForm)
        return false;
    QTreeWidget* tree = FForm->tvHelpMenu;
    // A null topic skips the loop and gives false. Every ancestor of the found item is expanded so
    // the selected row can be seen.
    for (int i = 0; topic && i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* item = FindItem(tree->topLevelItem(i), topic)) {
            for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
                up->setExpanded(true);
            tree->setCurrentItem(item);
            tree->scrollToItem(item);
            // TopicClick reads the tree's current item, so setCurrentItem has to come first.
            TopicClick();
            return true;
        }
    return false;
}

void TFlow_Help::Close() {
    // Each call posts a close message of its own.
    FClosed = true;
    TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
}
