#pragma once
// Hands work to the window thread (the application's thread) the way a decoder hands each passing
// to the race logic: queued, never waited for, run in the order it was handed over. A thread that
// reads a device thus never waits for the window thread. Work once queued always runs, even after
// the hand-over is gone: no passing is lost. Work handed over on the window thread runs there at
// once, after what was queued before it.
// Threads: Run from any thread; the work runs on the window thread.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class TDecoder_HandOver {
public:
    TDecoder_HandOver();
    TDecoder_HandOver(const TDecoder_HandOver&) = delete;
    TDecoder_HandOver& operator=(const TDecoder_HandOver&) = delete;

    void Run(std::function<void()> work);
    // Work queued and not yet run.
    int Pending() const;

private:
    struct TState {
        mutable std::mutex Lock;
        std::deque<std::function<void()>> Queue;
        bool Posted = false;   // a run of the queue is posted to the window thread
        bool Draining = false; // the window thread runs the queue (a nested loop waits for it)
    };
    static void Drain(const std::shared_ptr<TState>& state);
    std::shared_ptr<TState> FState;
};
