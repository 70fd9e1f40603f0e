/*
 * Builds the configuration window: an option tree on the left, and on the right a bold title panel
 * over a stack of pages in a scroll body, with OK and Cancel below. The stack's page order is
 * fixed by the constructor's addWidget calls: picture, fonts and table colours, race colours,
 * printers, race, report, decoder, then two server pages made by one builder. The builders only
 * create and lay out controls and store them in the member fields; AssignTextIds later binds each
 * to a text id, so labels get no text here. Colour and font choices go through the ColorDialog and
 * FontDialog function fields. Closing calls OnCloseQuery, when set, before the base close
 * handling.
 */
#include "GUI_Configuration.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_ScrollBody.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QLabel* ColorPanel(QWidget* parent) {
    // A framed swatch whose background shows the colour that PaintPanel puts in its palette.
    auto* panel = new QLabel(parent);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Box);
    panel->setMinimumSize(160, 24);
    // Without auto-fill the label would not draw the Window colour of its palette.
    panel->setAutoFillBackground(true);
    return panel;
}

QLabel* Value(QWidget* parent) {
    // A bold value label for the font rows.
    auto* label = new QLabel(parent);
    // Never narrower than its text: a fixed least width would let the layout cut a long font name.
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The spin's text cannot be typed into: its value changes by the buttons and arrow keys only.
void ButtonsOnly(QAbstractSpinBox* spin) {
    // The spin box's text field is found as a child; with no such child, nothing changes.
    if (auto* edit = spin->findChild<QLineEdit*>())
        edit->setReadOnly(true);
}
} // namespace

TGUI_ConfigurationDlg::TGUI_ConfigurationDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("ConfigurationDlg"));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout();
    tvOptions = new QTreeWidget(this);
    tvOptions->setObjectName(QStringLiteral("tvOptions"));
    tvOptions->setHeaderHidden(true);
    tvOptions->setRootIsDecorated(false);
    tvOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvOptions->setTextElideMode(Qt::ElideNone);
    // The tree's font changes reach eventFilter, which refits its width.
    tvOptions->installEventFilter(this);
    body->addWidget(tvOptions);

    auto* right = new QVBoxLayout();
    pnlInfo = new QLabel(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setFrameShape(QFrame::StyledPanel);
    pnlInfo->setMargin(6);
    // A long page title wraps rather than widening the window past its area.
    pnlInfo->setWordWrap(true);
    QFont headerFont = pnlInfo->font();
    headerFont.setBold(true);
    // A bold heading one fifth larger than the inherited font.
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.2);
    pnlInfo->setFont(headerFont);
    right->addWidget(pnlInfo);
    pcAppConfig = new QStackedWidget(this);
    pcAppConfig->setObjectName(QStringLiteral("pcAppConfig"));
    pcAppConfig->addWidget(BuildPicturePage());
    pcAppConfig->addWidget(BuildFontsPage());
    pcAppConfig->addWidget(BuildRaceColorsPage());
    pcAppConfig->addWidget(BuildPrintersPage());
    pcAppConfig->addWidget(BuildRacePage());
    pcAppConfig->addWidget(BuildReportPage());
    pcAppConfig->addWidget(BuildDecoderPage());
    // Both server pages come from one builder: the reference arguments fill the voice fields here
    // and the publisher fields below, so each page's controls end up in their own members.
    pcAppConfig->addWidget(BuildServerPage(pnlHeader9, pnlHeader10, cbVoiceActivated, lVoiceAddress, lVoicePort,
                                           lVoiceConnections, edtVoiceAddress, sedtVoicePort, sedtMaxVoiceConnect));
    pcAppConfig->addWidget(BuildServerPage(pnlHeader22, pnlHeader23, cbPublisherActivated, lPublisherAddress,
                                           lPublisherPort, lPublisherConnections, edtPublisherAddress,
                                           sedtPublisherPort, sedtMaxPublisherConnect));
    // The pages scroll where the window is smaller than they need; the buttons below stay in view.
    // It asks for the size of the largest page, so the window grows with the font where it can.
    sbPages = new TGUI_ScrollBody(this, "sbPages", pcAppConfig);
    right->addWidget(sbPages, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    // Cancelling gives an invalid colour: the function then returns false and leaves color as it
    // was. Being a function field, it can be replaced before use.
    ColorDialog = [this](QColor& color) {
        const QColor chosen = QColorDialog::getColor(color, this);
        if (!chosen.isValid())
            return false;
        color = chosen;
        return true;
    };
    // Font and colour are picked together; see RunFontDialog.
    FontDialog = [this](QFont& font, QColor& color) { return RunFontDialog(font, color); };
    resize(632, 430);
    // Placement and Escape button are set before FormCreate, which comes last, once every control
    // and callback exists.
    SetPlacement(kWindowId);
    SetEscapeButton(btnCancel);
    FormCreate();
}

