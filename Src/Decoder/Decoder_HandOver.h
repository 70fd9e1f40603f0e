#pragma once
// Runs work on the thread that created the hand-over (the window thread) and waits until it ran,
// the way a decoder hands each passing to the race logic. Cancel() releases every caller that
// waits and lets later calls post without waiting, so a thread that stops its decoder never
// deadlocks with a passing that waits for it; work already posted still runs.
// Threads: Run from any thread; Cancel, Resume and destruction on the creating thread.

#include <QObject>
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
    struct TCall;
    QObject FContext;
    mutable std::mutex FLock;
    std::condition_variable FDone;
    bool FCancelled = false;
};
