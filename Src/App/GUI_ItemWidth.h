#pragma once
// Keeps a list or a tree as wide as its widest shown item needs in the view's own font, so no
// entry is cut short: measured again when the items, their texts or the font change, and when a
// branch opens. An item wider than a number of average characters is the exception that is cut
// rather than widening the window without end.
// Threads: window thread only.

#include <QObject>

class QAbstractItemView;
class QWidget;

class TGUI_ItemWidth : public QObject {
    Q_OBJECT
public:
    static constexpr int kMostChars = 48;
    // At least as wide as the items (the layout may give more), or exactly that wide.
    enum TMode { kAtLeast, kExactly };

    // Fits the view now and keeps it fitted, never below the designed width given; the view owns
    // the keeper.
    static void Keep(QAbstractItemView* view, TMode mode = kAtLeast, int designed = 0);
    // Measures at once every view under the form whose items changed since its last measure (a
    // window about to be sized for showing).
    static void FitPending(QWidget* form);
    // The width the view needs for its widest shown item, frame and vertical scroll bar included,
    // at most kMostChars average characters of its font.
    static int Needed(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGUI_ItemWidth(QAbstractItemView* view, TMode mode, int designed);
    void Fit();
    void Watch();

    QAbstractItemView* FView;
    TMode FMode;
    int FDesigned;
    bool FPending = false;
};
