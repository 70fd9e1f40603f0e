#pragma once
// Keeps a list or a tree as wide as its widest shown item needs in the view's own font, so no
// entry is cut short: measured again when the items, their texts or the font change, and when a
// branch opens. An item wider than a number of average characters is the exception that is cut
// rather than widening the window without end. A view in a splitter asks for that width but gives
// way down to a few characters (its items elided): the splitter lays out the working parts beside
// it at their minimum first, so a long name never pushes them out of a small window.
// Threads: window thread only.

#include <QObject>

class QAbstractItemView;
class QWidget;

class TGUI_ItemWidth : public QObject {
    Q_OBJECT
public:
    static constexpr int kMostChars = 48;
    // What a view in a splitter keeps of its items when the parts beside it need the room.
    static constexpr int kLeastChars = 8;
    // At least as wide as the items (the layout may give more), or exactly that wide.
    enum TMode { kAtLeast, kExactly };

    // Fits the view now and keeps it fitted, never below the designed width given; the view owns
    // the keeper. A view in a splitter gives way only where the splitter's stretch factors say so:
    // the view's 0, the working part's above 0.
    static void Keep(QAbstractItemView* view, TMode mode = kAtLeast, int designed = 0);
    // Measures at once every view under the form whose items changed since its last measure (a
    // window about to be sized for showing).
    static void FitPending(QWidget* form);
    // The width the view needs for its widest shown item, frame and vertical scroll bar included,
    // at most kMostChars average characters of its font.
    static int Needed(QAbstractItemView* view);
    // The width a view in a splitter keeps at least: kLeastChars average characters, frame and
    // vertical scroll bar included, or less where its items need less.
    static int Least(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGUI_ItemWidth(QAbstractItemView* view, TMode mode, int designed);
    void Fit();
    void FitInSplitter(int needed);
    void Watch();

    QAbstractItemView* FView;
    TMode FMode;
    int FDesigned;
    bool FPending = false;
    int FAsked = -1;           // the width last asked of the splitter
    bool FMovedByUser = false; // a dragged splitter handle keeps the width the user chose
};