bool TGUI_ConfigurationDlg::RunFontDialog(QFont& font, QColor& color) {
    // The platform's font dialog has no colour; this one shows it beside the font and takes it
    // from the colour dialog.
    // Held by a guard: a window closed while the dialog runs takes the dialog with it.
    QPointer<QDialog> guard = new QDialog(this);
    QDialog& dialog = *guard;
    dialog.setObjectName(QStringLiteral("FontColorDialog"));
    dialog.setWindowTitle(LanguageText(TextId::kConfigFontName));
    auto* column = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(font, &dialog);
    // Embedded as a child widget: with no buttons of its own, the outer dialog's OK and Cancel
    // decide, and the non-native form is what makes embedding possible.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // The widget flag turns the font dialog from a window into a plain child of the layout.
    fonts->setWindowFlags(Qt::Widget);
    column->addWidget(fonts, 1);
    auto* colorRow = new QHBoxLayout();
    auto* colorLabel = new QLabel(LanguageText(TextId::kConfigFontColor), &dialog);
    // An invalid incoming colour starts as black.
    QColor chosen = color.isValid() ? color : QColor(Qt::black);
    auto* swatch = ColorPanel(&dialog);
    swatch->setObjectName(QStringLiteral("pnlFontColor"));
    PaintPanel(swatch, chosen);
    auto* pick = new QPushButton(QStringLiteral("..."), &dialog);
    pick->setObjectName(QStringLiteral("btnFontColor"));
    // The lambda captures chosen and swatch by reference; that is sound only because exec runs
    // inside this call, and the connection ends with the dialog.
    connect(pick, &QPushButton::clicked, &dialog, [&] {
        QColor picked = chosen;
        // ColorDialog may be empty; working on a copy means a cancelled pick leaves chosen
        // untouched.
        if (ColorDialog && ColorDialog(picked)) {
            chosen = picked;
            PaintPanel(swatch, chosen);
        }
    });
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(swatch);
    colorRow->addWidget(pick);
    colorRow->addStretch(1);
    column->addLayout(colorRow);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(LanguageText(TextId::kButtonOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(LanguageText(TextId::kButtonCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    // The guard is null if the dialog was destroyed while exec ran, so an accept from a dialog
    // that no longer exists does not count.
    const bool accepted = dialog.exec() == QDialog::Accepted && guard;
    // The dialog is already gone, so font and color stay unchanged and nothing is left to delete.
    if (!guard)
        return false;
    if (accepted) {
        font = fonts->currentFont();
        color = chosen;
    }
    // Deleted here, otherwise it would stay a child of this window until the window itself goes.
    delete guard.data();
    return accepted;
}

void TGUI_ConfigurationDlg::FitOptionsTree() {
    // The tree's own measure: item text, picture and indentation in the tree's font.
    QAbstractItemView* view = tvOptions;
    // Lays out the current items first, so the width hint measures them and not an older state.
    view->doItemsLayout();
    const int items = view->sizeHintForColumn(0);
    // Example: items 150, frame 1 and scroll bar 16 give 150 + 2 + 16 + 4 = 172, raised to the 200
    // floor; items 250 give 272.
    tvOptions->setFixedWidth(
        std::max(200, items + 2 * tvOptions->frameWidth() + tvOptions->verticalScrollBar()->sizeHint().width() + 4));
}

bool TGUI_ConfigurationDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvOptions && event->type() == QEvent::FontChange)
        FitOptionsTree();
    // Every event still reaches the base filter, the tree's font change included.
    return TGUI_BaseFormDlg::eventFilter(watched, event);
}

QWidget* TGUI_ConfigurationDlg::BuildPicturePage() {
    auto* page = new QLabel();
    page->setObjectName(QStringLiteral("pnlPicture"));
    page->setAlignment(Qt::AlignCenter);
    // Drawn once into a fixed 360 by 220 pixmap; it does not scale with the window.
    QPixmap picture(360, 220);
    picture.fill(QColor(0xF4, 0xF6, 0xFA));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A chequered flag over a track outline.
    painter.setPen(QPen(QColor(0x80, 0x88, 0x98), 10));
    painter.drawRoundedRect(QRectF(40, 60, 280, 120), 60, 60);
    // Four rows of six 10-pixel squares from (150, 20); (r + c) odd is black, so the top-left
    // square is white.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            painter.fillRect(150 + c * 10, 20 + r * 10, 10, 10, (r + c) % 2 ? Qt::black : Qt::white);
    painter.setPen(QPen(Qt::black, 2));
    // The pole runs down the flag's left edge, from its top to y 110.
    painter.drawLine(150, 20, 150, 110);
    painter.end();
    page->setPixmap(picture);
    return page;
}

QWidget* TGUI_ConfigurationDlg::BuildFontsPage() {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    pnlFonts = new QGroupBox(page);
    auto* fonts = new QGridLayout(pnlFonts);
    lFontName = new QLabel(pnlFonts);
    lFontSize = new QLabel(pnlFonts);
    lFontStyle = new QLabel(pnlFonts);
    lFontColor = new QLabel(pnlFonts);
    lPixel = new QLabel(pnlFonts);
    lFontNameValue = Value(pnlFonts);
    lFontSizeValue = Value(pnlFonts);
    lFontStyleValue = Value(pnlFonts);
    lFontColorValue = Value(pnlFonts);
    btnFontDlg = new QPushButton(QStringLiteral("..."), pnlFonts);
    btnFontDlg->setObjectName(QStringLiteral("btnFontDlg"));
    lFontNameGrid = new QLabel(pnlFonts);
    lFontSizeGrid = new QLabel(pnlFonts);
    lFontStyleGrid = new QLabel(pnlFonts);
    lFontColorGrid = new QLabel(pnlFonts);
    lPixelGrid = new QLabel(pnlFonts);
    lFontNameGridValue = Value(pnlFonts);
    lFontSizeGridValue = Value(pnlFonts);
    lFontStyleGridValue = Value(pnlFonts);
    lFontColorGridValue = Value(pnlFonts);
    btnGridFontDlg = new QPushButton(QStringLiteral("..."), pnlFonts);
    btnGridFontDlg->setObjectName(QStringLiteral("btnGridFontDlg"));
    int row = 0;
    // The first set fills columns 0 to 2 on rows 0 to 3; the extra column holds the dialog button
    // or the pixel label.
    for (auto [label, value, extra] : {std::tuple{lFontName, lFontNameValue, (QWidget*)btnFontDlg},
                                       std::tuple{lFontSize, lFontSizeValue, (QWidget*)lPixel},
                                       std::tuple{lFontStyle, lFontStyleValue, (QWidget*)nullptr},
                                       std::tuple{lFontColor, lFontColorValue, (QWidget*)nullptr}}) {
        fonts->addWidget(label, row, 0);
        fonts->addWidget(value, row, 1);
        if (extra)
            fonts->addWidget(extra, row, 2);
        ++row;
    }
    // row is 4 when this set starts, so row - 4 puts it back on rows 0 to 3 in columns 3 to 5,
    // beside the first set.
    for (auto [label, value, extra] : {std::tuple{lFontNameGrid, lFontNameGridValue, (QWidget*)btnGridFontDlg},
                                       std::tuple{lFontSizeGrid, lFontSizeGridValue, (QWidget*)lPixelGrid},
                                       std::tuple{lFontStyleGrid, lFontStyleGridValue, (QWidget*)nullptr},
                                       std::tuple{lFontColorGrid, lFontColorGridValue, (QWidget*)nullptr}}) {
        fonts->addWidget(label, row - 4, 3);
        fonts->addWidget(value, row - 4, 4);
        if (extra)
            fonts->addWidget(extra, row - 4, 5);
        ++row;
    }
    // The two value columns keep a least width of 140 so that short values do not make the grid
    // jump.
    fonts->setColumnMinimumWidth(1, 140);
    fonts->setColumnMinimumWidth(4, 140);
    column->addWidget(pnlFonts);

    pnlTable = new QGroupBox(page);
    auto* table = new QGridLayout(pnlTable);
    pnlTableColor1 = ColorPanel(pnlTable);
    pnlTableColor1->setObjectName(QStringLiteral("pnlTableColor1"));
    pnlTableColor2 = ColorPanel(pnlTable);
    pnlTableColor2->setObjectName(QStringLiteral("pnlTableColor2"));
    btnTableColor1 = new QPushButton(QStringLiteral("..."), pnlTable);
    btnTableColor2 = new QPushButton(QStringLiteral("..."), pnlTable);
    btnRestoreTableColors = new QPushButton(QStringLiteral("\u21BA"), pnlTable);
    table->addWidget(pnlTableColor1, 0, 0);
    table->addWidget(btnTableColor1, 0, 1);
    table->addWidget(pnlTableColor2, 1, 0);
    table->addWidget(btnTableColor2, 1, 1);
    // The restore button spans both colour rows; column 3 takes the extra width, which keeps the
    // swatches at the left.
    table->addWidget(btnRestoreTableColors, 0, 2, 2, 1);
    table->setColumnStretch(3, 1);
    column->addWidget(pnlTable);
    column->addStretch(1);
    return page;
}

QWidget* TGUI_ConfigurationDlg::BuildRaceColorsPage() {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    // Builds one group per race colour: a swatch, a pick button and a restore button, each stored
    // through the reference arguments into its member.
    auto group = [&](QGroupBox*& box, QLabel*& panel, QPushButton*& get, QPushButton*& restore, const char* name) {
        box = new QGroupBox(page);
        auto* row = new QHBoxLayout(box);
        panel = ColorPanel(box);
        panel->setObjectName(QString::fromLatin1(name));
        get = new QPushButton(QStringLiteral("..."), box);
        restore = new QPushButton(QStringLiteral("\u21BA"), box);
        row->addWidget(panel);
        row->addWidget(get);
        row->addWidget(restore);
        row->addStretch(1);
        column->addWidget(box);
    };
    group(pnlLoopPassed, pnlColorLoopPassed, btnGetLoopColor, btnRestoreLoopColor, "pnlColorLoopPassed");
    group(pnlLockTime, pnlColorLockTime, btnGetLockColor, btnRestoreLockColor, "pnlColorLockTime");
    group(pnlMediumTime, pnlColorMediumTime, btnGetMediumColor, btnRestoreMediumColor, "pnlColorMediumTime");
    group(pnlRaceOver, pnlColorRaceOver, btnGetRaceOverColor, btnRestoreRaceOverColor, "pnlColorRaceOver");
    column->addStretch(1);
    return page;
}

// No stretch is added, so the printer list fills the page's height.
QWidget* TGUI_ConfigurationDlg::BuildPrintersPage() {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    pnlActivePrinters = new QGroupBox(page);
    auto* inner = new QVBoxLayout(pnlActivePrinters);
    cbPrinterList = new QListWidget(pnlActivePrinters);
    cbPrinterList->setObjectName(QStringLiteral("cbPrinterList"));
    inner->addWidget(cbPrinterList);
    column->addWidget(pnlActivePrinters);
    return page;
}

QWidget* TGUI_ConfigurationDlg::BuildRacePage() {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    pnlRaceSettings = new QGroupBox(page);
    auto* grid = new QGridLayout(pnlRaceSettings);
    lLockTime = new QLabel(pnlRaceSettings);
    sedtLockTime = new QDoubleSpinBox(pnlRaceSettings);
    sedtLockTime->setObjectName(QStringLiteral("sedtLockTime"));
    // 0.5 to 50 seconds in steps of 0.1, one decimal shown; the value changes only by buttons and
    // arrow keys.
    sedtLockTime->setRange(0.5, 50.0);
    sedtLockTime->setDecimals(1);
    sedtLockTime->setSingleStep(0.1);
    sedtLockTime->setSuffix(QStringLiteral(" s"));
    ButtonsOnly(sedtLockTime);
    lMaxIdleTime = new QLabel(pnlRaceSettings);
    sedtIdleTime = new QSpinBox(pnlRaceSettings);
    sedtIdleTime->setObjectName(QStringLiteral("sedtIdleTime"));
    // 60 to 86400 seconds (a day); unlike the lock time, this value can be typed.
    sedtIdleTime->setRange(60, 86400);
    sedtIdleTime->setSuffix(QStringLiteral(" s"));
    grid->addWidget(lLockTime, 0, 0);
    grid->addWidget(sedtLockTime, 0, 1);
    grid->addWidget(lMaxIdleTime, 1, 0);
    grid->addWidget(sedtIdleTime, 1, 1);
    grid->setColumnStretch(2, 1);
    column->addWidget(pnlRaceSettings);
    pnlHeader21 = new QGroupBox(page);
    auto* options = new QVBoxLayout(pnlHeader21);
    cbDoReset = new QCheckBox(pnlHeader21);
    cbAutoStart = new QCheckBox(pnlHeader21);
    cbHidePrintDialog = new QCheckBox(pnlHeader21);
    options->addWidget(cbDoReset);
    options->addWidget(cbAutoStart);
    options->addWidget(cbHidePrintDialog);
    column->addWidget(pnlHeader21);
    column->addStretch(1);
    return page;
}

QWidget* TGUI_ConfigurationDlg::BuildReportPage() {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    pnlReportSettings = new QGroupBox(page);
    auto* grid = new QGridLayout(pnlReportSettings);
    lReportCols = new QLabel(pnlReportSettings);
    lReportRows = new QLabel(pnlReportSettings);
    lEncoding = new QLabel(pnlReportSettings);
    sedtLapCol = new QSpinBox(pnlReportSettings);
    sedtLapCol->setObjectName(QStringLiteral("sedtLapCol"));
    // Columns from 4 to 10 and rows from 30 to 80.
    sedtLapCol->setRange(4, 10);
    sedtLapRow = new QSpinBox(pnlReportSettings);
    sedtLapRow->setObjectName(QStringLiteral("sedtLapRow"));
    sedtLapRow->setRange(30, 80);
    edtEncoding = new QLineEdit(pnlReportSettings);
    edtEncoding->setObjectName(QStringLiteral("edtEncoding"));
    grid->addWidget(lReportCols, 0, 0);
    grid->addWidget(sedtLapCol, 0, 1);
    grid->addWidget(lReportRows, 1, 0);
    grid->addWidget(sedtLapRow, 1, 1);
    grid->addWidget(lEncoding, 2, 0);
    grid->addWidget(edtEncoding, 2, 1);
    grid->setColumnStretch(2, 1);
    column->addWidget(pnlReportSettings);
    column->addStretch(1);
    return page;
}

QWidget* TGUI_ConfigurationDlg::BuildDecoderPage() {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    pnlHeader17 = new QGroupBox(page);
    auto* top = new QVBoxLayout(pnlHeader17);
    cbDecoderActivated = new QCheckBox(pnlHeader17);
    cbDecoderActivated->setObjectName(QStringLiteral("cbDecoderActivated"));
    top->addWidget(cbDecoderActivated);
    column->addWidget(pnlHeader17);

    pnlHeader18 = new QGroupBox(page);
    auto* interfaces = new QHBoxLayout(pnlHeader18);
    // Radio buttons with the same parent are exclusive, so exactly one interface can be checked
    // once one is set.
    rbComInterface = new QRadioButton(pnlHeader18);
    rbUsbInterface = new QRadioButton(pnlHeader18);
    rbTcpIpInterface = new QRadioButton(pnlHeader18);
    interfaces->addWidget(rbComInterface);
    interfaces->addWidget(rbUsbInterface);
    interfaces->addWidget(rbTcpIpInterface);
    interfaces->addStretch(1);
    column->addWidget(pnlHeader18);

    pnlHeader19 = new QGroupBox(page);
    auto* settings = new QVBoxLayout(pnlHeader19);
    // Stack order: 0 COM, 1 an empty USB page, 2 TCP/IP, the same order as the radio buttons.
    pcInterface = new QStackedWidget(pnlHeader19);
    auto* com = new QWidget();
    auto* comGrid = new QGridLayout(com);
    lAmbPort = new QLabel(com);
    lAmbBaud = new QLabel(com);
    lAmbDataBits = new QLabel(com);
    lAmbStopBits = new QLabel(com);
    lAmbParityBit = new QLabel(com);
    cbDecoderPort = new QComboBox(com);
    cbDecoderPort->setObjectName(QStringLiteral("cbDecoderPort"));
    // A serial device may also be given by its path (USB adapters): the text can be typed.
    cbDecoderPort->setEditable(true);
    cbDecoderPort->setInsertPolicy(QComboBox::NoInsert);
    // Twenty entries, "COM 1" to "COM 20", with a blank before the number.
    for (int i = 1; i <= 20; ++i)
        cbDecoderPort->addItem(QStringLiteral("COM %1").arg(i));
    // A device path is much longer than a port name: the box grows with the text it holds.
    cbDecoderPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbDecoderPort->setMinimumContentsLength(kPortChars);
    connect(cbDecoderPort, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // The least length follows the typed text plus one. Example: a 30-character path asks for
        // 31, unless kPortChars is larger.
        cbDecoderPort->setMinimumContentsLength(std::max(kPortChars, int(text.size()) + 1));
    });
    cbDecoderBaudRate = new QComboBox(com);
    cbDecoderBaudRate->setObjectName(QStringLiteral("cbDecoderBaudRate"));
    for (const char* rate : {"9600", "19200", "38400", "57600", "115200"})
        cbDecoderBaudRate->addItem(QString::fromLatin1(rate));
    sedtDecoderDataBits = new QSpinBox(com);
    sedtDecoderDataBits->setObjectName(QStringLiteral("sedtDecoderDataBits"));
    sedtDecoderDataBits->setRange(5, 8);
    sedtDecoderStopBits = new QSpinBox(com);
    sedtDecoderStopBits->setObjectName(QStringLiteral("sedtDecoderStopBits"));
    sedtDecoderStopBits->setRange(0, 2);
    cbDecoderParity = new QComboBox(com);
    cbDecoderParity->setObjectName(QStringLiteral("cbDecoderParity"));
    for (const char* parity : {"Even", "Mark", "None", "Odd", "Space"})
        cbDecoderParity->addItem(QString::fromLatin1(parity));
    // Label and control pairs, placed one per row in that order.
    const std::pair<QLabel*, QWidget*> comRows[] = {{lAmbPort, cbDecoderPort},
                                                    {lAmbBaud, cbDecoderBaudRate},
                                                    {lAmbDataBits, sedtDecoderDataBits},
                                                    {lAmbStopBits, sedtDecoderStopBits},
                                                    {lAmbParityBit, cbDecoderParity}};
    for (int i = 0; i < int(std::size(comRows)); ++i) {
        comGrid->addWidget(comRows[i].first, i, 0);
        comGrid->addWidget(comRows[i].second, i, 1);
    }
    comGrid->setColumnStretch(2, 1);
    pcInterface->addWidget(com);
    pcInterface->addWidget(new QWidget()); // USB has no settings
    auto* tcp = new QWidget();
    auto* tcpGrid = new QGridLayout(tcp);
    lDecoderAddress = new QLabel(tcp);
    lDecoderPort = new QLabel(tcp);
    edtDecoderAddress = new QLineEdit(tcp);
    edtDecoderAddress->setObjectName(QStringLiteral("edtDecoderAddress"));
    sedtDecoderPort = new QSpinBox(tcp);
    sedtDecoderPort->setObjectName(QStringLiteral("sedtDecoderPort"));
    sedtDecoderPort->setRange(1, 65535);
    tcpGrid->addWidget(lDecoderAddress, 0, 0);
    tcpGrid->addWidget(edtDecoderAddress, 0, 1);
    tcpGrid->addWidget(lDecoderPort, 1, 0);
    tcpGrid->addWidget(sedtDecoderPort, 1, 1);
    tcpGrid->setColumnStretch(2, 1);
    // Keeps the two TCP/IP fields at the top of their page.
    tcpGrid->setRowStretch(2, 1);
    pcInterface->addWidget(tcp);
    settings->addWidget(pcInterface);
    column->addWidget(pnlHeader19);

    pnlHeader20 = new QGroupBox(page);
    auto* messages = new QVBoxLayout(pnlHeader20);
    cbShowSystemMessage = new QCheckBox(pnlHeader20);
    cbIgnoreWrongCRC = new QCheckBox(pnlHeader20);
    messages->addWidget(cbShowSystemMessage);
    messages->addWidget(cbIgnoreWrongCRC);
    column->addWidget(pnlHeader20);
    column->addStretch(1);
    return page;
}

// Every reference argument receives a new control. The address box is editable but never adds
// typed text to its list; ports run from 1 to 65535 and connections from 1 to 10.
QWidget* TGUI_ConfigurationDlg::BuildServerPage(QGroupBox*& header, QGroupBox*& network, QCheckBox*& activated,
                                                QLabel*& lAddress, QLabel*& lPort, QLabel*& lConnections,
                                                QComboBox*& address, QSpinBox*& port, QSpinBox*& connections) {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    header = new QGroupBox(page);
    auto* top = new QVBoxLayout(header);
    activated = new QCheckBox(header);
    top->addWidget(activated);
    column->addWidget(header);
    network = new QGroupBox(page);
    auto* grid = new QGridLayout(network);
    lAddress = new QLabel(network);
    lPort = new QLabel(network);
    lConnections = new QLabel(network);
    address = new QComboBox(network);
    address->setEditable(true);
    address->setInsertPolicy(QComboBox::NoInsert);
    address->setMinimumWidth(160);
    port = new QSpinBox(network);
    port->setRange(1, 65535);
    connections = new QSpinBox(network);
    connections->setRange(1, 10);
    grid->addWidget(lAddress, 0, 0);
    grid->addWidget(address, 0, 1);
    grid->addWidget(lPort, 1, 0);
    grid->addWidget(port, 1, 1);
    grid->addWidget(lConnections, 2, 0);
    grid->addWidget(connections, 2, 1);
    grid->setColumnStretch(2, 1);
    column->addWidget(network);
    column->addStretch(1);
    return page;
}

void TGUI_ConfigurationDlg::AssignTextIds() {
    using namespace TextId;
    // Several controls share an id: the two sets of font labels, the four colour swatches, and the
    // matching fields of both server pages.
    const std::pair<QObject*, int> ids[] = {
        {pnlFonts, kConfigFonts},
        {pnlTable, kConfigTables},
        {lFontName, kConfigFontName},
        {lFontNameGrid, kConfigFontName},
        {lFontSize, kConfigFontSize},
        {lFontSizeGrid, kConfigFontSize},
        {lFontStyle, kConfigFontStyle},
        {lFontStyleGrid, kConfigFontStyle},
        {lFontColor, kConfigFontColor},
        {lFontColorGrid, kConfigFontColor},
        {lPixel, kConfigPixel},
        {lPixelGrid, kConfigPixel},
        {pnlTableColor1, kConfigTableColor1},
        {pnlTableColor2, kConfigTableColor2},
        {pnlActivePrinters, kConfigActivePrinters},
        {pnlLoopPassed, kConfigColorLoopPassed},
        {pnlLockTime, kConfigColorLockTime},
        {pnlMediumTime, kConfigColorMediumTime},
        {pnlRaceOver, kConfigColorRaceOver},
        {pnlColorLoopPassed, kConfigColor},
        {pnlColorLockTime, kConfigColor},
        {pnlColorMediumTime, kConfigColor},
        {pnlColorRaceOver, kConfigColor},
        {pnlRaceSettings, kConfigRaceSettings},
        {lLockTime, kConfigMinLapTime},
        {lMaxIdleTime, kConfigMaxIdleTime},
        {pnlHeader21, kConfigRaceOptions},
        {cbDoReset, kConfigDoReset},
        {cbAutoStart, kConfigAutoStart},
        {cbHidePrintDialog, kConfigHidePrintDialog},
        {pnlReportSettings, kConfigReportSettings},
        {lReportCols, kConfigReportCols},
        {lReportRows, kConfigReportRows},
        {lEncoding, kConfigEncoding},
        {pnlHeader17, kConfigDecoderHeader},
        {cbDecoderActivated, kConfigDecoderActivated},
        {pnlHeader18, kConfigInterfaceHeader},
        {rbComInterface, kConfigInterfaceCom},
        {rbUsbInterface, kConfigInterfaceUsb},
        {rbTcpIpInterface, kConfigInterfaceTcpIp},
        {lAmbPort, kConfigComPort},
        {lAmbBaud, kConfigBaudRate},
        {lAmbDataBits, kConfigDataBits},
        {lAmbStopBits, kConfigStopBits},
        {lAmbParityBit, kConfigParityBit},
        {lDecoderAddress, kConfigDecoderAddress},
        {lDecoderPort, kConfigDecoderPort},
        {pnlHeader20, kConfigMessagesHeader},
        {cbShowSystemMessage, kConfigShowSystemMessage},
        {cbIgnoreWrongCRC, kConfigIgnoreWrongCrc},
        {pnlHeader9, kConfigServerHeader},
        {pnlHeader10, kConfigServerNetwork},
        {cbVoiceActivated, kConfigVoiceActivated},
        {pnlHeader22, kConfigServerHeader},
        {pnlHeader23, kConfigServerNetwork},
        {cbPublisherActivated, kConfigPublisherActivated},
        {lVoiceAddress, kConfigServerAddress},
        {lVoicePort, kConfigServerPort},
        {lVoiceConnections, kConfigServerConnections},
        {lPublisherAddress, kConfigServerAddress},
        {lPublisherPort, kConfigServerPort},
        {lPublisherConnections, kConfigServerConnections},
        {pnlInfo, kConfigInfo},
        {btnOk, kButtonOk},
        {btnCancel, kButtonCancel},
    };
    for (const auto& [control, id] : ids)
        TGUI_ChildWindow::SetTextId(control, id);
}

void TGUI_ConfigurationDlg::PaintPanel(QLabel* panel, const QColor& color) {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, color);
    // The text colour follows the swatch's lightness. Example: black (lightness 0) gets white
    // text, and white (255) gets black.
    palette.setColor(QPalette::WindowText, color.lightness() < 128 ? Qt::white : Qt::black);
    panel->setPalette(palette);
}

void TGUI_ConfigurationDlg::closeEvent(QCloseEvent* event) {
    // OnCloseQuery runs first whenever it is set, before the base class handles the event.
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
