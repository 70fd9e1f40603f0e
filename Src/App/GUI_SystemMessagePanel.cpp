#include "GUI_SystemMessagePanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kMsPerPixelStep = 15; // 10 pixels per tick

QIcon KindIcon(quint8 kind) {
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                              QStyle::SP_MessageBoxInformation};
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
    pal.setColor(QPalette::Window, KindColor(message.Kind()));
    pal.setColor(QPalette::Base, KindColor(message.Kind()));
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    resize(kWidth, kHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    auto* titleBar = new QWidget(this);
    titleBar->setFixedHeight(24);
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
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleLayout->addWidget(title, 1);
    auto* closeArea = new QWidget(titleBar);
    closeArea->setFixedSize(24, 24);
    auto* closeButton = new QToolButton(closeArea);
    closeButton->setObjectName("CloseButton");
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
    auto* text = new QPlainTextEdit(message.Text(), body);
    text->setObjectName("Text");
    text->setReadOnly(true);
    text->setFrameStyle(QFrame::NoFrame);
    text->setPalette(pal);
    bodyLayout->addWidget(text);
    outer->addWidget(body, 1);

    FAnimation = new QPropertyAnimation(this, "pos", this);
    FAnimation->setEasingCurve(QEasingCurve::Linear);
    FStartTop = host ? host->height() : 0;
    move(host ? host->width() - kWidth - 18 : 0, FStartTop);
}

TGUI_SystemMessagePanel::~TGUI_SystemMessagePanel() {
    FAnimation->stop();
}

void TGUI_SystemMessagePanel::MoveTo(int top, std::function<void()> finished) {
    FAnimation->stop();
    disconnect(FAnimation, &QPropertyAnimation::finished, nullptr, nullptr);
    const QPoint target(x(), top);
    FAnimation->setStartValue(pos());
    FAnimation->setEndValue(target);
    FAnimation->setDuration(std::max(1, std::abs(top - y()) / 10 * kMsPerPixelStep));
    if (finished)
        connect(FAnimation, &QPropertyAnimation::finished, this, [finished] { finished(); });
    FAnimation->start();
}

void TGUI_SystemMessagePanel::SlideIn() {
    show();
    raise();
    if (FStatusBar)
        FStatusBar->raise();
    MoveTo(FStartTop - kSlideLength, {});
}

void TGUI_SystemMessagePanel::SlideOut(std::function<void()> finished) {
    MoveTo(FStartTop, std::move(finished));
}

bool TGUI_SystemMessagePanel::IsMoving() const {
    return FAnimation->state() == QAbstractAnimation::Running;
}
