#include "Decoder_HandOver.h"

#include <QCoreApplication>
#include <QThread>

TDecoder_HandOver::TDecoder_HandOver() : FState(std::make_shared<TState>()) {}

void TDecoder_HandOver::Run(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    const bool windowThread = !app || QThread::currentThread() == app->thread();
    {
        std::lock_guard lock(FState->Lock);
        FState->Queue.push_back(std::move(work));
        if (!windowThread && !FState->Posted) {
            FState->Posted = true;
            std::shared_ptr<TState> state = FState;
            QMetaObject::invokeMethod(app, [state] { Drain(state); }, Qt::QueuedConnection);
        }
    }
    if (windowThread)
        Drain(FState);
}

void TDecoder_HandOver::Drain(const std::shared_ptr<TState>& state) {
    {
        std::lock_guard lock(state->Lock);
        state->Posted = false;
        // Work that lets events run (a message) must not let the next passing overtake it: the
        // run that is on its way goes on with the queue once it returns.
        if (state->Draining)
            return;
        state->Draining = true;
    }
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(state->Lock);
            if (state->Queue.empty()) {
                state->Draining = false;
                return;
            }
            work = std::move(state->Queue.front());
            state->Queue.pop_front();
        }
        try {
            work();
        } catch (...) {
            // A fault in one passing's work leaves the others to run.
        }
    }
}

int TDecoder_HandOver::Pending() const {
    std::lock_guard lock(FState->Lock);
    return int(FState->Queue.size());
}
