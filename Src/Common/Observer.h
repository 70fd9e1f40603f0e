#pragma once
// A list of observers that an observable notifies in the order they were attached.
// The observable never owns its observers; their owners attach and detach them.
// Threads: one instance belongs to one thread.

#include <QList>
#include <functional>

class TObservable;

class TObserver {
public:
    TObserver() = default;
    virtual ~TObserver() = default;

    // Calls OnUpdate with the observable when it is set and the observer is enabled.
    void Update(TObservable* observable);

    std::function<void(TObservable*)> OnUpdate;
    bool Enabled = true;
};

class TObservable {
public:
    TObservable() = default;
    virtual ~TObservable();
    TObservable(const TObservable&) = delete;
    TObservable& operator=(const TObservable&) = delete;

    void Attach(TObserver* observer); // no test for duplicates
    void Detach(TObserver* observer); // the first occurrence, if any
    // Updates every observer attached when it starts, in attachment order, while notifying is on.
    void Notify();

    bool Notifying() const { return FNotifying; }
    void SetNotifying(bool on) { FNotifying = on; }
    int ObserverCount() const { return int(FObservers.size()); }

private:
    QList<TObserver*> FObservers; // not owned
    bool FNotifying = true;
};
