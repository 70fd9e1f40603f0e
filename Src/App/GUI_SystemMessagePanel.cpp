/*
 * Builds, sizes and moves one notification panel. The constructor colours the panel by message
 * kind and stacks a title bar (icon, bold title, close button) above a read-only text box. It then
 * sizes the panel to its text within the host and parks it with its top at the host's bottom edge.
 * SlideIn and SlideOut both go through MoveTo, which restarts one shared position animation at a
 * fixed speed, so a slide that interrupts another starts from wherever the panel is. The close
 * button only calls OnCloseClicked; the panel does not slide out by itself.
 */
#include "GUI_SystemMessagePanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr int kMsPerPixelStep = 15; // 10 pixels per tick

QIcon KindIcon(quint8 kind) {
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                              QStyle::SP_MessageBoxInformation};
    // Kinds 0, 1 and 2 pick the critical, warning and information icons; any higher kind falls
    // back to the information icon.
    return QApplication::style()->standardIcon(pixmaps[kind <= 2 ? kind : 2]);
}
} // namespace

QColor TGUI_SystemMessagePanel::KindColor(quint8 kind) {
    switch (kind) {
    case TSystemMessage::kError:
        return QColor(255, 89, 89);
    case TSystemMessage::kWarning:
        return QColor(255, 255, 196);
    default:
        return QColor(255, 255, 255);
    }
}

TGUI_SystemMessagePanel::TGUI_SystemMessagePanel(const TSystemMessage& message, QWidget* host, QWidget* statusBar)
    : QFrame(host), FStatusBar(statusBar) {
    setObjectName("SystemMessagePanel");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Window and Base get the same colour, so the frame and the text box, which is given this
    // palette below, share one background.
    pal.setColor(QPalette::Window, KindColor(message.Kind()));
    pal.setColor(QPalette::Base, KindColor(message.Kind()));
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    auto* titleBar = new QWidget(this);
    QFont bold = font();
    bold.setBold(true);
    // As high as the title in the program font needs.
    const int titleHeight = std::max(24, QFontMetrics(bold).height() + 4);
    titleBar->setFixedHeight(titleHeight);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    auto* icon = new QLabel(titleBar);
    icon->setFixedSize(24, 24);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(KindIcon(message.Kind()).pixmap(16, 16));
    titleLayout->addWidget(icon);
    auto* title = new QLabel("  " + message.Title(), titleBar);
    title->setObjectName("Title");
    title->setFont(bold);
    titleLayout->addWidget(title, 1);
    auto* closeArea = new QWidget(titleBar);
    closeArea->setFixedSize(24, 24);
    auto* closeButton = new QToolButton(closeArea);
    closeButton->setObjectName("CloseButton");
    // A 16-pixel button with 4 pixels on each side fills the 24 x 24 close area.
    closeButton->setGeometry(4, 4, 16, 16);
    closeButton->setAutoRaise(true);
    closeButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setIconSize(QSize(12, 12));
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (OnCloseClicked)
            OnCloseClicked();
    });
    titleLayout->addWidget(closeArea);
    outer->addWidget(titleBar);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(3, 3, 3, 3);
    auto* text = new QTextEdit(body);
    text->setObjectName("Text");
    text->setPlainText(message.Text());
    text->setReadOnly(true);
    text->setFrameStyle(QFrame::NoFrame);
    text->setPalette(pal);
    bodyLayout->addWidget(text);
    outer->addWidget(body, 1);

    // The designed size suits a short text in a small font; a larger font widens the panel and a
    // longer text makes it higher, so the text shows whole without scrolling while the main
    // window has room for it.
    const QFontMetrics metrics(text->font());
    const int hostWidth = host ? host->width() : 0;
    const int hostHeight = host ? host->height() : 0;
    // With an average character width of 10 the panel wants 360: a host 1000 wide keeps 360, while
    // a host 300 wide caps it at 264 (18 pixels free on each side), but the second bound raises it
    // back to 300.
    int width = std::max(kWidth, kCharsPerLine * metrics.averageCharWidth());
    if (hostWidth > 0)
        width = std::max(std::min(width, hostWidth - 2 * 18), std::min(kWidth, hostWidth));
    // The text laid out at the width it gets, inside the panel's frame and margins and the body's
    // margins (on a copy: the text box lays its own document out at its present width).
    const int around = 2 * (lineWidth() + 1) + 2 * 3;
    const std::unique_ptr<QTextDocument> probe(text->document()->clone());
    probe->setTextWidth(width - around);
    const int textHeight = int(std::ceil(probe->size().height()));
    int height = std::max(kHeight, around + titleHeight + textHeight + 2);
    if (hostHeight > 0)
        height = std::max(std::min(height, hostHeight - kSlideRoom - 2 * metrics.lineSpacing()),
                          std::min(kHeight, hostHeight));
    resize(width, height);
    // The top ends kSlideRoom pixels above the host's bottom edge once the panel has slid in.
    FSlideLength = height + kSlideRoom;

    FAnimation = new QPropertyAnimation(this, "pos", this);
    FAnimation->setEasingCurve(QEasingCurve::Linear);
    // Parked just below the host's visible area, 18 pixels in from its right edge.
    FStartTop = hostHeight;
    move(host ? hostWidth - width - 18 : 0, FStartTop);
}

TGUI_SystemMessagePanel::~TGUI_SystemMessagePanel() {
    FAnimation->stop();
}

void TGUI_SystemMessagePanel::MoveTo(int top, std::function<void()> finished) {
    FAnimation->stop();
    // The previous slide's finished callback is dropped, so an interrupted slide never reports
    // that it finished.
    disconnect(FAnimation, &QPropertyAnimation::finished, nullptr, nullptr);
    const QPoint target(x(), top);
    FAnimation->setStartValue(pos());
    FAnimation->setEndValue(target);
    // A travel of 188 pixels gives 18 whole tens x 15 = 270 ms; under 10 pixels gives 0, which is
    // raised to 1 ms.
    FAnimation->setDuration(std::max(1, std::abs(top - y()) / 10 * kMsPerPixelStep));
    if (finished)
        connect(FAnimation, &QPropertyAnimation::finished, this, [finished] { finished(); });
    FAnimation->start();
}

void TGUI_SystemMessagePanel::SlideIn() {
    show();
    raise();
    // The status bar is raised after the panel, so the panel appears to come out from behind it.
    if (FStatusBar)
        FStatusBar->raise();
    MoveTo(FStartTop - FSlideLength, {});
}

void TGUI_SystemMessagePanel::SlideOut(std::function<void()> finished) {
    MoveTo(FStartTop, std::move(finished));
}

bool TGUI_SystemMessagePanel::IsMoving() const {
    // A slide that has stopped or finished counts as not moving.
    return FAnimation->state() == QAbstractAnimation::Running;
}
