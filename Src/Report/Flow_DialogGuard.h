#pragma once
// Counts the dialogs that a controller has open (colour dialogs, lists that wait for an answer,
// message boxes). The application frees a closed controller only while none is open; otherwise
// it leaves OnIdle, which runs once when the last dialog has returned. Threads: window thread.

#include <functional>
#include <utility>

class TFlow_DialogGuard {
public:
    bool Busy() const { return FOpen > 0; }
    void Enter() { ++FOpen; }
    void Leave() {
        if (--FOpen > 0 || !OnIdle)
            return;
        const std::function<void()> idle = std::move(OnIdle);
        OnIdle = nullptr;
        idle();
    }

    std::function<void()> OnIdle;

private:
    int FOpen = 0;
};
