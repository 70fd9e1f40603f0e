#include "Decoder_HandOver.h"

#include <QCoreApplication>
#include <QThread>

TDecoder_HandOver::TDecoder_HandOver() : FState(std::make_shared<TState>()) {}

TDecoder_HandOver::~TDecoder_HandOver() {
    Cancel();
}

bool TDecoder_HandOver::Run(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    struct TCall {
        std::function<void()> Work;
        bool Done = false;
    };
    auto call = std::make_shared<TCall>();
    call->Work = std::move(work);
    std::shared_ptr<TState> state = FState;
    QMetaObject::invokeMethod(
        app,
        [call, state] {
            call->Work();
            std::lock_guard lock(state->Lock);
            call->Done = true;
            state->Done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->Lock);
    state->Done.wait(lock, [&] { return call->Done || state->Cancelled; });
    return call->Done;
}

void TDecoder_HandOver::Cancel() {
    std::lock_guard lock(FState->Lock);
    FState->Cancelled = true;
    FState->Done.notify_all();
}

void TDecoder_HandOver::Resume() {
    std::lock_guard lock(FState->Lock);
    FState->Cancelled = false;
}

bool TDecoder_HandOver::Cancelled() const {
    std::lock_guard lock(FState->Lock);
    return FState->Cancelled;
}
