#pragma once
// The race window: the big heat clock, the start and finish buttons, the race grid with one row
// per participant of the running group, the hidden host of the lap-correction strip, and the
// race-window menus and actions. It draws only; its controller wires the events.
// The grid layout (column order, widths, visibility) lives in
// "Config/GridRegistration/MainRace.ini": restored at creation, written at destruction.
// Threads: window thread only.

#include "GUI_BaseForm.h"
#include "GUI_RaceGridDelegate.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class TGUI_RaceGridModel;
class TTimer;

class TGUI_RaceDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 3;
    static constexpr int kDigitWidth = 24;
    static constexpr int kDigitHeight = 37;
    static constexpr int kDelimiterWidth = 8;
    static constexpr int kButtonWidth = 190;
    static constexpr int kButtonHeight = 63;

    explicit TGUI_RaceDlg(QWidget* parent = nullptr);
    ~TGUI_RaceDlg() override;

    void AssignTextIds() override;

    // Shows a digit 0..9 in clock image 0..5 (hours, minutes, seconds, tens first).
    void ShowDigit(int image, int digit);
    // The digit a clock image shows, -1 before the first.
    int ShownDigit(int image) const { return FShownDigits[size_t(image)]; }
    // The clock's pictures, loaded from the program folder once per program run.
    static const QPixmap& DigitPicture(int digit);

    // Width of the spacer that centres the clock: half the free width, at least 1.
    static int SpacerWidth(int panelWidth, int clockWidth);

    // The width of a column of the form's layout for the grid font: at least the form's width,
    // and room for the widest value the column shows.
    static int DefaultWidth(int column, const QFont& font);
    // The width a column needs for its header and its widest value in the grid font.
    int FitWidth(int column) const;
    // Gives every column the width it needs; keepWider leaves wider columns as they are.
    void FitColumns(bool keepWider);
    // Takes the configured grid font and colours: the rows' height and the columns follow at once.
    void ApplyGridColors(const TGUI_RaceGridDelegate::TColors& colors);
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const;
    QString LayoutFile() const { return FLayoutFile; }
    void StoreLayout() const;
    void RestoreLayout();

    // The close query (the controller installs it): false keeps the window open.
    std::function<bool()> OnCloseQuery;

    QFrame* pnlTimeInfo2 = nullptr;
    QLabel* pnlCurrentTimeText = nullptr;
    QWidget* pnlSpacer = nullptr;
    QWidget* pnlDigitalClock2 = nullptr;
    std::array<QLabel*, 6> cDigits{};
    std::array<QLabel*, 2> cDelimiters{};
    QPushButton* btnStartRace = nullptr;
    QPushButton* btnRaceDone = nullptr;
    QLabel* pnlRaceHeader = nullptr;
    QPushButton* btnFieldSelection = nullptr;
    QTableView* cxRaceTable = nullptr;
    TGUI_RaceGridModel* Model = nullptr;
    TGUI_RaceGridDelegate* Delegate = nullptr;
    QFrame* pnlCorrenction = nullptr;
    QMenu* pmRaceTools = nullptr;
    QMenu* pmConfirmHeat = nullptr;
    QAction* actEditTransponder = nullptr;
    QAction* actEditFrequency = nullptr;
    QAction* actResultCorrection = nullptr;
    QAction* actShowLaps = nullptr;
    QAction* actConfirmHeat = nullptr;
    QAction* actRestoreHeat = nullptr;
    QAction* actSetStartedFlag = nullptr;
    QAction* actSetWetHeat = nullptr;
    QAction* actSetDryHeat = nullptr;
    QAction* actCancelHeat = nullptr;
    QAction* actCountHeat = nullptr;
    QAction* actAutoStart = nullptr;
    // Fires actAutoStart once, 1 s after the window was created.
    std::unique_ptr<TTimer> AutoStartTimer;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTop(QWidget* top);
    void BuildGrid(QWidget* middle);
    void BuildMenus();
    QAction* MakeAction(const char* name, int textId, bool visible);
    void AutoStartActionTimer();
    void TimeInfoResize();
    // The width the column needs for the texts of the rows firstRow to lastRow, margins included;
    // 0 when they are all empty.
    int ValuesWidth(int column, int firstRow, int lastRow);
    // Widens the columns of the changed cells whose text does not fit.
    void WidenForValues(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // Narrows or widens the name columns to the names the rows hold now (a heat with fewer
    // drivers, a new group).
    void FitNameColumns();
    // The width the driver names need: the column's caption and the longest name of the rows.
    int DriverNamesWidth();
    // In a grid too narrow for every column, the driver column gives up the width that keeps the
    // lap, total and best-lap times in view (the names show cut short), as long as that leaves it
    // a few characters; otherwise, and wherever there is room, it is as wide as its names.
    void KeepTimesInView();
    // The text's width in the grid font. Counts, names and marks come again and again: their
    // widths are kept.
    int GridTextWidth(const QString& text);
    // Widths measured in another font than the grid's are forgotten.
    void FollowGridFont();
    // The width of a cell's text, measured again only when the text changed.
    int CellTextWidth(int row, int column);
    static constexpr qsizetype kMaxKeptWidths = 4096;

    QString FLayoutFile;
    std::array<int, 6> FShownDigits{-1, -1, -1, -1, -1, -1};
    QFont FWidthsFont; // the font FWidths belong to
    QHash<QString, int> FWidths;
    struct TMeasured {
        QString Text;
        int Width = -1;
    };
    std::vector<TMeasured> FMeasured; // row * column count + column; measured in FWidthsFont
    bool FDriverNarrowed = false;     // the driver column gave width to the times
    quint64 FNamesMeasured = 0;       // counts driver cells measured anew
    bool FKeepingTimes = false;       // KeepTimesInView is at work
};
