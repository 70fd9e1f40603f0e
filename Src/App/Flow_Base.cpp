#include "Flow_Base.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void TFlow_Base::WaitFor(const std::function<bool()>& done) {
    // Sleeps until events arrive and handles them; the heartbeat wakes the loop now and then
    // so that a flag set without an event (from another thread) is seen as well.
    QTimer heartbeat;
    heartbeat.start(20);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
