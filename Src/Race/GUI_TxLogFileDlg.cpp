/*
 * Builds the transponder log window: a read-only, single-selection table whose first two columns
 * are hidden and hold the colour codes for the battery and hits cells. ColourRow works on one row
 * whose items must already exist. It first lays the alternating line colour over every item, then
 * paints the battery or hits cell in its traffic-light colour when CodeColor knows the code. A
 * delegate on those two columns drops the selected state, so the colour still shows on the
 * selected row.
 */
#include "GUI_TxLogFileDlg.h"

#include "App_Config.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "MAIN.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The caption text id and starting width of one column; 0 in either field means no caption or the
// default width.
struct TColumnInfo {
    int TextId;
    int Width;
};
// One entry per TColumn, in order; the two hidden code columns have neither a caption nor a width.
const TColumnInfo kColumns[TGUI_TxLogFileDlg::kColumnCount] = {
    {0, 0},
    {0, 0},
    {TextId::kColumnIndex, 54},
    {TextId::kColumnTransponderType, 57},
    {TextId::kColumnCarNumber, 54},
    {TextId::kColumnDriver, 108},
    {TextId::kColumnTransponder, 72},
    {TextId::kColumnBattery, 45},
    {TextId::kColumnHits, 37},
    {TextId::kColumnPassingTime, 62},
};
// Paints a traffic-light cell in its own colour also while its row is selected: the newest row
// is the selected one, and it is the row the race director looks at.
class TSignalCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        // Only the copy loses its selected flag, so the cell is painted with its own background
        // instead of the selection highlight.
        cell.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};
} // namespace

TGUI_TxLogFileDlg::TGUI_TxLogFileDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxLogfileTable = new QTableWidget(0, kColumnCount, this);
    cxLogfileTable->setObjectName(QStringLiteral("cxLogfileTable"));
    cxLogfileTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxLogfileTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxLogfileTable->setSelectionMode(QAbstractItemView::SingleSelection);
    cxLogfileTable->setSortingEnabled(false);
    cxLogfileTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxLogfileTable->horizontalHeader()->setSectionsMovable(false);
    cxLogfileTable->verticalHeader()->setFixedWidth(12);
    cxLogfileTable->setColumnHidden(kAkkuHidden, true);
    cxLogfileTable->setColumnHidden(kHitzHidden, true);
    // One delegate, owned by the table, serves both signal columns.
    auto* signalCells = new TSignalCellDelegate(cxLogfileTable);
    cxLogfileTable->setItemDelegateForColumn(kAkku, signalCells);
    cxLogfileTable->setItemDelegateForColumn(kHitz, signalCells);
    // A width of 0 leaves the column at the table's default width.
    for (int c = 0; c < kColumnCount; ++c)
        if (kColumns[c].Width > 0)
            cxLogfileTable->setColumnWidth(c, kColumns[c].Width);
    layout->addWidget(cxLogfileTable);
    SetPlacement(kWindowId, 600, 900);
    FormCreate();
}

TGUI_TxLogFileDlg::~TGUI_TxLogFileDlg() {
    FormDestroy();
}

void TGUI_TxLogFileDlg::AssignTextIds() {
    QStringList captions;
    QList<int> ids;
    for (const TColumnInfo& c : kColumns) {
        // Id 0 gives an empty caption; the ids list stays in column order for SetColumnTextIds.
        captions << (c.TextId > 0 ? LanguageText(c.TextId) : QString());
        ids << c.TextId;
    }
    cxLogfileTable->setHorizontalHeaderLabels(captions);
    TCore_FormSetup::SetColumnTextIds(cxLogfileTable, ids);
}

// Any code other than 2, 4 or 6 gives an invalid colour, which ColourRow reads as keeping the line
// colour.
QColor TGUI_TxLogFileDlg::CodeColor(int code) {
    switch (code) {
    case 2:
        return QColor(0xFF, 0x00, 0x00);
    case 4:
        return QColor(0x00, 0xFF, 0x00);
    case 6:
        return QColor(0xFF, 0xFF, 0x00);
    default:
        return {};
    }
}

void TGUI_TxLogFileDlg::ColourRow(int row) {
    const TApp_Config* config = Core ? Core->AppConfig() : nullptr;
    // Even rows take the first table colour and odd rows the second; without Core or its config,
    // they fall back to white and light blue. Example: row 3 gets the second colour.
    const QColor line = row % 2 == 0 ? (config ? config->GetTableColor1() : QColor(Qt::white))
                                     : (config ? config->GetTableColor2() : QColor(0xD9, 0xE9, 0xFF));
    for (int c = 0; c < kColumnCount; ++c)
        if (QTableWidgetItem* item = cxLogfileTable->item(row, c))
            item->setBackground(line);
    // A missing item, or text that is not a number, reads as code 0, which has no colour.
    const auto code = [this, row](int column) {
        const QTableWidgetItem* item = cxLogfileTable->item(row, column);
        return item ? item->data(Qt::DisplayRole).toInt() : 0;
    };
    // The code is read from the hidden column and the colour goes onto its visible partner
    // (kAkkuHidden to kAkku, kHitzHidden to kHitz). This runs after the line colour, so it
    // overrides it.
    if (QColor colour = CodeColor(code(kAkkuHidden)); colour.isValid())
        if (QTableWidgetItem* item = cxLogfileTable->item(row, kAkku))
            item->setBackground(colour);
    if (QColor colour = CodeColor(code(kHitzHidden)); colour.isValid())
        if (QTableWidgetItem* item = cxLogfileTable->item(row, kHitz))
            item->setBackground(colour);
}

void TGUI_TxLogFileDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
