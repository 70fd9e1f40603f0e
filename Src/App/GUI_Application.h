#pragma once
// The program's application object on the window system. Every event is delivered under a
// guard: an exception that no handler caught is logged (LogUncaughtException), whatever its
// type and whether or not the application object exists, and the program goes on.
// Threads: window thread.

#include <QApplication>
#include <functional>

class TGUI_Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;

    // Runs deliver; an exception that escapes it is logged with the receiver's class and gives false.
    static bool Guarded(const QObject* receiver, const std::function<bool()>& deliver);
};
