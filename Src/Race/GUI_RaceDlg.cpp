/*
 * Builds the race window: a top band holding a clock made of digit pictures and the start and
 * finish buttons, then a table of the heat over a hidden correction panel, and two menus of
 * actions. Most of the code keeps the table's column widths right. Each column is at least as wide
 * as its caption and sample text, it widens as its cell values grow, and the driver column gives
 * way so the time columns stay in view. Text widths are cached for each font. Column order, widths
 * and visibility are read from an ini file at construction and written back on destruction.
 */
#include "GUI_RaceDlg.h"

#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "GUI_RaceGridDelegate.h"
#include "GUI_RaceGridModel.h"
#include "Platform_Clock.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The grid's delegate paints every cell whole, the selection included: the row panel the style
// would paint first under each cell is left out.
class TGridStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelItemViewRow)
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Fixed heights, in pixels, of the top band, of the clock's caption strip and of the correction
// panel.
constexpr int kTopHeight = 73;
constexpr int kTitleHeight = 20;
constexpr int kCorrectionHeight = 53;
const QColor kTopColour(0xF0, 0xF0, 0xF5);

// The clock's and the buttons' pictures, read once; a missing file gives a plain black picture.
struct TPictures {
    std::array<QPixmap, 10> Digits;
    QPixmap Delimiter;
    QPixmap Start;
    QPixmap Done;

    // On a missing file this falls back to a black pixmap of the requested size, so the clock and
    // buttons keep their layout.
    static QPixmap Load(const QString& file, int width, int height) {
        QPixmap pixmap(TProgramFolder::File(file));
        if (pixmap.isNull()) {
            pixmap = QPixmap(width, height);
            pixmap.fill(Qt::black);
        }
        return pixmap;
    }

    // Digit files are named after their value, so Digits[d] is the picture of d.
    TPictures() {
        for (int d = 0; d < 10; ++d)
            Digits[size_t(d)] = Load(QStringLiteral("Resources/Clock/Red/%1.png").arg(d), TGUI_RaceDlg::kDigitWidth,
                                     TGUI_RaceDlg::kDigitHeight);
        Delimiter = Load(QStringLiteral("Resources/Clock/Red/delimiter.png"), TGUI_RaceDlg::kDelimiterWidth,
                         TGUI_RaceDlg::kDigitHeight);
        Start = Load(QStringLiteral("Resources/Buttons/StartRace.png"), 32, 32);
        Done = Load(QStringLiteral("Resources/Buttons/RaceDone.png"), 32, 32);
    }
};

// Loaded on the first call, then shared by every race window for the rest of the program.
const TPictures& Pictures() {
    static const TPictures pictures;
    return pictures;
}

// The label has a fixed box of the given width by kDigitHeight and scales its picture into it, so
// a picture of another size is stretched instead of moving the layout.
QLabel* MakeImage(QWidget* parent, const QPixmap& pixmap, int width) {
    auto* label = new QLabel(parent);
    label->setFixedSize(width, TGUI_RaceDlg::kDigitHeight);
    label->setScaledContents(true);
    label->setPixmap(pixmap);
    return label;
}

// The start and finish buttons: as wide as designed, and narrower where the window is (beside
// the participant list in a small main window), down to what their picture and text need, so the
// window never runs past its area.
class TBigButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // The preferred width is at least kButtonWidth, and wider when the icon and text need more.
    // The height is always kButtonHeight.
    QSize sizeHint() const override {
        return {std::max(TGUI_RaceDlg::kButtonWidth, QPushButton::sizeHint().width()), TGUI_RaceDlg::kButtonHeight};
    }
    // The minimum is the natural width, so a layout can shrink the button from kButtonWidth down
    // to exactly what its picture and text need.
    QSize minimumSizeHint() const override { return {QPushButton::sizeHint().width(), TGUI_RaceDlg::kButtonHeight}; }
};

QPushButton* MakeBigButton(QWidget* parent, const char* name, const QPixmap& picture) {
    auto* button = new TBigButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // A fixed height with a Fixed vertical policy keeps the button at kButtonHeight. The Preferred
    // horizontal policy lets the row narrow it toward minimumSizeHint.
    button->setFixedHeight(TGUI_RaceDlg::kButtonHeight);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(32, 32));
    QFont font = button->font();
    font.setPointSize(font.pointSize() + 3);
    font.setBold(true);
    button->setFont(font);
    // Both buttons start disabled.
    button->setEnabled(false);
    return button;
}

} // namespace

