#pragma once
// The body of a form that scrolls where the window is smaller than its controls need (a small
// screen, a large program font), while the form's buttons stay outside it, always in view. It
// asks for the whole size of its contents, so a window with room opens large enough to show
// everything without scrolling; below that it shrinks to its scroll bars.
// Threads: window thread only.

#include <QScrollArea>

class TGUI_ScrollBody : public QScrollArea {
    Q_OBJECT
public:
    // A frameless scroll area holding the content widget given, or a new empty one to lay the
    // controls out on (Content()).
    explicit TGUI_ScrollBody(QWidget* parent, const char* name = "sbBody", QWidget* content = nullptr);
    QWidget* Content() const { return widget(); }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
