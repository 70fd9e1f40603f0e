#pragma once
// The sliding panel of one notification: slides up from behind the main window's status bar at
// its bottom right corner, and back down when closed. It is 300 x 130 pixels for a short text in
// a small font, wider in a larger font and higher for a longer text, so that the text shows whole
// while the main window has room. Threads: window thread.

#include "SystemMessage.h"

#include <QFrame>

class QPropertyAnimation;

class TGUI_SystemMessagePanel : public QFrame, public TSystemMessage::TPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 130;
    // The panel slides up by its height and this much more.
    static constexpr int kSlideRoom = 58;
    // The panel is at least this many average characters of its font wide.
    static constexpr int kCharsPerLine = 36;

    // host: the main window (the panel is its child); statusBar is raised above the panel.
    TGUI_SystemMessagePanel(const TSystemMessage& message, QWidget* host, QWidget* statusBar);
    ~TGUI_SystemMessagePanel() override;

    void SlideIn() override;
    void SlideOut(std::function<void()> finished) override;
    bool IsMoving() const override;

    static QColor KindColor(quint8 kind);

private:
    void MoveTo(int top, std::function<void()> finished);

    QWidget* FStatusBar = nullptr;
    QPropertyAnimation* FAnimation = nullptr;
    int FStartTop = 0;
    int FSlideLength = kHeight + kSlideRoom;
};