// The steps run in this order because RestoreLayout needs the table and model from BuildGrid and
// the path in FLayoutFile. With an empty path it would do nothing.
TGUI_RaceDlg::TGUI_RaceDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("RaceDlg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QWidget(this);
    BuildTop(top);
    layout->addWidget(top);

    auto* middle = new QWidget(this);
    BuildGrid(middle);
    layout->addWidget(middle, 1);

    pnlCorrenction = new QFrame(this);
    pnlCorrenction->setObjectName(QStringLiteral("pnlCorrenction"));
    pnlCorrenction->setFixedHeight(kCorrectionHeight);
    pnlCorrenction->setVisible(false);
    layout->addWidget(pnlCorrenction);

    BuildMenus();

    // One-shot timer: one second after construction it triggers actAutoStart once.
    AutoStartTimer = TClock::Current().CreateTimer();
    AutoStartTimer->SetInterval(1000);
    AutoStartTimer->SetSingleShot(true);
    AutoStartTimer->OnTimeout = [this] { AutoStartActionTimer(); };
    AutoStartTimer->Start();

    SetPlacement(kWindowId, 633, 1007);
    FormCreate();
    FLayoutFile = TProgramFolder::File(QStringLiteral("Config/GridRegistration/MainRace.ini"));
    RestoreLayout();
    setWindowState(windowState() | Qt::WindowMaximized);
}

// The timer is stopped first so its callback, which uses this window, cannot run during
// destruction. The layout is stored last, while the table still exists; child widgets are deleted
// only after this body.
TGUI_RaceDlg::~TGUI_RaceDlg() {
    AutoStartTimer->Stop();
    FormDestroy();
    StoreLayout();
}

void TGUI_RaceDlg::BuildTop(QWidget* top) {
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(kTopHeight);
    top->setAutoFillBackground(true);
    QPalette palette = top->palette();
    palette.setColor(QPalette::Window, kTopColour);
    top->setPalette(palette);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);

    // A black panel with light text that holds the caption strip above the clock row.
    pnlTimeInfo2 = new QFrame(top);
    pnlTimeInfo2->setObjectName(QStringLiteral("pnlTimeInfo2"));
    pnlTimeInfo2->setAutoFillBackground(true);
    palette = pnlTimeInfo2->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    pnlTimeInfo2->setPalette(palette);
    auto* clockColumn = new QVBoxLayout(pnlTimeInfo2);
    clockColumn->setContentsMargins(0, 0, 0, 0);
    clockColumn->setSpacing(0);
    pnlCurrentTimeText = new QLabel(pnlTimeInfo2);
    pnlCurrentTimeText->setObjectName(QStringLiteral("pnlCurrentTimeText"));
    pnlCurrentTimeText->setFixedHeight(kTitleHeight);
    pnlCurrentTimeText->setAlignment(Qt::AlignCenter);
    pnlCurrentTimeText->setAutoFillBackground(true);
    QPalette titlePalette = pnlCurrentTimeText->palette();
    titlePalette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    titlePalette.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    pnlCurrentTimeText->setPalette(titlePalette);
    clockColumn->addWidget(pnlCurrentTimeText);

    auto* clockRow = new QHBoxLayout();
    clockRow->setContentsMargins(0, 4, 0, 4);
    clockRow->setSpacing(0);
    // A one-pixel spacer in front of the clock. TimeInfoResize caps its width to centre the clock.
    pnlSpacer = new QWidget(pnlTimeInfo2);
    pnlSpacer->setObjectName(QStringLiteral("pnlSpacer"));
    pnlSpacer->setFixedWidth(1);
    // Shares the room with the stretch behind the clock.
    clockRow->addWidget(pnlSpacer, 1);
    pnlDigitalClock2 = new QWidget(pnlTimeInfo2);
    pnlDigitalClock2->setObjectName(QStringLiteral("pnlDigitalClock2"));
    auto* digits = new QHBoxLayout(pnlDigitalClock2);
    digits->setContentsMargins(0, 0, 0, 0);
    digits->setSpacing(2);
    const TPictures& pictures = Pictures();
    // Six digit images with a delimiter after the second and after the fourth, giving three groups
    // of two. Every digit starts as 0. The first delimiter goes into cDelimiters[0] and the second
    // into cDelimiters[1].
    for (int i = 0; i < 6; ++i) {
        cDigits[size_t(i)] = MakeImage(pnlDigitalClock2, pictures.Digits[0], kDigitWidth);
        cDigits[size_t(i)]->setObjectName(QStringLiteral("cDigit%1").arg(i + 1));
        digits->addWidget(cDigits[size_t(i)]);
        if (i == 1 || i == 3) {
            QLabel* delimiter = MakeImage(pnlDigitalClock2, pictures.Delimiter, kDelimiterWidth);
            delimiter->setObjectName(QStringLiteral("cDelimiter%1").arg(i == 1 ? 1 : 2));
            cDelimiters[size_t(i == 1 ? 0 : 1)] = delimiter;
            digits->addWidget(delimiter);
        }
    }
    // Fixed at its natural size so the clock never stretches; the spacer and the stretch take any
    // spare width.
    pnlDigitalClock2->setFixedSize(pnlDigitalClock2->sizeHint());
    clockRow->addWidget(pnlDigitalClock2);
    clockRow->addStretch(1);
    clockColumn->addLayout(clockRow, 1);
    // Resizes of this panel reach eventFilter, which recomputes the spacer's width.
    pnlTimeInfo2->installEventFilter(this);
    row->addWidget(pnlTimeInfo2, 1);

    btnStartRace = MakeBigButton(top, "btnStartRace", pictures.Start);
    btnRaceDone = MakeBigButton(top, "btnRaceDone", pictures.Done);
    row->addWidget(btnStartRace);
    row->addWidget(btnRaceDone);
}

