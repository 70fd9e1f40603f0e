/*
 * Builds the report editor window: a tree of parts, a stacked page per part, and Save, Cancel and
 * Close below, all inside a scroll area except the buttons. The stack's pages are added in the
 * order of TPart, so a part's enum value is its page index. The two preview boxes PB1 and OB1 draw
 * nothing themselves: the event filter routes their paint events to OnPaintBox, and it keeps OB1
 * sized to its orientation panel. Closing the window calls OnCloseQuery first. The constructor
 * ends with FormCreate once every widget exists, and the destructor pairs it with FormDestroy.
 */
#include "GUI_ReportEditorDlg.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "GUI_AdminGrid.h"
#include "GUI_ItemWidth.h"
#include "GUI_ScrollBody.h"
#include "Report_FooterManager.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Builds one margin spin box with its object name. The caller places it beside its label in the
// margins grid.
QSpinBox* MarginSpin(QWidget* parent, const char* name) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // Wider than the accepted 0 to 100 mm: the controller ignores a value outside and puts the
    // margin back. The value counts once typing is finished, not at every keystroke.
    spin->setRange(-1000, 1000);
    spin->setSuffix(QStringLiteral(" mm"));
    spin->setKeyboardTracking(false);
    return spin;
}

// Builds a label for a logo value, at least 120 wide whatever text it later shows.
QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(120);
    return label;
}
} // namespace

