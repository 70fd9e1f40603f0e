#pragma once
// The program's own messages to the main window, posted as events: the window id (or other
// parameter) travels in WParam. Threads: posted from the window thread.

#include <QCoreApplication>
#include <QEvent>

inline constexpr QEvent::Type WM_FLOW_CLOSED = QEvent::Type(QEvent::User + 2);
inline constexpr QEvent::Type WM_CLOSE_APPLICATION = QEvent::Type(QEvent::User + 3);
inline constexpr QEvent::Type WM_DECODERS_RESTART = QEvent::Type(QEvent::User + 4);

class TApp_WindowMessage : public QEvent {
public:
    TApp_WindowMessage(QEvent::Type type, int wParam = 0) : QEvent(type), WParam(wParam) {}
    const int WParam;

    // Posts to the receiver (the main window); does nothing without one.
    static void Post(QObject* receiver, QEvent::Type type, int wParam = 0) {
        if (receiver)
            QCoreApplication::postEvent(receiver, new TApp_WindowMessage(type, wParam));
    }
};