void TGUI_RaceDlg::BuildGrid(QWidget* middle) {
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(middle);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(6, 2, 6, 2);
    pnlRaceHeader = new QLabel(header);
    pnlRaceHeader->setObjectName(QStringLiteral("pnlRaceHeader"));
    QFont bold = pnlRaceHeader->font();
    bold.setBold(true);
    pnlRaceHeader->setFont(bold);
    headerRow->addWidget(pnlRaceHeader, 1);
    // The "..." button starts hidden.
    btnFieldSelection = new QPushButton(QStringLiteral("..."), header);
    btnFieldSelection->setObjectName(QStringLiteral("btnFieldSelection"));
    btnFieldSelection->setVisible(false);
    headerRow->addWidget(btnFieldSelection);
    column->addWidget(header);

    cxRaceTable = new QTableView(middle);
    cxRaceTable->setObjectName(QStringLiteral("cxRaceTable"));
    // The proxy wraps a new instance of the table's current style. It is parented to the table so
    // it is deleted with it.
    auto* style = new TGridStyle(QStyleFactory::create(cxRaceTable->style()->name()));
    style->setParent(cxRaceTable);
    cxRaceTable->setStyle(style);
    Model = new TGUI_RaceGridModel(cxRaceTable);
    Delegate = new TGUI_RaceGridDelegate(cxRaceTable);
    // Without a Core, FromConfig receives nullptr.
    Delegate->SetColors(TGUI_RaceGridDelegate::TColors::FromConfig(Core ? Core->AppConfig() : nullptr));
    cxRaceTable->setModel(Model);
    cxRaceTable->setItemDelegate(Delegate);
    cxRaceTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxRaceTable->setSelectionMode(QAbstractItemView::SingleSelection);
    cxRaceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxRaceTable->setSortingEnabled(false);
    cxRaceTable->setContextMenuPolicy(Qt::PreventContextMenu);
    cxRaceTable->setAlternatingRowColors(false);
    cxRaceTable->setWordWrap(false);
    QHeaderView* columns = cxRaceTable->horizontalHeader();
    // Header font changes and viewport resizes both go through eventFilter. There they refit the
    // columns or keep the times in view.
    columns->installEventFilter(this);
    cxRaceTable->viewport()->installEventFilter(this);
    columns->setSectionsMovable(true);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setMinimumSectionSize(16);
    // The progress column cannot be dragged wider or narrower. Its width comes only from the
    // model.
    columns->setSectionResizeMode(TGUI_RaceGridModel::kProgress, QHeaderView::Fixed);
    // kIndex and kBestN start hidden, and RestoreLayout hides kIndex again whatever the file says.
    cxRaceTable->setColumnHidden(TGUI_RaceGridModel::kIndex, true);
    cxRaceTable->setColumnHidden(TGUI_RaceGridModel::kBestN, true);
    // The row indicator.
    QHeaderView* rows = cxRaceTable->verticalHeader();
    rows->setVisible(true);
    rows->setFixedWidth(12);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the grid font's line height plus 8: a 13-pixel line gives 21-pixel rows.
    rows->setDefaultSectionSize(QFontMetrics(Delegate->Colors().Font).height() + 8);
    FitColumns(false);
    // Changed or inserted rows can only widen columns. Removed rows may free room, so the name
    // columns are fitted again, which may narrow them.
    connect(
        Model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) { WidenForValues(topLeft, bottomRight); });
    connect(Model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        WidenForValues(Model->index(first, 0), Model->index(last, TGUI_RaceGridModel::kColumnCount - 1));
    });
    connect(Model, &QAbstractItemModel::rowsRemoved, this, [this] { FitNameColumns(); });
    column->addWidget(cxRaceTable, 1);
}