TGUI_ReportEditorDlg::TGUI_ReportEditorDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_ReportEditorDlg"));
    auto* outer = new QVBoxLayout(this);
    // Everything but the buttons scrolls in a window too small for it.
    auto* scroll = new TGUI_ScrollBody(this);
    auto* body = new QHBoxLayout(scroll->Content());
    body->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);

    // The group boxes are created with the dialog as parent. Adding them to the scroll content's
    // layout reparents them into the scrolled area.
    pnlReportTree = new QGroupBox(this);
    pnlReportTree->setObjectName(QStringLiteral("pnlReportTree"));
    auto* treeLayout = new QVBoxLayout(pnlReportTree);
    tvReportParts = new QTreeWidget(pnlReportTree);
    tvReportParts->setObjectName(QStringLiteral("tvReportParts"));
    tvReportParts->setHeaderHidden(true);
    tvReportParts->setRootIsDecorated(false);
    TGUI_ItemWidth::Keep(tvReportParts, TGUI_ItemWidth::kExactly, 170);
    treeLayout->addWidget(tvReportParts);
    body->addWidget(pnlReportTree);

    pnlImageData = new QGroupBox(this);
    pnlImageData->setObjectName(QStringLiteral("pnlImageData"));
    auto* dataLayout = new QVBoxLayout(pnlImageData);
    // Pages go in as 0 margins, 1 orientation, 2 logo, 3 header and 4 footer, matching
    // kPartMargins to kPartFooter.
    cxPageControl = new QStackedWidget(pnlImageData);
    cxPageControl->setObjectName(QStringLiteral("cxPageControl"));
    dataLayout->addWidget(cxPageControl);
    body->addWidget(pnlImageData, 1);

    // 0: margins and their preview
    auto* margins = new QWidget(cxPageControl);
    auto* marginGrid = new QGridLayout(margins);
    lMarginTop = new QLabel(margins);
    lMarginBottom = new QLabel(margins);
    lMarginLeft = new QLabel(margins);
    lMarginRight = new QLabel(margins);
    sedtMarginTop = MarginSpin(margins, "sedtMarginTop");
    sedtMarginBottom = MarginSpin(margins, "sedtMarginBottom");
    sedtMarginLeft = MarginSpin(margins, "sedtMarginLeft");
    sedtMarginRight = MarginSpin(margins, "sedtMarginRight");
    // Rows 0 to 3 are top, bottom, left and right. After the loop, row is 4.
    const std::pair<QLabel*, QSpinBox*> marginRows[] = {{lMarginTop, sedtMarginTop},
                                                        {lMarginBottom, sedtMarginBottom},
                                                        {lMarginLeft, sedtMarginLeft},
                                                        {lMarginRight, sedtMarginRight}};
    int row = 0;
    for (const auto& [label, spin] : marginRows) {
        marginGrid->addWidget(label, row, 0);
        marginGrid->addWidget(spin, row, 1);
        ++row;
    }
    // Row 4 stretches, which keeps the four label and spin rows packed at the top.
    marginGrid->setRowStretch(row, 1);
    PB1 = new QWidget(margins);
    PB1->setObjectName(QStringLiteral("PB1"));
    PB1->setMinimumSize(220, 300);
    // With the filter installed, paint events of PB1 reach eventFilter, which hands them to
    // OnPaintBox.
    PB1->installEventFilter(this);
    // The preview spans rows 0 to 4 (row + 1 = 5 rows) in column 2, the only column that
    // stretches.
    marginGrid->addWidget(PB1, 0, 2, row + 1, 1);
    marginGrid->setColumnStretch(2, 1);
    cxPageControl->addWidget(margins);

    // 1: orientation and its preview
    auto* orientation = new QWidget(cxPageControl);
    auto* orientationLayout = new QHBoxLayout(orientation);
    auto* radios = new QVBoxLayout();
    rbPortrait = new QRadioButton(orientation);
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbLandscape = new QRadioButton(orientation);
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    radios->addWidget(rbPortrait);
    radios->addWidget(rbLandscape);
    radios->addStretch(1);
    orientationLayout->addLayout(radios);
    // The panel is placed by the controller (portrait or landscape shape) inside a fixed area.
    auto* orientationArea = new QWidget(orientation);
    // The area is 317 by 317: 16 on each side of 285, the panel's long side. It therefore holds
    // the 229 by 285 panel upright or the same panel turned to 285 by 229.
    orientationArea->setMinimumSize(16 + 285 + 16, 16 + 285 + 16);
    pnlOrientation = new QFrame(orientationArea);
    pnlOrientation->setObjectName(QStringLiteral("pnlOrientation"));
    // Starts in the portrait shape. The controller moves and resizes the panel inside the area.
    pnlOrientation->setGeometry(16, 16, 229, 285);
    // OB1 has no layout to size it. eventFilter gives it the panel's whole rect on every resize of
    // pnlOrientation.
    OB1 = new QWidget(pnlOrientation);
    OB1->setObjectName(QStringLiteral("OB1"));
    OB1->installEventFilter(this);
    pnlOrientation->installEventFilter(this);
    orientationLayout->addWidget(orientationArea, 1);
    cxPageControl->addWidget(orientation);

    // 2: logo
    auto* logo = new QWidget(cxPageControl);
    auto* logoGrid = new QGridLayout(logo);
    iReportLogo = new QLabel(logo);
    iReportLogo->setObjectName(QStringLiteral("iReportLogo"));
    iReportLogo->setMinimumSize(240, 60);
    iReportLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lImageHeightStr = new QLabel(logo);
    lImageWidthStr = new QLabel(logo);
    lFileSizeStr = new QLabel(logo);
    lImageHeight = ValueLabel(logo, "lImageHeight");
    lImageWidth = ValueLabel(logo, "lImageWidth");
    lFileSize = ValueLabel(logo, "lFileSize");
    btnLoadNewLogo = new QPushButton(logo);
    btnLoadNewLogo->setObjectName(QStringLiteral("btnLoadNewLogo"));
    logoGrid->addWidget(iReportLogo, 0, 0, 1, 2);
    logoGrid->addWidget(lImageHeightStr, 1, 0);
    logoGrid->addWidget(lImageHeight, 1, 1);
    logoGrid->addWidget(lImageWidthStr, 2, 0);
    logoGrid->addWidget(lImageWidth, 2, 1);
    logoGrid->addWidget(lFileSizeStr, 3, 0);
    logoGrid->addWidget(lFileSize, 3, 1);
    logoGrid->addWidget(btnLoadNewLogo, 4, 0);
    logoGrid->setRowStretch(5, 1);
    logoGrid->setColumnStretch(2, 1);
    cxPageControl->addWidget(logo);

    // 3: page header (nothing to set)
    cxPageControl->addWidget(new QWidget(cxPageControl));

    // 4: footer fields
    auto* footer = new QWidget(cxPageControl);
    auto* footerGrid = new QGridLayout(footer);
    cxFieldTable = new QTableView(footer);
    cxFieldTable->setObjectName(QStringLiteral("cxFieldTable"));
    // Cells are read-only and a whole row is selected at a time. Field values are edited through
    // the line edits, spin box and combo below.
    cxFieldTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxFieldTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxFieldTable->setSelectionMode(QAbstractItemView::SingleSelection);
    cxFieldTable->verticalHeader()->setVisible(false);
    cxFieldTable->horizontalHeader()->setStretchLastSection(true);
    // The model starts with no rows and kColCount columns, laid out as TColumn: name, value,
    // width, alignment.
    FieldModel = new QStandardItemModel(0, kColCount, cxFieldTable);
    cxFieldTable->setModel(FieldModel);
    TGUI_AdminGrid::ApplyTableColors(cxFieldTable);
    lFieldName = new QLabel(footer);
    lFieldValue = new QLabel(footer);
    lFieldWidth = new QLabel(footer);
    lAllignment = new QLabel(footer);
    edtFieldName = new QLineEdit(footer);
    edtFieldName->setObjectName(QStringLiteral("edtFieldName"));
    edtFieldValue = new QLineEdit(footer);
    edtFieldValue->setObjectName(QStringLiteral("edtFieldValue"));
    sedtFieldWidth = new QSpinBox(footer);
    sedtFieldWidth->setObjectName(QStringLiteral("sedtFieldWidth"));
    // The spin box accepts only widths between the footer manager's minimum and maximum.
    sedtFieldWidth->setRange(TReport_FooterManager::kMinFieldWidth, TReport_FooterManager::kMaxFieldWidth);
    sedtFieldWidth->setSuffix(QStringLiteral(" %"));
    cbAllignment = new QComboBox(footer);
    cbAllignment->setObjectName(QStringLiteral("cbAllignment"));
    btnAddField = new QPushButton(footer);
    btnAddField->setObjectName(QStringLiteral("btnAddField"));
    btnDeleteField = new QPushButton(footer);
    btnDeleteField->setObjectName(QStringLiteral("btnDeleteField"));
    footerGrid->addWidget(cxFieldTable, 0, 0, 1, 4);
    footerGrid->addWidget(lFieldName, 1, 0);
    footerGrid->addWidget(edtFieldName, 1, 1, 1, 3);
    footerGrid->addWidget(lFieldValue, 2, 0);
    footerGrid->addWidget(edtFieldValue, 2, 1, 1, 3);
    footerGrid->addWidget(lFieldWidth, 3, 0);
    footerGrid->addWidget(sedtFieldWidth, 3, 1);
    footerGrid->addWidget(lAllignment, 3, 2);
    footerGrid->addWidget(cbAllignment, 3, 3);
    auto* fieldButtons = new QHBoxLayout();
    fieldButtons->addStretch(1);
    fieldButtons->addWidget(btnAddField);
    fieldButtons->addWidget(btnDeleteField);
    footerGrid->addLayout(fieldButtons, 4, 0, 1, 4);
    footerGrid->setRowStretch(0, 1);
    footerGrid->setColumnStretch(1, 1);
    cxPageControl->addWidget(footer);

    auto* buttons = new QHBoxLayout();
    btnSave = new QPushButton(this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnClose);
    outer->addLayout(buttons);

    // This must come after cbAllignment exists. On this first fill the current index is -1, so
    // item 0 (left) is selected.
    SetAlignmentTexts();
    SetPlacement(kWindowId, 453, 720);
    resize(720, 453);
    SetEscapeButton(btnClose);
    // Runs last, once every widget above has been created.
    FormCreate();
}

