#include "GUI_ScrollBody.h"

#include <QEvent>
#include <QScrollBar>

TGUI_ScrollBody::TGUI_ScrollBody(QWidget* parent, const char* name, QWidget* content) : QScrollArea(parent) {
    setObjectName(QString::fromLatin1(name));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    if (!content) {
        content = new QWidget(this);
        content->setObjectName(QStringLiteral("%1Content").arg(QString::fromLatin1(name)));
    }
    // The window's background, not the scroll area's.
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content); // watches the contents: eventFilter
}

bool TGUI_ScrollBody::eventFilter(QObject* watched, QEvent* event) {
    // The contents' needs changed (a font, a text, a list filled): the form's layout hears of the
    // new hint (and the window grows with it where it can, see TGUI_ChildWindow).
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

QSize TGUI_ScrollBody::sizeHint() const {
    // QScrollArea caps its hint at a few dozen lines of text; the whole contents are wanted here.
    const QWidget* content = widget();
    const int frame = 2 * frameWidth();
    QSize size = content ? content->sizeHint().expandedTo(content->minimumSizeHint()) : QSize();
    size += QSize(frame, frame);
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        size.rwidth() += verticalScrollBar()->sizeHint().width();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        size.rheight() += horizontalScrollBar()->sizeHint().height();
    return size;
}