// Used for every column in the range [0, kColumnCount), because kSamples has exactly that many
// entries and is indexed by column.
int TGUI_RaceDlg::DefaultWidth(int column, const QFont& font) {
    // The widest text a column shows; the form's widths suit the small default font, a larger
    // grid font widens them so that no time is cut short. Names have no such sample: their
    // columns take the width of the names the heat has.
    static const char* const kSamples[TGUI_RaceGridModel::kColumnCount] = {
        "",          "000",          "",          "000",       "",     "W",        "W", "00:00.000", "0000",
        "00:00.000", "00:00:00.000", "00:00.000", "00:00.000", "0000", "00000000", "",  "WWW",       "00000"};
    const QFontMetrics metrics(font);
    // The sample's width plus 14 pixels: a sample measuring 52 gives 66. The model's width wins
    // when it is larger, and the progress column ignores its sample.
    const int sample = metrics.horizontalAdvance(QString::fromLatin1(kSamples[column])) + 14;
    if (column == TGUI_RaceGridModel::kProgress)
        return TGUI_RaceGridModel::ColumnWidth(column);
    return std::max(TGUI_RaceGridModel::ColumnWidth(column), sample);
}

// kIndex keeps the width it has. Every other column takes the larger of its sample width and the
// header's hint for its caption.
int TGUI_RaceDlg::FitWidth(int column) const {
    if (column == TGUI_RaceGridModel::kIndex)
        return cxRaceTable->horizontalHeader()->sectionSize(column);
    // The header's own measure: its font, margins and frame.
    return std::max(DefaultWidth(column, Delegate->Colors().Font),
                    cxRaceTable->horizontalHeader()->sectionSizeHint(column));
}

// With keepWider set, a column only ever widens to its fit. Without it, each column is set exactly
// to its fit. FDriverNarrowed is cleared so that the values pass widens the driver column for its
// names too, before KeepTimesInView decides whether to narrow it again.
void TGUI_RaceDlg::FitColumns(bool keepWider) {
    QHeaderView* columns = cxRaceTable->horizontalHeader();
    for (int c = 0; c < TGUI_RaceGridModel::kColumnCount; ++c) {
        if (c == TGUI_RaceGridModel::kIndex)
            continue;
        const int width = keepWider ? std::max(FitWidth(c), columns->sectionSize(c)) : FitWidth(c);
        if (width != columns->sectionSize(c))
            columns->resizeSection(c, width);
    }
    FDriverNarrowed = false;
    // On an empty model the bottom-right index is invalid, so WidenForValues returns at once.
    WidenForValues(Model->index(0, 0), Model->index(Model->rowCount() - 1, TGUI_RaceGridModel::kColumnCount - 1));
    KeepTimesInView();
}

void TGUI_RaceDlg::ApplyGridColors(const TGUI_RaceGridDelegate::TColors& colors) {
    // Compared before SetColors replaces the delegate's colours.
    const bool fontChanged = colors.Font != Delegate->Colors().Font;
    Delegate->SetColors(colors);
    cxRaceTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(colors.Font).height() + 8);
    // A new font takes the widths it needs; otherwise only what no longer fits (a new language's
    // captions) widens.
    FitColumns(!fontChanged);
    // Repaints the cells in the new colours even when no width changed.
    cxRaceTable->viewport()->update();
}

// Cached widths hold only for the font they were measured in. A new grid font drops both caches,
// so every text is measured again.
void TGUI_RaceDlg::FollowGridFont() {
    const QFont& font = Delegate->Colors().Font;
    if (FWidthsFont == font)
        return;
    FWidthsFont = font;
    FWidths.clear();
    FMeasured.clear();
}

