/*
 * Builds the person administration window: a horizontal splitter holds the tree and a middle
 * column with the hidden search label, the person grid and three tabs of edits, the third tab
 * hidden; the button row sits outside the scrolling body. Every edit and every button except Close
 * starts disabled, and Edits hands the edits to the controller so it can enable them together.
 * AssignTextIds sets texts by id, with FLabels indices following the layout rows. KeepGridRoom
 * derives the grid's minimum width from the ID and last-name columns and runs again when the
 * header data or the grid's font changes.
 */
#include "GUI_UserAdministration.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "GUI_AdminGrid.h"
#include "GUI_ChildWindow.h"
#include "GUI_ItemWidth.h"
#include "GUI_ScrollBody.h"
#include "KVX_TransponderNumber.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// A maxLength of 0 or less leaves Qt's default limit in place; the edit starts disabled until the
// controller enables it.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setEnabled(false);
    return edit;
}

// NoDate is both the minimum and the starting value, and QDateEdit shows the special value text,
// here a single space, whenever the date equals the minimum, so an unset date looks blank and no
// earlier date can be entered.
QDateEdit* DateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(TGUI_UserAdministrationDlg::NoDate());
    edit->setSpecialValueText(QStringLiteral(" "));
    // A fixed day.month.year format, whatever the system locale.
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setDate(TGUI_UserAdministrationDlg::NoDate());
    edit->setEnabled(false);
    return edit;
}
} // namespace

// The controller can compare a date edit's value with this to tell an empty date from a real one.
QDate TGUI_UserAdministrationDlg::NoDate() {
    return QDate(1899, 12, 30);
}

