/*
 * Builds the template editor window around a shared editor frame, which supplies the tree panel,
 * the data panel and the Save, Cancel and Close buttons. The constructor fills the data panel with
 * a read-only field grid backed by a five-column item model, the editors of one column below it,
 * and up and down buttons that start disabled. No visible text is set at construction.
 * AssignTextIds maps controls and grid columns to language text ids, and TextComboItems writes the
 * three items of each combo box. Closing the window runs OnCloseQuery, if set, before the base
 * class handles the event.
 */
#include "GUI_TemplateEditor.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "GUI_AdminGrid.h"
#include "GUI_ChildWindow.h"
#include "GUI_EditorFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>

namespace {
// The order follows TColumn (name, mode, width, visible, alignment), and the count equals
// kColumnCount, because AssignTextIds writes header c from entry c.
const QList<int> kColumnTextIds = {TextId::kTemplateColumnName, TextId::kTemplateWidthMode, TextId::kTemplateWidth,
                                   TextId::kTemplateVisible, TextId::kTemplateAlignment};
} // namespace

TGUI_TemplateEditorDlg::TGUI_TemplateEditorDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_TemplateEditorDlg"));
    // Only the frame's pointers are kept; the frame lays out the tree, the data panel and the
    // three buttons.
    const TGUI_EditorFrame frame = TGUI_EditorFrame::Build(this, "tvTemplate", 1, 3);
    pnlTemplateTree = frame.TreePanel;
    tvTemplate = frame.Tree;
    pnlTemplateData = frame.DataPanel;
    btnSave = frame.Save;
    btnCancel = frame.Cancel;
    btnClose = frame.Close;
    auto* data = new QGridLayout(pnlTemplateData);
    QWidget* d = pnlTemplateData;
    cxFieldTable = new QTableView(d);
    cxFieldTable->setObjectName(QStringLiteral("cxFieldTable"));
    // The grid only displays and selects whole rows, one at a time; the column is changed through
    // the editors placed below it.
    cxFieldTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxFieldTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxFieldTable->setSelectionMode(QAbstractItemView::SingleSelection);
    cxFieldTable->verticalHeader()->setFixedWidth(12);
    // The model starts with no rows and kColumnCount columns. It is parented to the dialog, so it
    // is deleted with the window.
    FieldModel = new QStandardItemModel(0, kColumnCount, this);
    cxFieldTable->setModel(FieldModel);
    TGUI_AdminGrid::KeepFitted(cxFieldTable);
    // Every caption and value shows whole in the grid's font; the grid asks for room for all of
    // them, so a window with room shows the whole template without scrolling.
    QHeaderView* columns = cxFieldTable->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::ResizeToContents);
    columns->setStretchLastSection(false);
    cxFieldTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    TGUI_AdminGrid::ApplyTableColors(cxFieldTable);

    lEnabled = new QLabel(d);
    cbEnabled = new QCheckBox(d);
    cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
    lWidthMode = new QLabel(d);
    cbWidthMode = new QComboBox(d);
    cbWidthMode->setObjectName(QStringLiteral("cbWidthMode"));
    // Three empty placeholders. TextComboItems sets their texts by index 0 to 2, so the count here
    // must match its two arrays.
    cbWidthMode->addItems({QString(), QString(), QString()});
    lWidthModeValue = new QLabel(d);
    lWidthModeValue->setObjectName(QStringLiteral("lWidthModeValue"));
    lFieldWidth = new QLabel(d);
    sedtFieldWidth = new QSpinBox(d);
    sedtFieldWidth->setObjectName(QStringLiteral("sedtFieldWidth"));
    sedtFieldWidth->setRange(0, 65535);
    lAllignment = new QLabel(d);
    cbAllignment = new QComboBox(d);
    cbAllignment->setObjectName(QStringLiteral("cbAllignment"));
    cbAllignment->addItems({QString(), QString(), QString()});
    btnUp = new QPushButton(QStringLiteral("\u25B2"), d);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    // Both move buttons start disabled; nothing in this file enables them.
    btnUp->setEnabled(false);
    btnDown = new QPushButton(QStringLiteral("\u25BC"), d);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDown->setEnabled(false);

    auto* moves = new QHBoxLayout;
    moves->addWidget(btnUp);
    moves->addWidget(btnDown);
    moves->addStretch(1);
    // The grid and the move buttons span all four layout columns. Row 0 takes the spare height,
    // and column 3 takes the spare width, so the editors keep their natural size.
    data->addWidget(cxFieldTable, 0, 0, 1, 4);
    data->addLayout(moves, 1, 0, 1, 4);
    data->addWidget(lEnabled, 2, 0);
    data->addWidget(cbEnabled, 2, 1);
    data->addWidget(lWidthMode, 3, 0);
    data->addWidget(cbWidthMode, 3, 1);
    // The label beside the width spin box sits in column 2 of the same row.
    data->addWidget(lWidthModeValue, 4, 2);
    data->addWidget(lFieldWidth, 4, 0);
    data->addWidget(sedtFieldWidth, 4, 1);
    data->addWidget(lAllignment, 5, 0);
    data->addWidget(cbAllignment, 5, 1);
    data->setRowStretch(0, 1);
    data->setColumnStretch(3, 1);

    SetPlacement(kWindowId, 450, 747);
    // The default size is 747 pixels wide and 450 high.
    resize(747, 450);
    SetEscapeButton(btnClose);
    FormCreate();
    TextComboItems();
}

TGUI_TemplateEditorDlg::~TGUI_TemplateEditorDlg() {
    FormDestroy();
}

void TGUI_TemplateEditorDlg::AssignTextIds() {
    using namespace TextId;
    // Each pair binds a control to its language text id; the loop below hands every pair to
    // SetTextId.
    const std::pair<QObject*, int> ids[] = {
        {pnlTemplateTree, kTemplateTree}, {pnlTemplateData, kTemplateData}, {lEnabled, kTemplateVisible},
        {lWidthMode, kTemplateWidthMode}, {lFieldWidth, kTemplateWidth},    {lAllignment, kTemplateAlignment},
        {btnSave, kButtonSave},           {btnCancel, kButtonCancel},       {btnClose, kButtonClose},
    };
    for (const auto& [control, id] : ids)
        TGUI_ChildWindow::SetTextId(control, id);
    // Header captions go into the model in the current language, and the same id list is also
    // registered with the grid.
    for (int c = 0; c < kColumnTextIds.size(); ++c)
        FieldModel->setHeaderData(c, Qt::Horizontal, LanguageText(kColumnTextIds[c]));
    TCore_FormSetup::SetColumnTextIds(cxFieldTable, kColumnTextIds);
}

void TGUI_TemplateEditorDlg::TextComboItems() {
    using namespace TextId;
    const int modes[] = {kWidthModeAuto, kWidthModePixels, kWidthModePercent};
    const int aligns[] = {kAlignLeft, kAlignCenter, kAlignRight};
    // Item i of each combo box takes entry i of its array; both arrays have exactly three entries,
    // matching the placeholders added in the constructor.
    for (int i = 0; i < 3; ++i) {
        cbWidthMode->setItemText(i, LanguageText(modes[i]));
        cbAllignment->setItemText(i, LanguageText(aligns[i]));
    }
}

void TGUI_TemplateEditorDlg::closeEvent(QCloseEvent* event) {
    // The hook runs before the base class sees the event, whatever the base then does with it.
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