// Remembers each text's width in the grid font.
int TGUI_RaceDlg::GridTextWidth(const QString& text) {
    FollowGridFont();
    // The cache is emptied whole, not trimmed, once it holds more than kMaxKeptWidths entries, so
    // it never exceeds kMaxKeptWidths + 1.
    if (FWidths.size() > kMaxKeptWidths)
        FWidths.clear();
    const QFont& font = FWidthsFont;
    const auto known = FWidths.constFind(text);
    if (known != FWidths.constEnd())
        return *known;
    const int width = QFontMetrics(font).horizontalAdvance(text);
    FWidths.insert(text, width);
    return width;
}

// FMeasured is a flat array in row order with kColumnCount cells per row: cell (2, 3) is at 2 *
// kColumnCount + 3. It grows on demand and never shrinks. A cell is measured again only when its
// Width is negative or its text changed. Each re-measured driver cell increments FNamesMeasured,
// so callers can tell that a name changed.
int TGUI_RaceDlg::CellTextWidth(int row, int column) {
    const size_t at = size_t(row) * TGUI_RaceGridModel::kColumnCount + size_t(column);
    if (at >= FMeasured.size())
        FMeasured.resize(at + 1);
    TMeasured& cell = FMeasured[at];
    const QString text = Model->CellText(row, column);
    if (cell.Width < 0 || cell.Text != text) {
        cell.Width = GridTextWidth(text);
        cell.Text = text;
        if (column == TGUI_RaceGridModel::kDriver)
            ++FNamesMeasured;
    }
    return cell.Width;
}

// Returns the widest text in the row range plus both text margins and one pixel. With a margin of
// 4, a widest text of 40 gives 49. It returns 0 when every text is empty or the range is empty
// (firstRow > lastRow).
int TGUI_RaceDlg::ValuesWidth(int column, int firstRow, int lastRow) {
    // Called before the loop so the per-cell measures belong to the current font.
    FollowGridFont();
    int widest = 0;
    for (int r = firstRow; r <= lastRow; ++r)
        widest = std::max(widest, CellTextWidth(r, column));
    return widest > 0 ? widest + 2 * TGUI_RaceGridDelegate::kTextMargin + 1 : 0;
}

// Only ever widens columns, never narrows them. When anything widened, KeepTimesInView then
// rebalances the driver column.
void TGUI_RaceDlg::WidenForValues(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    QHeaderView* columns = cxRaceTable->horizontalHeader();
    bool widened = false;
    for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
        // A hidden column is widened for its values when it shows.
        if (c == TGUI_RaceGridModel::kIndex || c == TGUI_RaceGridModel::kProgress || columns->isSectionHidden(c))
            continue;
        // A narrowed driver column stays narrow: when a name changed, the names are measured
        // again below.
        if (c == TGUI_RaceGridModel::kDriver && FDriverNarrowed) {
            // Counts re-measured names. Any increase means the names may want another width, and
            // KeepTimesInView recomputes the driver column from them.
            const quint64 measured = FNamesMeasured;
            ValuesWidth(c, topLeft.row(), bottomRight.row());
            widened = widened || FNamesMeasured != measured;
            continue;
        }
        const int needed = ValuesWidth(c, topLeft.row(), bottomRight.row());
        if (needed > 0 && needed > columns->sectionSize(c)) {
            columns->resizeSection(c, needed);
            widened = true;
        }
    }
    if (widened)
        KeepTimesInView();
}

// Sets the driver and club columns to exactly the larger of their caption fit and their widest
// value, so unlike WidenForValues this can narrow them.
void TGUI_RaceDlg::FitNameColumns() {
    QHeaderView* columns = cxRaceTable->horizontalHeader();
    for (int c : {int(TGUI_RaceGridModel::kDriver), int(TGUI_RaceGridModel::kClub)}) {
        const int width = std::max(FitWidth(c), ValuesWidth(c, 0, Model->rowCount() - 1));
        if (width != columns->sectionSize(c))
            columns->resizeSection(c, width);
    }
    KeepTimesInView();
}

// The width the driver column would take with every name uncut.
int TGUI_RaceDlg::DriverNamesWidth() {
    return std::max(FitWidth(TGUI_RaceGridModel::kDriver),
                    ValuesWidth(TGUI_RaceGridModel::kDriver, 0, Model->rowCount() - 1));
}

