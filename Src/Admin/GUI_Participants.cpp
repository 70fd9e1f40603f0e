/*
 * Builds the participants window: the participant tree with its caption on the left, a centred
 * column of four arrow buttons, and on the right the persons grid under a caption and a header
 * row. Both views take drops, but their viewports are filtered here. Each drag over either view is
 * put to OnDragOver with the target view and the drag's source, and a drop that passes is handed
 * to OnDragDrop, always as a copy. Closing calls OnCloseQuery but never waits for its answer.
 */
#include "GUI_Participants.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "GUI_AdminGrid.h"
#include "GUI_ChildWindow.h"

#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// A framed label with a small margin, used for the captions and the count and search panels.
QLabel* Panel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(3);
    return label;
}

// A 40 by 32 button whose icon comes from the current style.
QPushButton* ArrowButton(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(pixmap));
    button->setFixedSize(40, 32);
    return button;
}
} // namespace

TGUI_ParticipantsDlg::TGUI_ParticipantsDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_ParticipantsDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout();
    layout->addLayout(columns, 1);

    auto* left = new QVBoxLayout();
    pnlParticipants = Panel(this, "pnlParticipants");
    tvParticipantTree = TGUI_AdminGrid::CreateTree(this, "tvParticipantTree", TreeModel);
    tvParticipantTree->setDragEnabled(true);
    tvParticipantTree->setDragDropMode(QAbstractItemView::DragDrop);
    tvParticipantTree->viewport()->setAcceptDrops(true);
    // Drag and drop events reach the viewport, not the view, so the filter is installed there.
    tvParticipantTree->viewport()->installEventFilter(this);
    left->addWidget(pnlParticipants);
    left->addWidget(tvParticipantTree, 1);
    columns->addLayout(left, 1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* buttonColumn = new QVBoxLayout(pnlButtons);
    buttonColumn->addStretch(1); // the buttons stand in the middle of the column
    btnAddPilot = ArrowButton(pnlButtons, "btnAddPilot", QStyle::SP_ArrowLeft);
    btnRemovePilot = ArrowButton(pnlButtons, "btnRemovePilot", QStyle::SP_ArrowRight);
    btnAddPilots = ArrowButton(pnlButtons, "btnAddPilots", QStyle::SP_MediaSeekBackward);
    btnRemovePilots = ArrowButton(pnlButtons, "btnRemovePilots", QStyle::SP_MediaSeekForward);
    for (QPushButton* button : {btnAddPilot, btnRemovePilot, btnAddPilots, btnRemovePilots})
        buttonColumn->addWidget(button);
    buttonColumn->addStretch(1);
    // Only the single add and remove buttons start disabled; the add all and remove all buttons
    // start enabled.
    btnAddPilot->setEnabled(false);
    btnRemovePilot->setEnabled(false);
    columns->addWidget(pnlButtons);

    auto* right = new QVBoxLayout();
    pnlPersons = Panel(this, "pnlPersons");
    auto* header = new QHBoxLayout();
    pnlHeader = Panel(this, "pnlHeader");
    pnlUserSearch = Panel(this, "pnlUserSearch");
    // The search panel starts hidden and shares the header row's stretch with pnlHeader when
    // shown.
    pnlUserSearch->setVisible(false);
    pnlItemCount = Panel(this, "pnlItemCount");
    pnlItemCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(pnlHeader, 1);
    header->addWidget(pnlUserSearch, 1);
    header->addWidget(pnlItemCount);
    cxUserTable = TGUI_AdminGrid::CreateTable(this, "cxUserTable", kColumnCount, kColumnName, UserModel, UserView);
    cxUserTable->setDragEnabled(true);
    cxUserTable->setDragDropMode(QAbstractItemView::DragDrop);
    cxUserTable->viewport()->setAcceptDrops(true);
    cxUserTable->viewport()->installEventFilter(this);
    // Only the name column shows; the ID and club columns stay in the model but are hidden.
    cxUserTable->setColumnHidden(kColumnID, true);
    cxUserTable->setColumnHidden(kColumnClub, true);
    right->addWidget(pnlPersons);
    right->addLayout(header);
    right->addWidget(cxUserTable, 1);
    columns->addLayout(right, 1);

    auto* bottom = new QHBoxLayout();
    btnClose = new QPushButton(this);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    SetPlacement(kWindowId, 600, 1000);
    resize(1000, 600);
    SetEscapeButton(btnClose);
    FormCreate();
}

TGUI_ParticipantsDlg::~TGUI_ParticipantsDlg() {
    FormDestroy();
}

void TGUI_ParticipantsDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(pnlParticipants, TextId::kPanelParticipants);
    TGUI_ChildWindow::SetTextId(pnlPersons, TextId::kPanelPersons);
    TGUI_ChildWindow::SetTextId(pnlHeader, TextId::kPanelAvailablePersons);
    TGUI_ChildWindow::SetTextId(btnClose, TextId::kButtonClose);
    btnAddPilot->setToolTip(LanguageText(TextId::kHintAddOne));
    btnRemovePilot->setToolTip(LanguageText(TextId::kHintRemoveOne));
    btnAddPilots->setToolTip(LanguageText(TextId::kHintAddAll));
    btnRemovePilots->setToolTip(LanguageText(TextId::kHintRemoveAll));
    TGUI_AdminGrid::SetColumnTexts(cxUserTable, UserModel,
                                   {TextId::kColumnId, TextId::kColumnFullName, TextId::kColumnClub});
}

void TGUI_ParticipantsDlg::closeEvent(QCloseEvent* event) {
    // Its answer is not asked for: the close always goes on.
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}

bool TGUI_ParticipantsDlg::eventFilter(QObject* watched, QEvent* event) {
    // A viewport is mapped back to its view, so callbacks get the same object a drag reports as
    // its source.
    QObject* target = watched == cxUserTable->viewport()         ? static_cast<QObject*>(cxUserTable)
                      : watched == tvParticipantTree->viewport() ? static_cast<QObject*>(tvParticipantTree)
                                                                 : nullptr;
    // Events for any other watched object go to the base class.
    if (!target)
        return TGUI_BaseFormDlg::eventFilter(watched, event);
    switch (event->type()) {
    // DragEnter gets the same test as DragMove; a drag not accepted on entry gets no move events
    // over the view.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A copy, so the view the drag came from never removes the dragged row itself.
        if (OnDragOver && OnDragOver(target, drag->source())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else
            drag->ignore();
        // Returning true ends the event here, so the view's own drag handling never sees it.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The drop is tested again with OnDragOver, so only a drop that the hover test accepts is
        // passed on. Without OnDragDrop every drop is refused.
        const bool accepted = OnDragOver && OnDragOver(target, drop->source());
        if (accepted && OnDragDrop) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The drop is accepted before OnDragDrop runs, so the drag ends as a copy whatever the
            // callback does.
            OnDragDrop(target, drop->source());
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return TGUI_BaseFormDlg::eventFilter(watched, event);
    }
}
