#pragma once
// Paints the race grid's cells: the background by the row's result state (finished, overdue,
// passing before the start, otherwise alternating lines), the info cell of a running or blocked
// driver, the progress bar without text, and the grid font of the user configuration.
// A cell's text is laid out once per value and width and kept (a refresh repaints many cells
// whose text stayed); backgrounds and bars are plain fills. A text wider than its cell is cut
// with an ellipsis, and the cell is remembered as cut until it is painted whole.
// Threads: window thread only.

#include <QColor>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <vector>

class TApp_Config;

class TGUI_RaceGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct TColors {
        QColor Line1{0xFF, 0xFF, 0xFF};
        QColor Line2{0xD9, 0xE9, 0xFF};
        QColor RaceTimeOver{0x7D, 0xFF, 0xFF};
        QColor MediumTime{0xDE, 0xDE, 0xDE};
        QColor LoopPassed{0xFF, 0x00, 0x00};
        QColor LockTime{0xFF, 0xFF, 0x99};
        QColor Text{0, 0, 0};
        QFont Font;
        // The colours and the grid font of the configuration; the defaults without one.
        static TColors FromConfig(const TApp_Config* config);
    };

    explicit TGUI_RaceGridDelegate(QObject* parent = nullptr);

    // The background of a cell; invalid where the selection highlight shows.
    static QColor CellColor(quint8 state, int row, int column, bool selected, const TColors& colors);

    // Space kept free left and right of a cell's text.
    static constexpr int kTextMargin = 3;

    void SetColors(const TColors& colors);
    const TColors& Colors() const { return FColors; }

    // Whether the text of the cell was cut short when it was last painted.
    bool CellCut(int row, int column) const;
    // Cells of the rows below rowCount whose text was cut short when last painted.
    int CutCellCount(int rowCount) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct TShownText {
        QString Text;
        int Width = -1; // room the text was laid out for
        QStaticText Shown;
        int ShownWidth = 0;
        bool Cut = false;
    };
    const TShownText& ShownText(int row, int column, const QString& text, int width) const;
    void DrawBar(QPainter* painter, const QRect& cell, int progress) const;

    TColors FColors;
    QFontMetrics FMetrics;
    mutable std::vector<TShownText> FShown; // row * column count + column
};
