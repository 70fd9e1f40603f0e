#pragma once
// Runs work on the window thread (the application's thread) and waits until it ran, the way a
// decoder hands each passing to the race logic. Cancel() releases every caller that waits and
// lets later calls post without waiting, so a thread that stops its decoder never deadlocks with
// a passing that waits for it. Work once posted always runs, even after the hand-over is gone:
// no passing is lost.
// Threads: Run from any thread; Cancel and Resume on the window thread.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TDecoder_HandOver {
public:
    TDecoder_HandOver();
    ~TDecoder_HandOver();
    TDecoder_HandOver(const TDecoder_HandOver&) = delete;
    TDecoder_HandOver& operator=(const TDecoder_HandOver&) = delete;

    // True when the work ran before the call returned.
    bool Run(std::function<void()> work);
    void Cancel();
    void Resume();
    bool Cancelled() const;

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Done;
        bool Cancelled = false;
    };
    std::shared_ptr<TState> FState;
};