// FKeepingTimes blocks re-entry from the resizes this method makes itself. A hidden driver column
// leaves everything as it is.
void TGUI_RaceDlg::KeepTimesInView() {
    constexpr int driver = TGUI_RaceGridModel::kDriver;
    QHeaderView* columns = cxRaceTable->horizontalHeader();
    if (FKeepingTimes || columns->isSectionHidden(driver))
        return;
    FKeepingTimes = true;
    const int names = DriverNamesWidth();
    // How far the columns to the right of the driver column move when it takes its full names
    // width; negative when it is wider now.
    const int shift = names - columns->sectionSize(driver); // where the columns lie at full names
    int timesEnd = 0;
    for (int c : {int(TGUI_RaceGridModel::kRoundTime), int(TGUI_RaceGridModel::kAbsolutTime),
                  int(TGUI_RaceGridModel::kBestTime), int(TGUI_RaceGridModel::kMediumTime),
                  int(TGUI_RaceGridModel::kForecast), int(TGUI_RaceGridModel::kBestN)}) {
        if (columns->isSectionHidden(c))
            continue;
        const int right = columns->sectionPosition(c) + columns->sectionSize(c);
        // Only time columns to the right of the driver column in visual order move with it.
        // timesEnd is the rightmost edge of a visible time column at full names width.
        timesEnd = std::max(timesEnd, columns->visualIndex(c) > columns->visualIndex(driver) ? right + shift : right);
    }
    // The times keep their widths whatever the names: the driver column gives way down to a few
    // characters, its names cut short in their cells. A grid too narrow for the times even then
    // scrolls, its driver column no wider than the caption needs.
    const QFontMetrics metrics(Delegate->Colors().Font);
    const int least = 3 * metrics.averageCharWidth() + 2 * TGUI_RaceGridDelegate::kTextMargin + 1;
    const int over = timesEnd - cxRaceTable->viewport()->width();
    int width = names;
    if (over > 0)
        width = names - over >= least ? names - over : std::min(names, columns->sectionSizeHint(driver));
    FDriverNarrowed = width < names;
    if (width != columns->sectionSize(driver))
        columns->resizeSection(driver, width);
    FKeepingTimes = false;
}

// A textId of 0 or less leaves the action without a text id, as with actAutoStart.
QAction* TGUI_RaceDlg::MakeAction(const char* name, int textId, bool visible) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    if (textId > 0)
        TCore_FormSetup::SetTextId(action, textId);
    action->setVisible(visible);
    return action;
}

void TGUI_RaceDlg::BuildMenus() {
    actEditTransponder = MakeAction("actEditTransponder", TextId::kActionEditTransponder, true);
    actEditFrequency = MakeAction("actEditFrequency", TextId::kActionEditFrequency, false);
    actResultCorrection = MakeAction("actResultCorrection", TextId::kActionResultCorrection, false);
    actShowLaps = MakeAction("actShowLaps", TextId::kActionShowLaps, true);
    actConfirmHeat = MakeAction("actConfirmHeat", TextId::kActionConfirmHeat, true);
    actRestoreHeat = MakeAction("actRestoreHeat", TextId::kActionRestoreHeat, false);
    actSetStartedFlag = MakeAction("actSetStartedFlag", TextId::kActionSetStartedFlag, false);
    actSetWetHeat = MakeAction("actSetWetHeat", TextId::kActionSetWetHeat, false);
    actSetDryHeat = MakeAction("actSetDryHeat", TextId::kActionSetDryHeat, false);
    actCancelHeat = MakeAction("actCancelHeat", TextId::kActionCancelHeat, true);
    actCountHeat = MakeAction("actCountHeat", TextId::kActionCountHeat, true);
    // Has no text and stays hidden. The auto-start timer triggers it.
    actAutoStart = MakeAction("actAutoStart", 0, false);

    // Tool actions, with the transponder and frequency actions first, then the lap view, then the
    // correction.
    pmRaceTools = new QMenu(this);
    pmRaceTools->setObjectName(QStringLiteral("pmRaceTools"));
    pmRaceTools->addAction(actEditTransponder);
    pmRaceTools->addAction(actEditFrequency);
    pmRaceTools->addSeparator();
    pmRaceTools->addAction(actShowLaps);
    pmRaceTools->addSeparator();
    pmRaceTools->addAction(actResultCorrection);

    // Attached to no control: its actions are reached only through themselves.
    pmConfirmHeat = new QMenu(this);
    pmConfirmHeat->setObjectName(QStringLiteral("pmConfirmHeat"));
    pmConfirmHeat->addAction(actConfirmHeat);
    pmConfirmHeat->addAction(actRestoreHeat);
    pmConfirmHeat->addSeparator();
    pmConfirmHeat->addAction(actCancelHeat);
    pmConfirmHeat->addAction(actCountHeat);
    pmConfirmHeat->addSeparator();
    pmConfirmHeat->addAction(actSetDryHeat);
    pmConfirmHeat->addAction(actSetWetHeat);
    pmConfirmHeat->addSeparator();
    pmConfirmHeat->addAction(actSetStartedFlag);
}

