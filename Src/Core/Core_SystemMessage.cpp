/*
 * Keeps a queue of notifications that any thread may post to, and runs show-and-expire passes on
 * the thread this object lives in. After Start, a helper thread sleeps FPassIntervalMs, queues
 * RunPass onto that thread, then waits until RunPass sets FPassDone. Passes therefore never
 * overlap, and each interval counts from the end of the last pass. FQueueMutex guards FQueue;
 * FWaitMutex and FWait guard FTerminated and FPassDone.
 */
#include "Core_SystemMessage.h"

#include "Platform_Clock.h"

#include <QThread>
#include <chrono>

TCore_SystemMessage::TCore_SystemMessage(TSystemMessage::TPanelFactory panelFactory, TTextLookup textLookup)
    : FPanelFactory(std::move(panelFactory)), FTextLookup(std::move(textLookup)) {}

TCore_SystemMessage::~TCore_SystemMessage() {
    if (FThread) {
        {
            // Setting FTerminated under FWaitMutex before the notify means the loop cannot miss
            // the wake-up between its check and its wait.
            std::lock_guard lock(FWaitMutex);
            FTerminated = true;
        }
        FWait.notify_all();
        // The thread never waits on this thread without also waking on FTerminated.
        FThread->wait();
        delete FThread;
    }
    QMutexLocker lock(&FQueueMutex);
    FQueue.clear();
}

void TCore_SystemMessage::Start(int passIntervalMs) {
    if (FThread)
        return;
    FPassIntervalMs = passIntervalMs;
    FThread = QThread::create([this] { RunLoop(); });
    FThread->start(QThread::LowPriority);
}

void TCore_SystemMessage::RunLoop() {
    std::unique_lock lock(FWaitMutex);
    while (!FTerminated) {
        // Sleeps an interval after the last pass ended; a pass runs on the window thread.
        if (FWait.wait_for(lock, std::chrono::milliseconds(FPassIntervalMs), [this] { return FTerminated; }))
            break;
        // Cleared before the pass is queued, so the wait below cannot be satisfied by the previous
        // pass's flag.
        FPassDone = false;
        // With this object as context and a queued connection, the lambda runs in the event loop
        // of the thread the object lives in, not on the helper thread.
        QMetaObject::invokeMethod(
            this, [this] { RunPass(); }, Qt::QueuedConnection);
        FWait.wait(lock, [this] { return FPassDone || FTerminated; });
    }
}

void TCore_SystemMessage::RunPass() {
    // An exception from Process is swallowed so that FPassDone is still set; otherwise the helper
    // thread would wait for it forever.
    try {
        Process();
    } catch (...) {
        // The next pass tries again.
    }
    {
        std::lock_guard lock(FWaitMutex);
        FPassDone = true;
    }
    FWait.notify_all();
}

QString TCore_SystemMessage::LookUp(int textId) const {
    // Without a lookup the id is shown in hex, for example 255 as "0xff".
    return FTextLookup ? FTextLookup(textId) : QString("0x%1").arg(textId, 0, 16);
}

int TCore_SystemMessage::Append(std::unique_ptr<TSystemMessage> message) {
    QMutexLocker lock(&FQueueMutex);
    FQueue.push_back(std::move(message));
    // The position at append time; removals in Process shift the entries after it, so it is not a
    // lasting handle.
    return int(FQueue.size()) - 1;
}

int TCore_SystemMessage::Add(quint8 kind, const QString& title, const QString& text) {
    return Append(std::make_unique<TSystemMessage>(kind, title, text));
}

int TCore_SystemMessage::AddText(quint8 kind, const QString& title, int textId) {
    return Add(kind, title, LookUp(textId));
}

int TCore_SystemMessage::AddTimed(quint8 kind, const QString& title, const QString& text, qint64 durationMs) {
    return Append(std::make_unique<TSystemMessage>(kind, title, text, TClock::Current().SteadyMs(), durationMs));
}

int TCore_SystemMessage::AddTimedText(quint8 kind, const QString& title, int textId, qint64 durationMs) {
    return AddTimed(kind, title, LookUp(textId), durationMs);
}

int TCore_SystemMessage::Withdraw(const QString& title, const QString& text) {
    QMutexLocker lock(&FQueueMutex);
    int withdrawn = 0;
    // Matches exact title and text; ones already withdrawn are skipped, so the count covers only
    // newly withdrawn ones.
    for (const auto& m : FQueue)
        if (!m->IsWithdrawn() && m->Title() == title && m->Text() == text) {
            m->Withdraw();
            ++withdrawn;
        }
    return withdrawn;
}

void TCore_SystemMessage::Process() {
    // A call made while a pass runs, from code that the pass itself reaches, returns at once.
    if (FInProcess)
        return;
    FInProcess = true;
    // Clears FInProcess on every exit, including an exception from Show or Close.
    struct TGuard {
        bool& Flag;
        ~TGuard() { Flag = false; }
    } guard{FInProcess};
    // Only this thread removes notifications, so the pointers stay valid without the lock.
    std::vector<TSystemMessage*> items;
    {
        // Notifications posted after this copy wait for the next pass.
        QMutexLocker lock(&FQueueMutex);
        items.reserve(FQueue.size());
        for (const auto& m : FQueue)
            items.push_back(m.get());
    }
    for (TSystemMessage* m : items)
        if (!m->IsClosed() && !m->IsShown() && !m->IsWithdrawn())
            m->Show(FPanelFactory);
    const qint64 now = TClock::Current().SteadyMs();
    // Newest first; an Expiry of 0 never expires.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->IsWithdrawn() || ((*it)->Expiry() != 0 && (*it)->Expiry() < now))
            (*it)->Close();
    std::vector<std::unique_ptr<TSystemMessage>> closed;
    {
        QMutexLocker lock(&FQueueMutex);
        // Closed entries are moved out under the lock, so their destruction happens after it is
        // released.
        for (auto it = FQueue.begin(); it != FQueue.end();) {
            if ((*it)->IsClosed()) {
                closed.push_back(std::move(*it));
                it = FQueue.erase(it);
            } else {
                ++it;
            }
        }
    }
    closed.clear(); // panels are freed outside the lock
}

int TCore_SystemMessage::Count() const {
    QMutexLocker lock(&FQueueMutex);
    return int(FQueue.size());
}

std::vector<std::pair<QString, QString>> TCore_SystemMessage::Snapshot() const {
    QMutexLocker lock(&FQueueMutex);
    std::vector<std::pair<QString, QString>> out;
    for (const auto& m : FQueue)
        if (!m->IsWithdrawn())
            out.emplace_back(m->Title(), m->Text());
    return out;
}
