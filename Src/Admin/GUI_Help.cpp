/*
 * The help dialog: a horizontal splitter holds the topic tree and a TGUI_HelpBrowser that shows
 * the chosen page, with a Close button below them. The constructor fixes the tree's look and the
 * splitter's sharing of width, then calls FormCreate, which FormDestroy in the destructor pairs
 * with. Only the Close button gets its text from a text id. On closing, OnCloseQuery runs first
 * when set, then the base dialog's close handling.
 */
#include "GUI_Help.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_HelpBrowser.h"
#include "GUI_ItemWidth.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

TGUI_HelpDlg::TGUI_HelpDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_HelpDlg"));
    auto* layout = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Horizontal, this);
    tvHelpMenu = new QTreeWidget(Splitter);
    tvHelpMenu->setObjectName(QStringLiteral("tvHelpMenu"));
    // One column without a header: the tree shows only the topic titles.
    tvHelpMenu->setHeaderHidden(true);
    tvHelpMenu->setColumnCount(1);
    tvHelpMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvHelpMenu->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvHelpMenu->setSelectionMode(QAbstractItemView::SingleSelection);
    tvHelpMenu->setAllColumnsShowFocus(true);
    // Every topic's title shows whole.
    TGUI_ItemWidth::Keep(tvHelpMenu);
    FlashPlayer = new TGUI_HelpBrowser(Splitter);
    FlashPlayer->setObjectName(QStringLiteral("FlashPlayer"));
    // The browser follows page links itself, so linked help pages also load through its
    // loadResource and stay inside the help folder; links it does not handle as its own are passed
    // on to the desktop.
    FlashPlayer->setOpenLinks(true);
    FlashPlayer->setOpenExternalLinks(true);
    Splitter->addWidget(tvHelpMenu);
    Splitter->addWidget(FlashPlayer);
    // The tree keeps its width and the page takes all extra width when the window grows.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    // Only the starting split; the user can move it.
    Splitter->setSizes({240, 640});
    // Neither pane can be dragged to nothing, so the splitter keeps both panes at least their
    // minimum size, and the browser's minimumSizeHint keeps room for readable lines.
    Splitter->setChildrenCollapsible(false);
    layout->addWidget(Splitter, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    SetPlacement(kWindowId, 600, 900);
    resize(900, 600);
    SetEscapeButton(btnClose);
    FormCreate();
}

TGUI_HelpDlg::~TGUI_HelpDlg() {
    FormDestroy();
}

void TGUI_HelpDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(btnClose, TextId::kButtonClose);
}

void TGUI_HelpDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
