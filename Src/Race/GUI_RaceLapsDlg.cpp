/*
 * Builds the lap view's window: a caption with the driver's name in bold beside it, a read-only
 * table of passings selected by whole rows, and the update and close buttons. AssignTextIds fills
 * the column captions from a table of text ids in column order. ColourRows paints each row red or
 * white from the hidden counted column, so it only reaches rows whose items exist when it runs.
 * Closing calls OnCloseQuery, when set, before the base class handles the close.
 */
#include "GUI_RaceLapsDlg.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// One text id per TColumn entry, in the same order; the hidden counted column has 0, which
// AssignTextIds turns into an empty caption.
const int kColumnIds[TGUI_RaceLapsDlg::kColumnCount] = {
    0,
    TextId::kColumnLapKey,
    TextId::kColumnLapAbsTime,
    TextId::kColumnLapTimeSingle,
    TextId::kColumnTrack,
    TextId::kColumnClassify,
    TextId::kColumnValid,
    TextId::kColumnCounting,
    TextId::kColumnHit,
    TextId::kColumnStrength,
    TextId::kColumnLoop,
};
}

TGUI_RaceLapsDlg::TGUI_RaceLapsDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    pnlLapsOf = new QLabel(this);
    pnlPilotName = new QLabel(this);
    QFont bold = pnlPilotName->font();
    bold.setBold(true);
    pnlPilotName->setFont(bold);
    header->addWidget(pnlLapsOf);
    header->addWidget(pnlPilotName, 1);
    column->addLayout(header);
    // The table starts with no rows; the counted column is hidden at once because it only carries
    // the value ColourRows reads.
    cxLapTable = new QTableWidget(0, kColumnCount, this);
    cxLapTable->setObjectName(QStringLiteral("cxLapTable"));
    cxLapTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxLapTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxLapTable->setColumnHidden(kCounted, true);
    cxLapTable->verticalHeader()->setVisible(false);
    // Every column as wide as its widest text, in whatever font the grid has: a lap time is never cut.
    cxLapTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxLapTable->setWordWrap(false);
    column->addWidget(cxLapTable, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnUpdate = new QPushButton(this);
    btnClose = new QPushButton(this);
    buttons->addWidget(btnUpdate);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    resize(760, 420);
    SetEscapeButton(btnClose);
    FormCreate();
}

void TGUI_RaceLapsDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(pnlLapsOf, TextId::kLapsOf);
    TGUI_ChildWindow::SetTextId(btnClose, TextId::kButtonClose);
    TGUI_ChildWindow::SetTextId(btnUpdate, TextId::kButtonUpdate);
    QStringList captions;
    QList<int> ids;
    for (int id : kColumnIds) {
        // Id 0 gives no caption and any positive id is looked up in the current language; the ids
        // list keeps the same order, so SetColumnTextIds pairs each column with its own id.
        captions << (id > 0 ? LanguageText(id) : QString());
        ids << id;
    }
    cxLapTable->setHorizontalHeaderLabels(captions);
    TCore_FormSetup::SetColumnTextIds(cxLapTable, ids);
}

void TGUI_RaceLapsDlg::ColourRows() {
    for (int row = 0; row < cxLapTable->rowCount(); ++row) {
        const QTableWidgetItem* counted = cxLapTable->item(row, kCounted);
        // Only an existing counted item whose value converts to 0 makes the row red; a missing
        // item leaves it white. Since toInt gives 0 for text that is not a number, such text also
        // turns the row red. Example: "0" gives red, "1" gives white.
        const QColor colour = counted && counted->data(Qt::DisplayRole).toInt() == 0 ? QColor(0xFF, 0x00, 0x00)
                                                                                     : QColor(0xFF, 0xFF, 0xFF);
        // Only cells that have an item are painted; empty cells keep the table's own background.
        for (int c = 0; c < kColumnCount; ++c)
            if (QTableWidgetItem* item = cxLapTable->item(row, c))
                item->setBackground(colour);
    }
}

void TGUI_RaceLapsDlg::closeEvent(QCloseEvent* event) {
    // The query runs before the base close handling, so the owner is told while the window is
    // still open.
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
