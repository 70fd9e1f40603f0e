#pragma once
// Paints the race grid's cells: the background by the row's result state (finished, overdue,
// passing before the start, otherwise alternating lines), the info cell of a running or blocked
// driver, the progress bar without text, and the grid font of the user configuration.
// Threads: window thread only.

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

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

    void SetColors(const TColors& colors) { FColors = colors; }
    const TColors& Colors() const { return FColors; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TColors FColors;
};