TGUI_ReportEditorDlg::~TGUI_ReportEditorDlg() {
    FormDestroy();
}

// Ties each visible widget to a text id. The column header ids follow kColName to kColAlign in
// order.
void TGUI_ReportEditorDlg::AssignTextIds() {
    using namespace TextId;
    TCore_FormSetup::SetTextId(pnlReportTree, kReportTree);
    TCore_FormSetup::SetTextId(pnlImageData, kImageData);
    TCore_FormSetup::SetTextId(lImageHeightStr, kImageHeight);
    TCore_FormSetup::SetTextId(lImageWidthStr, kImageWidth);
    TCore_FormSetup::SetTextId(lFileSizeStr, kFileSize);
    TCore_FormSetup::SetTextId(lMarginTop, kMarginTop);
    TCore_FormSetup::SetTextId(lMarginBottom, kMarginBottom);
    TCore_FormSetup::SetTextId(lMarginLeft, kMarginLeft);
    TCore_FormSetup::SetTextId(lMarginRight, kMarginRight);
    TCore_FormSetup::SetTextId(rbLandscape, kLandscape);
    TCore_FormSetup::SetTextId(rbPortrait, kPortrait);
    TCore_FormSetup::SetTextId(lAllignment, kFieldAlignment);
    TCore_FormSetup::SetTextId(lFieldWidth, kFieldWidth);
    TCore_FormSetup::SetTextId(lFieldName, kFieldName);
    TCore_FormSetup::SetTextId(lFieldValue, kFieldValue);
    TCore_FormSetup::SetTextId(btnLoadNewLogo, kReportEditorLoadLogo);
    TCore_FormSetup::SetTextId(btnAddField, kReportEditorAddField);
    TCore_FormSetup::SetTextId(btnDeleteField, kReportEditorDeleteField);
    TCore_FormSetup::SetTextId(btnSave, kButtonSave);
    TCore_FormSetup::SetTextId(btnCancel, kButtonCancel);
    TCore_FormSetup::SetTextId(btnClose, kButtonClose);
    TGUI_AdminGrid::SetColumnTexts(cxFieldTable, FieldModel,
                                   {kFieldColumnName, kFieldColumnValue, kFieldColumnWidth, kFieldColumnAlignment});
}

