#include "Observer.h"

#include <QDebug>

void TObserver::Update(TObservable* observable) {
    if (OnUpdate && Enabled)
        OnUpdate(observable);
}

TObservable::~TObservable() {
    if (!FObservers.isEmpty())
        qWarning() << "Not all observers deregistered:" << FObservers.size() << "still attached";
}

void TObservable::Attach(TObserver* observer) {
    FObservers.append(observer);
}

void TObservable::Detach(TObserver* observer) {
    FObservers.removeOne(observer);
}

void TObservable::Notify() {
    if (!FNotifying)
        return;
    // The count is taken once; an observer detached during the loop shortens the list, so stop at its end.
    const qsizetype count = FObservers.size();
    for (qsizetype i = 0; i < count && i < FObservers.size(); ++i)
        FObservers.at(i)->Update(this);
}