void TGUI_RaceDlg::AssignTextIds() {
    TCore_FormSetup::SetTextId(pnlCurrentTimeText, TextId::kCurrentTime);
    TCore_FormSetup::SetTextId(btnStartRace, TextId::kButtonStartRace);
    TCore_FormSetup::SetTextId(btnRaceDone, TextId::kButtonRaceDone);
    TCore_FormSetup::SetTextId(pnlRaceHeader, TextId::kRaceHeader);
    // Without a form setup (tests), the texts come straight from the language.
    if (!TCore_FormSetup::Current()) {
        pnlCurrentTimeText->setText(LanguageText(TextId::kCurrentTime));
        btnStartRace->setText(LanguageText(TextId::kButtonStartRace));
        btnRaceDone->setText(LanguageText(TextId::kButtonRaceDone));
        pnlRaceHeader->setText(LanguageText(TextId::kRaceHeader));
        // Actions received their ids in MakeAction. Only those with an id get a text here, so
        // actAutoStart keeps none.
        for (QAction* action : findChildren<QAction*>())
            if (const int id = TCore_FormSetup::TextIdOf(action); id > 0)
                action->setText(LanguageText(id));
    }
}

const QPixmap& TGUI_RaceDlg::DigitPicture(int digit) {
    // Out-of-range digits are clamped: -1 shows 0 and 12 shows 9.
    return Pictures().Digits[size_t(std::clamp(digit, 0, 9))];
}

void TGUI_RaceDlg::ShowDigit(int image, int digit) {
    // Images outside 0–5 are ignored. FShownDigits holds each image's digit, so an unchanged digit
    // sets no pixmap.
    if (image < 0 || image >= 6 || FShownDigits[size_t(image)] == digit)
        return;
    FShownDigits[size_t(image)] = digit;
    cDigits[size_t(image)]->setPixmap(DigitPicture(digit));
}

// Half of the room left beside the clock, but never less than 1. A 400-pixel panel with a
// 250-pixel clock gives 75. A panel narrower than the clock gives 1.
int TGUI_RaceDlg::SpacerWidth(int panelWidth, int clockWidth) {
    return std::max(1, (panelWidth - clockWidth) / 2);
}

void TGUI_RaceDlg::TimeInfoResize() {
    // The spacer centres the clock but gives way when the panel narrows again: a wide window
    // made narrow (the participant list shown) never keeps the width it had.
    pnlSpacer->setMinimumWidth(0);
    pnlSpacer->setMaximumWidth(SpacerWidth(pnlTimeInfo2->width(), pnlDigitalClock2->width()));
}

bool TGUI_RaceDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlTimeInfo2 && event->type() == QEvent::Resize)
        TimeInfoResize();
    // The form setup gives the grid (and so its header) the grid font: the captions need room.
    if (watched == cxRaceTable->horizontalHeader() && event->type() == QEvent::FontChange)
        FitColumns(true);
    // A narrower or wider grid (the participant list shown or hidden, a resized window).
    if (watched == cxRaceTable->viewport() && event->type() == QEvent::Resize)
        KeepTimesInView();
    // No event is consumed here, so the base class and the watched objects still receive each one.
    return TGUI_BaseFormDlg::eventFilter(watched, event);
}

void TGUI_RaceDlg::AutoStartActionTimer() {
    actAutoStart->trigger();
    AutoStartTimer->Stop();
}

void TGUI_RaceDlg::closeEvent(QCloseEvent* event) {
    // A refused close also stops the MDI frame and the main window from closing.
    if (OnCloseQuery && !OnCloseQuery()) {
        event->ignore();
        return;
    }
    TGUI_BaseFormDlg::closeEvent(event);
}

