#include "Decoder_HandOver.h"

#include <QThread>

struct TDecoder_HandOver::TCall {
    std::function<void()> Work;
    bool Done = false;
};

TDecoder_HandOver::TDecoder_HandOver() = default;

TDecoder_HandOver::~TDecoder_HandOver() { Cancel(); }

bool TDecoder_HandOver::Run(std::function<void()> work) {
    if (QThread::currentThread() == FContext.thread()) {
        work();
        return true;
    }
    auto call = std::make_shared<TCall>();
    call->Work = std::move(work);
    {
        std::lock_guard lock(FLock);
        if (FCancelled) {
            // Nobody may wait now; the work still runs when the window thread gets to it.
            QMetaObject::invokeMethod(&FContext, [call] { call->Work(); }, Qt::QueuedConnection);
            return false;
        }
    }
    QMetaObject::invokeMethod(
        &FContext,
        [this, call] {
            call->Work();
            std::lock_guard lock(FLock);
            call->Done = true;
            FDone.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(FLock);
    FDone.wait(lock, [&] { return call->Done || FCancelled; });
    return call->Done;
}

void TDecoder_HandOver::Cancel() {
    std::lock_guard lock(FLock);
    FCancelled = true;
    FDone.notify_all();
}

void TDecoder_HandOver::Resume() {
    std::lock_guard lock(FLock);
    FCancelled = false;
}

bool TDecoder_HandOver::Cancelled() const {
    std::lock_guard lock(FLock);
    return FCancelled;
}
