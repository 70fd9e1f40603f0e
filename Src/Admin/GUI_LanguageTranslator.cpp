/*
 * Builds the translation editor's window and gives it a sliding section panel and status texts. A
 * scroll body holds the section panel and a right column. That column holds the comparison
 * language choice, the search row, a stacked page with the section grid and the search tree, and
 * the two text boxes. The buttons and the status bar sit outside the scroll body. SlidePanel
 * animates the panel's maximum width. SetStatus and Status forward to the status panels. A close
 * goes ahead only if OnCloseQuery agrees or is unset.
 */
#include "GUI_LanguageTranslator.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "GUI_AdminGrid.h"
#include "GUI_ChildWindow.h"
#include "GUI_ScrollBody.h"
#include "GUI_StatusPanels.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TGUI_LanguageTranslatorDlg::TGUI_LanguageTranslatorDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_LanguageTranslatorDlg"));
    auto* outer = new QVBoxLayout(this);
    // Everything but the buttons and the status bar scrolls in a window too small for it.
    auto* scroll = new TGUI_ScrollBody(this);
    auto* body = new QHBoxLayout(scroll->Content());
    body->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);

    pnlTree = new QWidget(this);
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    pnlTree->setMaximumWidth(kPanelWidth);
    pnlTree->setMinimumWidth(0);
    auto* treeLayout = new QVBoxLayout(pnlTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    lbSections = new QListWidget(pnlTree);
    lbSections->setObjectName(QStringLiteral("lbSections"));
    treeLayout->addWidget(lbSections);
    // The fixed width holds the panel at kPanelWidth while it is shown. SlidePanel lowers the
    // minimum to 0 before it animates, then restores the fixed width.
    pnlTree->setFixedWidth(kPanelWidth);
    body->addWidget(pnlTree);

    auto* right = new QVBoxLayout();
    // Stretch 1 gives the right column all the width the panel does not take.
    body->addLayout(right, 1);
    auto* top = new QHBoxLayout();
    lDefault = new QLabel(this);
    cbDefaultLanguage = new QComboBox(this);
    cbDefaultLanguage->setObjectName(QStringLiteral("cbDefaultLanguage"));
    cbDefaultLanguage->setMinimumWidth(160);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    // Never narrower than a search text needs in the form's font.
    edtSearch->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    btnClearSearch = new QToolButton(this);
    btnClearSearch->setObjectName(QStringLiteral("btnClearSearch"));
    btnClearSearch->setText(QStringLiteral("\u2715"));
    // The clear button starts hidden.
    btnClearSearch->setVisible(false);
    top->addWidget(lDefault);
    top->addWidget(cbDefaultLanguage);
    top->addStretch(1);
    right->addLayout(top);
    // The search on a row of its own: beside the section panel in a small window there is no
    // room for it next to the comparison language.
    auto* search = new QHBoxLayout();
    search->addWidget(edtSearch, 1);
    search->addWidget(btnClearSearch);
    right->addLayout(search);

    // Pages follow the order they are added: index 0 is the section grid and index 1 is the search
    // tree.
    cxPageControl = new QStackedWidget(this);
    cxTranslationTable = new QTableView(cxPageControl);
    cxTranslationTable->setObjectName(QStringLiteral("cxTranslationTable"));
    // Cells never open an editor; rows are chosen one at a time.
    cxTranslationTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxTranslationTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxTranslationTable->setSelectionMode(QAbstractItemView::SingleSelection);
    cxTranslationTable->verticalHeader()->setVisible(false);
    // Row height follows the font, at its height plus 6 pixels.
    cxTranslationTable->verticalHeader()->setDefaultSectionSize(cxTranslationTable->fontMetrics().height() + 6);
    cxTranslationTable->horizontalHeader()->setStretchLastSection(true);
    // Three columns in kColId, kColText, kColDefault order, and no rows at the start.
    TranslationModel = new QStandardItemModel(0, 3, this);
    cxTranslationTable->setModel(TranslationModel);
    cxTranslationTable->setColumnWidth(kColId, 80);
    cxTranslationTable->setColumnWidth(kColText, 260);
    TGUI_AdminGrid::ApplyTableColors(cxTranslationTable);
    cxPageControl->addWidget(cxTranslationTable);

    cxSearchTable = new QTreeWidget(cxPageControl);
    cxSearchTable->setObjectName(QStringLiteral("cxSearchTable"));
    cxSearchTable->setColumnCount(3);
    cxSearchTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxSearchTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxSearchTable->setColumnWidth(kColId, 110);
    cxSearchTable->setColumnWidth(kColText, 260);
    TGUI_AdminGrid::ApplyTableColors(cxSearchTable);
    cxPageControl->addWidget(cxSearchTable);
    right->addWidget(cxPageControl, 1);

    auto* memos = new QHBoxLayout();
    mItemText = new QPlainTextEdit(this);
    mItemText->setObjectName(QStringLiteral("mItemText"));
    // Both text boxes start disabled.
    mItemText->setEnabled(false);
    mDefaultItemText = new QPlainTextEdit(this);
    mDefaultItemText->setObjectName(QStringLiteral("mDefaultItemText"));
    mDefaultItemText->setEnabled(false);
    for (QPlainTextEdit* memo : {mItemText, mDefaultItemText}) {
        // Capped at 90 pixels, so the grid above takes the rest of the height.
        memo->setMaximumHeight(90);
        memos->addWidget(memo);
    }
    right->addLayout(memos);

    auto* buttons = new QHBoxLayout();
    btnSave = new QPushButton(this);
    btnSave->setEnabled(false);
    btnReload = new QPushButton(this);
    btnClose = new QPushButton(this);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnReload);
    buttons->addWidget(btnClose);
    // Added to the outer layout, not the scroll body, so the buttons stay in view.
    outer->addLayout(buttons);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // The panels give way to the width of their texts in a narrow window, and beyond that cut
    // their texts short rather than widen the window.
    FPanels = new TGUI_StatusPanels(StatusBar1);
    // Four panels, 120, 100, 250 and 50 wide; their order gives the index SetStatus and Status
    // take, 0 to 3.
    for (int width : {120, 100, 250, 50})
        FPanels->AddPanel(new TGUI_StatusPanel, width);
    StatusBar1->addWidget(FPanels, 1);
    outer->addWidget(StatusBar1);

    // SetPlacement gets the window id and the same two sizes as the resize below.
    SetPlacement(kWindowId, 465, 786);
    resize(786, 465);
    SetEscapeButton(btnClose);
    FormCreate();
}