// Hiding a column only hides it. Showing one widens it to its caption and, except for progress, to
// its values, but never narrows it. kIndex is never resized. In either case the driver column is
// rebalanced afterwards.
void TGUI_RaceDlg::SetColumnVisible(int column, bool visible) {
    cxRaceTable->setColumnHidden(column, !visible);
    // A hidden column's header is not measured; it is fitted when it shows.
    if (visible && column != TGUI_RaceGridModel::kIndex) {
        QHeaderView* columns = cxRaceTable->horizontalHeader();
        int width = std::max(columns->sectionSize(column), FitWidth(column));
        if (column != TGUI_RaceGridModel::kProgress)
            width = std::max(width, ValuesWidth(column, 0, Model->rowCount() - 1));
        columns->resizeSection(column, width);
    }
    KeepTimesInView();
}

bool TGUI_RaceDlg::ColumnVisible(int column) const {
    return !cxRaceTable->isColumnHidden(column);
}

// Each column's section, named by ColumnName, holds its visual index, width and visibility.
void TGUI_RaceDlg::StoreLayout() const {
    if (FLayoutFile.isEmpty())
        return;
    // The folder is created if needed. The old file is removed so that sections of columns the
    // model no longer has do not carry over.
    QDir().mkpath(QFileInfo(FLayoutFile).absolutePath());
    QFile::remove(FLayoutFile);
    TIniFile ini(FLayoutFile);
    const QHeaderView* columns = cxRaceTable->horizontalHeader();
    for (int c = 0; c < TGUI_RaceGridModel::kColumnCount; ++c) {
        const QString section = QString::fromLatin1(TGUI_RaceGridModel::ColumnName(c));
        ini.WriteInteger(section, QStringLiteral("Index"), columns->visualIndex(c));
        ini.WriteInteger(section, QStringLiteral("Width"), columns->sectionSize(c));
        ini.WriteBool(section, QStringLiteral("Visible"), !columns->isSectionHidden(c));
    }
    ini.UpdateFile();
}

void TGUI_RaceDlg::RestoreLayout() {
    if (FLayoutFile.isEmpty() || !QFileInfo::exists(FLayoutFile))
        return;
    TIniFile ini(FLayoutFile);
    QHeaderView* columns = cxRaceTable->horizontalHeader();
    // The stored visual order, applied from the leftmost position on; a mismatched file (a
    // missing column, an index out of range) leaves the form's layout.
    std::vector<std::pair<int, int>> order; // visual index, column
    for (int c = 0; c < TGUI_RaceGridModel::kColumnCount; ++c) {
        const QString section = QString::fromLatin1(TGUI_RaceGridModel::ColumnName(c));
        if (!ini.SectionExists(section))
            return;
        const int index = ini.ReadInteger(section, QStringLiteral("Index"), -1);
        if (index < 0 || index >= TGUI_RaceGridModel::kColumnCount)
            return;
        order.emplace_back(index, c);
    }
    // The sorted visual indices must be exactly 0 to kColumnCount − 1. If two columns both claim
    // index 3, there is a gap, and nothing is restored at all, widths included.
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i].first != int(i))
            return;
    // Moving columns in ascending visual order puts each one at its final place. Later moves only
    // shift sections to the right of it.
    for (const auto& [visual, column] : order)
        columns->moveSection(columns->visualIndex(column), visual);
    for (int c = 0; c < TGUI_RaceGridModel::kColumnCount; ++c) {
        const QString section = QString::fromLatin1(TGUI_RaceGridModel::ColumnName(c));
        // A stored width narrower than the grid font needs is taken as the needed width.
        const int width = ini.ReadInteger(section, QStringLiteral("Width"), columns->sectionSize(c));
        // A non-positive stored width is ignored, and the progress and index columns keep their
        // widths.
        if (width > 0 && c != TGUI_RaceGridModel::kProgress && c != TGUI_RaceGridModel::kIndex)
            columns->resizeSection(c, std::max(width, FitWidth(c)));
        // A missing Visible key keeps the column's current visibility.
        columns->setSectionHidden(c, !ini.ReadBool(section, QStringLiteral("Visible"), !columns->isSectionHidden(c)));
    }
    // The state column never shows.
    columns->setSectionHidden(TGUI_RaceGridModel::kIndex, true);
    // Cleared so the driver column first widens to its names. KeepTimesInView then narrows it if
    // the times need the room.
    FDriverNarrowed = false;
    WidenForValues(Model->index(0, 0), Model->index(Model->rowCount() - 1, TGUI_RaceGridModel::kColumnCount - 1));
    KeepTimesInView();
}
