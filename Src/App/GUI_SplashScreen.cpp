/*
 * Shows a frameless, always-on-top start window with a painted picture, a progress bar of twenty
 * steps and a line naming the current action. Start resets the bar and shows the window.
 * SetActionText and Step call repaint, which paints at once without waiting for the event loop.
 * Only Finish lets closeEvent accept, so earlier close requests are ignored. A pause of zero turns
 * off the sleeps in Step and Pause.
 */
#include "GUI_SplashScreen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace {
// The picture is painted, not loaded: a vertical gradient, a line at two thirds of the height, the
// title above it and a subtitle below.
QPixmap SplashPicture(const QSize& size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0x1F, 0x3A, 0x68));
    gradient.setColorAt(1, QColor(0x0B, 0x16, 0x2A));
    p.fillRect(pixmap.rect(), gradient);
    p.setPen(QPen(QColor(0xF2, 0xB1, 0x34), 6));
    // Example: a height of 281 puts the line at y 187.
    const int y = size.height() * 2 / 3;
    p.drawLine(24, y, size.width() - 24, y); // the timing loop
    p.setPen(Qt::white);
    QFont title("Sans Serif", 34, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(0, 0, size.width(), y - 8), Qt::AlignCenter, "Quendra");
    QFont sub("Sans Serif", 11);
    p.setFont(sub);
    p.drawText(QRect(0, y + 8, size.width(), size.height() - y - 8), Qt::AlignHCenter | Qt::AlignTop, "RC race timing");
    return pixmap;
}
} // namespace

TGUI_SplashScreenDlg::TGUI_SplashScreenDlg(QWidget* owner, int pauseMs)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FPauseMs(pauseMs) {
    setObjectName("TGUI_SplashScreenDlg");
    setWindowTitle("Quendra start");
    setFixedSize(476, 313);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    FPicture = new QLabel(this);
    // The picture is the window's 313 pixels less 32, leaving room for the 8-pixel bar and the
    // action line.
    FPicture->setPixmap(SplashPicture(QSize(476, 313 - 8 - 24)));
    layout->addWidget(FPicture, 1);
    pbStartup = new QProgressBar(this);
    pbStartup->setObjectName("pbStartup");
    pbStartup->setFixedHeight(8);
    pbStartup->setTextVisible(false);
    layout->addWidget(pbStartup);
    lActionText = new QLabel(this);
    lActionText->setObjectName("lActionText");
    lActionText->setAlignment(Qt::AlignCenter);
    layout->addWidget(lActionText);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TGUI_SplashScreenDlg::Start() {
    FMayClose = false;
    // Twenty Step calls fill the bar. Further calls stay at the maximum because of the clamp in
    // Step.
    pbStartup->setRange(0, 20);
    pbStartup->setValue(0);
    show();
    repaint();
}

void TGUI_SplashScreenDlg::SetActionText(const QString& text) {
    lActionText->setText("... " + text + " ...");
    if (isVisible())
        repaint();
}

void TGUI_SplashScreenDlg::Step() {
    pbStartup->setValue(std::min(pbStartup->value() + 1, pbStartup->maximum()));
    if (isVisible())
        repaint();
    // The thread sleeps after each repaint, so each step stays visible. A pause of zero or less
    // skips the sleep.
    if (FPauseMs > 0)
        QThread::msleep(FPauseMs); // the window thread holds on purpose: no events in between
}

void TGUI_SplashScreenDlg::Pause(int ms) {
    // The given ms is used only when the splash was built with a positive pause.
    if (FPauseMs > 0 && ms > 0)
        QThread::msleep(ms);
}

void TGUI_SplashScreenDlg::Finish() {
    // The flag is set before close() so closeEvent accepts the close.
    FMayClose = true;
    close();
}

int TGUI_SplashScreenDlg::Position() const {
    return pbStartup->value();
}
int TGUI_SplashScreenDlg::Maximum() const {
    return pbStartup->maximum();
}
QString TGUI_SplashScreenDlg::ActionText() const {
    return lActionText->text();
}

void TGUI_SplashScreenDlg::closeEvent(QCloseEvent* event) {
    if (FMayClose)
        event->accept();
    else
        event->ignore();
}