TGUI_LanguageTranslatorDlg::~TGUI_LanguageTranslatorDlg() {
    FormDestroy();
}

void TGUI_LanguageTranslatorDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(lDefault, TextId::kLabelDefaultLanguage);
    TGUI_ChildWindow::SetTextId(btnSave, TextId::kButtonSave);
    TGUI_ChildWindow::SetTextId(btnReload, TextId::kButtonReload);
    TGUI_ChildWindow::SetTextId(btnClose, TextId::kButtonClose);
    // Header text ids in column order; both grids use the same list.
    const QList<int> columns = {TextId::kColumnTextId, TextId::kColumnText, TextId::kColumnDefaultText};
    for (int c = 0; c < columns.size(); ++c) {
        TranslationModel->setHeaderData(c, Qt::Horizontal, LanguageText(columns[c]));
        cxSearchTable->headerItem()->setText(c, LanguageText(columns[c]));
    }
    TCore_FormSetup::SetColumnTextIds(cxTranslationTable, columns);
    TCore_FormSetup::SetColumnTextIds(cxSearchTable, columns);
}

void TGUI_LanguageTranslatorDlg::SlidePanel(bool in) {
    // A slide still running from an earlier call is found as the panel's child and deleted first,
    // so two animations never drive maximumWidth at once.
    auto* old = pnlTree->findChild<QPropertyAnimation*>();
    delete old;
    // Sliding out a hidden panel does nothing. Sliding in always starts from width 0, even when
    // the panel is already shown.
    if (!in && !pnlTree->isVisible())
        return;
    auto* slide = new QPropertyAnimation(pnlTree, "maximumWidth", pnlTree);
    // Needed because the fixed width set the minimum to kPanelWidth, which would stop the panel
    // from narrowing.
    pnlTree->setMinimumWidth(0);
    slide->setDuration(200);
    if (in) {
        pnlTree->setMaximumWidth(0);
        pnlTree->setVisible(true);
        slide->setStartValue(0);
        slide->setEndValue(kPanelWidth);
        // At the end the fixed width comes back. With pnlTree as the context, the connection ends
        // with the panel.
        connect(slide, &QPropertyAnimation::finished, pnlTree, [this] { pnlTree->setFixedWidth(kPanelWidth); });
    } else {
        // Starts from the current width: a full panel goes from 250 to 0 in 200 ms.
        slide->setStartValue(pnlTree->width());
        slide->setEndValue(0);
        // Hidden at the end, so a later slide out returns early.
        connect(slide, &QPropertyAnimation::finished, pnlTree, [this] { pnlTree->setVisible(false); });
    }
    // The animation deletes itself when it stops; the lookup above catches one that is still
    // running.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TGUI_LanguageTranslatorDlg::SetStatus(int panel, const QString& text) {
    FPanels->SetText(panel, text);
}

QString TGUI_LanguageTranslatorDlg::Status(int panel) const {
    return FPanels->Text(panel);
}

void TGUI_LanguageTranslatorDlg::closeEvent(QCloseEvent* event) {
    // A refused close also keeps the MDI frame and the main window open.
    if (OnCloseQuery && !OnCloseQuery()) {
        // Ignoring the event stops the close.
        event->ignore();
        return;
    }
    TGUI_BaseFormDlg::closeEvent(event);
}
