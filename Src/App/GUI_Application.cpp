/*
 * Delivers every event through Guarded, which catches an exception of any type, logs it with the
 * receiver, and returns false as if the event had not been handled.
 */
#include "GUI_Application.h"

#include "App.h"

#include <exception>

bool TGUI_Application::notify(QObject* receiver, QEvent* event) {
    return Guarded(receiver, [&] { return QApplication::notify(receiver, event); });
}

bool TGUI_Application::Guarded(const QObject* receiver, const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        LogUncaughtException(receiver, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LogUncaughtException(receiver, QStringLiteral("unknown exception"));
    }
    return false;
}
