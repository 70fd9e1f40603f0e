#pragma once
// What the start-up stages report to: the splash window shows the stage text and advances its bar.
// Threads: window thread.

#include <QString>

class TCore_StartupProgress {
public:
    virtual ~TCore_StartupProgress() = default;
    virtual void SetActionText(const QString& text) = 0;
    virtual void Step() = 0;
    // Holds the start for ms so a step text can be read; a window that pauses no step (tests)
    // does not pause here either.
    virtual void Pause(int ms) {}
};