TGUI_UserAdministrationDlg::TGUI_UserAdministrationDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_UserAdministrationDlg"));
    auto* layout = new QVBoxLayout(this);
    // Everything but the buttons scrolls in a window too small for it.
    auto* body = new TGUI_ScrollBody(this);
    auto* bodyLayout = new QVBoxLayout(body->Content());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body, 1);
    auto* splitter = new QSplitter(Qt::Horizontal, body->Content());
    // Dragging the handle cannot shrink the tree or the middle column to nothing.
    splitter->setChildrenCollapsible(false);
    bodyLayout->addWidget(splitter);

    tvClubs = TGUI_AdminGrid::CreateTree(splitter, "tvClubs", TreeModel);
    TGUI_ItemWidth::Keep(tvClubs);

    auto* middle = new QWidget(splitter);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    pnlSearch = new QLabel(middle);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setFrameShape(QFrame::StyledPanel);
    pnlSearch->setVisible(false);
    middleLayout->addWidget(pnlSearch);
    cxUserTable = TGUI_AdminGrid::CreateTable(middle, "cxUserTable", kColumnCount, kColumnName, UserModel, UserView);
    // Pixel widths for the ID, last-name and first-name columns; the fourth column keeps the
    // default width.
    cxUserTable->setColumnWidth(kColumnID, 60);
    cxUserTable->setColumnWidth(kColumnName, 180);
    cxUserTable->setColumnWidth(kColumnPrename, 160);
    // Fitted by the grid's own filter first (filters run last installed first).
    cxUserTable->installEventFilter(this);
    // New header texts change the section size hints that KeepGridRoom reads, so the minimum width
    // is worked out again on every header-data change.
    connect(UserModel, &QAbstractItemModel::headerDataChanged, this, [this] { KeepGridRoom(); });
    middleLayout->addWidget(cxUserTable, 1);

    cxPageControl = new QTabWidget(middle);
    cxPageControl->setObjectName(QStringLiteral("cxPageControl"));
    cxTabSheet1 = new QWidget(cxPageControl);
    cxTabSheet2 = new QWidget(cxPageControl);
    cxTabSheet3 = new QWidget(cxPageControl);
    cxPageControl->addTab(cxTabSheet1, QString());
    cxPageControl->addTab(cxTabSheet2, QString());
    cxPageControl->addTab(cxTabSheet3, QString());
    // The chip-card tab is built and gets its text but stays hidden; its three edits are still
    // part of Edits.
    cxPageControl->setTabVisible(2, false);
    middleLayout->addWidget(cxPageControl);

    edtName = Edit(cxTabSheet1, "edtName", 80);
    edtPrename = Edit(cxTabSheet1, "edtPrename", 80);
    edtAddress = Edit(cxTabSheet1, "edtAddress", 80);
    edtZipCode = Edit(cxTabSheet1, "edtZipCode", 15);
    edtLocation = Edit(cxTabSheet1, "edtLocation", 80);
    edtPhone = Edit(cxTabSheet1, "edtPhone", 30);
    edtEMail = Edit(cxTabSheet1, "edtEMail", 80);
    dedtBirthday = DateEdit(cxTabSheet1, "dedtBirthday");
    // Every label is created with the dialog as parent and moved by the layout it joins;
    // FLabels[13] joins no layout, stays a child of the dialog and is hidden further down.
    for (QLabel*& label : FLabels)
        label = new QLabel(this);
    // One field a row beside its label: the page stays narrow enough for a small window.
    auto* person = new QGridLayout(cxTabSheet1);
    // Row three holds no single field: its label covers the postcode and place pair, which is
    // added as one layout below.
    QWidget* fields[] = {edtName, edtPrename, edtAddress, nullptr, edtPhone, edtEMail, dedtBirthday};
    for (int row = 0; row < 7; ++row) {
        person->addWidget(FLabels[row], row, 0);
        if (fields[row])
            person->addWidget(fields[row], row, 1, row == 6 ? Qt::AlignLeft : Qt::Alignment());
    }
    auto* place = new QHBoxLayout();
    place->addWidget(edtZipCode, 1);
    // Stretch 1 to 3: the place field takes three parts of the spare width for each part the
    // postcode takes.
    place->addWidget(edtLocation, 3);
    person->addLayout(place, 3, 1);
    person->setColumnStretch(1, 1);
    // Column 1 takes the spare width, and the empty row 7 takes the spare height so the rows stay
    // packed at the top.
    person->setRowStretch(7, 1);

    edtTransponder = Edit(cxTabSheet2, "edtTransponder", 0);
    // A maxLength of 0 leaves the length to the validator, which allows only text matching the
    // transponder number's typing pattern.
    edtTransponder->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QLatin1String(TKVX_TransponderNumber::kTypingPattern)), this));
    edtFrequency = Edit(cxTabSheet2, "edtFrequency", 0);
    edtFrequency->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}(\\.\\d{0,3})?")), this));
    cbDSM = new QCheckBox(cxTabSheet2);
    cbDSM->setObjectName(QStringLiteral("cbDSM"));
    cbDSM->setEnabled(false);
    auto* transponder = new QGridLayout(cxTabSheet2);
    transponder->addWidget(FLabels[7], 0, 0);
    transponder->addWidget(edtTransponder, 0, 1);
    transponder->addWidget(FLabels[8], 1, 0);
    transponder->addWidget(edtFrequency, 1, 1);
    transponder->addWidget(FLabels[9], 1, 2);
    // The DSM box spans the frequency field's column and the unit label's column.
    transponder->addWidget(cbDSM, 2, 1, 1, 2);
    // The empty column 3 takes the spare width, so the fields keep their natural widths on the
    // left.
    transponder->setColumnStretch(3, 1);
    transponder->setRowStretch(3, 1);

    dedtIssueDate = DateEdit(cxTabSheet3, "dedtIssueDate");
    sedtValidity = new QSpinBox(cxTabSheet3);
    sedtValidity->setObjectName(QStringLiteral("sedtValidity"));
    sedtValidity->setRange(0, 65535);
    sedtValidity->setEnabled(false);
    edtExhibitor = Edit(cxTabSheet3, "edtExhibitor", 0);
    auto* chipCard = new QGridLayout(cxTabSheet3);
    chipCard->addWidget(FLabels[10], 0, 0);
    chipCard->addWidget(dedtIssueDate, 0, 1);
    chipCard->addWidget(FLabels[11], 1, 0);
    chipCard->addWidget(sedtValidity, 1, 1);
    chipCard->addWidget(FLabels[12], 2, 0);
    chipCard->addWidget(edtExhibitor, 2, 1);
    FLabels[13]->setVisible(false);

    auto* buttons = new QHBoxLayout();
    btnSave = new QPushButton(this);
    btnAddUser = new QPushButton(this);
    btnCancel = new QPushButton(this);
    btnRemove = new QPushButton(this);
    btnClose = new QPushButton(this);
    // Only Close starts enabled; the controller enables the other buttons.
    for (QPushButton* button : {btnSave, btnAddUser, btnCancel, btnRemove})
        button->setEnabled(false);
    buttons->addWidget(btnAddUser);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnRemove);
    // The stretch pushes Close to the right edge, away from the editing buttons.
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // The tree takes what its names need where there is room and gives way first where there is
    // not: the grid and the form keep their room.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    SetPlacement(kWindowId, 619, 1007);
    resize(1007, 619);
    // Escape presses Close.
    SetEscapeButton(btnClose);
    FormCreate();
    // Run once the window is fully built, so the first minimum width already reflects the created
    // header.
    KeepGridRoom();
}