// Refills the combo in the present language and keeps the selected alignment: index 2 (right)
// stays 2. Signals are blocked so that clearing and refilling does not report index changes. The
// earlier blocked state is then restored rather than forced off.
void TGUI_ReportEditorDlg::SetAlignmentTexts() {
    const int ids[] = {TextId::kFieldAlignLeft, TextId::kFieldAlignCenter, TextId::kFieldAlignRight};
    const bool blocked = cbAllignment->blockSignals(true);
    const int index = cbAllignment->currentIndex();
    cbAllignment->clear();
    for (int id : ids)
        cbAllignment->addItem(LanguageText(id));
    cbAllignment->setCurrentIndex(index < 0 ? 0 : index);
    cbAllignment->blockSignals(blocked);
}

// Handles two jobs. A resize of pnlOrientation passes through to the base filter after OB1 is
// refitted. Paint events of PB1 and OB1 are always consumed, even when OnPaintBox is empty, so
// those boxes draw nothing of their own.
bool TGUI_ReportEditorDlg::eventFilter(QObject* watched, QEvent* event) {
    // The orientation preview fills its panel.
    if (watched == pnlOrientation && event->type() == QEvent::Resize)
        OB1->setGeometry(pnlOrientation->rect());
    if ((watched == PB1 || watched == OB1) && event->type() == QEvent::Paint) {
        if (OnPaintBox) {
            // The painter is opened during the box's own paint event and ends at the close of this
            // scope, before the event is reported handled.
            QPainter painter(static_cast<QWidget*>(watched));
            OnPaintBox(static_cast<QWidget*>(watched), painter);
        }
        return true;
    }
    return TGUI_BaseFormDlg::eventFilter(watched, event);
}

// OnCloseQuery returns nothing, so this method never refuses the close itself; the event then goes
// on to the base class.
void TGUI_ReportEditorDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
