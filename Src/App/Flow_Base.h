#pragma once
// Base of the controllers that put texts of their own into their windows (list contents,
// status texts, formatted captions) and must re-read them when the language changes.
// A derived controller registers with the form setup in its constructor and unregisters in its
// destructor. Threads: window thread only.

#include <functional>

class TFlow_Base {
public:
    TFlow_Base() = default;
    virtual ~TFlow_Base() = default;
    TFlow_Base(const TFlow_Base&) = delete;
    TFlow_Base& operator=(const TFlow_Base&) = delete;

    virtual void UpdateTexts() = 0;

    // Runs a local event loop until done() holds: the way a controller waits for a dialog that
    // must be answered. Timers, window events and calls from other threads are served meanwhile.
    static void WaitFor(const std::function<bool()>& done);
};