// Example: a vertical header 30 wide, a frame of 1, an ID section of 60 with a hint of 40, and a
// name section of 180 with a hint of 200 give 30 + 2 + 60 + 200 = 292.
void TGUI_UserAdministrationDlg::KeepGridRoom() {
    // The grid keeps room for the ID and the last name, so the tree beside it never takes them
    // out of view.
    const QHeaderView* columns = cxUserTable->horizontalHeader();
    int width = cxUserTable->verticalHeader()->width() + 2 * cxUserTable->frameWidth();
    for (int c : {int(kColumnID), int(kColumnName)})
        width += std::max(columns->sectionSize(c), columns->sectionSizeHint(c));
    // Setting the minimum only when it differs avoids a layout request when nothing has changed.
    if (width != cxUserTable->minimumWidth())
        cxUserTable->setMinimumWidth(width);
}

// A font change of the grid changes its header's size hints; the event is still passed to the base
// filter, so other handling goes on as before.
bool TGUI_UserAdministrationDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxUserTable && event->type() == QEvent::FontChange)
        KeepGridRoom();
    return TGUI_BaseFormDlg::eventFilter(watched, event);
}

TGUI_UserAdministrationDlg::~TGUI_UserAdministrationDlg() {
    FormDestroy();
}

// Lists the edits of all three tabs, including the hidden chip-card tab.
QList<QWidget*> TGUI_UserAdministrationDlg::Edits() const {
    return {edtName,      edtPrename,    edtAddress,   edtZipCode,   edtLocation,    edtPhone,     edtEMail,
            dedtBirthday, dedtIssueDate, sedtValidity, edtExhibitor, edtTransponder, edtFrequency, cbDSM};
}

void TGUI_UserAdministrationDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(btnClose, TextId::kButtonClose);
    TGUI_ChildWindow::SetTextId(btnSave, TextId::kButtonSave);
    TGUI_ChildWindow::SetTextId(btnAddUser, TextId::kButtonAddPerson);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
    TGUI_ChildWindow::SetTextId(btnRemove, TextId::kButtonRemove);
    // The order follows the FLabels indices as placed in the layouts: 0 to 6 person rows, 7 to 9
    // transponder, 10 to 12 chip card.
    const int labels[] = {TextId::kLabelLastName,      TextId::kLabelFirstName,    TextId::kLabelAddress,
                          TextId::kLabelPostcodePlace, TextId::kLabelPhone,        TextId::kLabelEmail,
                          TextId::kLabelBirthday,      TextId::kColumnTransponder, TextId::kLabelFrequency,
                          TextId::kLabelFrequencyUnit, TextId::kLabelIssueDate,    TextId::kLabelValidity,
                          TextId::kLabelExhibitor};
    // std::size(labels) is 13, so the loop stops before FLabels[13], which gets no text.
    for (size_t i = 0; i < std::size(labels); ++i)
        TGUI_ChildWindow::SetTextId(FLabels[i], labels[i]);
    TGUI_ChildWindow::SetTextId(cbDSM, TextId::kLabelDsm);
    const int tabs[] = {TextId::kTabPerson, TextId::kTabTransponder, TextId::kTabChipCard};
    // Indexed like the tabs added in the constructor, the hidden third tab included.
    for (int i = 0; i < 3; ++i)
        cxPageControl->setTabText(i, LanguageText(tabs[i]));
    // The fourth column, named kColumnLocation, gets the club text.
    TGUI_AdminGrid::SetColumnTexts(
        cxUserTable, UserModel,
        {TextId::kColumnId, TextId::kLabelLastName, TextId::kLabelFirstName, TextId::kColumnClub});
}

// An unset OnCloseQuery is skipped; when set, it runs before the base class handles the close.
void TGUI_UserAdministrationDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
