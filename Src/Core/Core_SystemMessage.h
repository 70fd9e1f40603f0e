#pragma once
// The notification queue: any thread posts a notification; once a second a pass on the window
// thread shows the new ones and closes and frees the expired and closed ones.
// Threads: the Add operations from any thread; Process and destruction on the window thread
// (the thread that created the object); the object's own thread only triggers the passes.
//
// The queue is locked only to append, to take a snapshot and to remove closed notifications;
// never while a panel slides, so a poster never waits for a pass.

#include "SystemMessage.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

class TCore_SystemMessage : public QObject {
    Q_OBJECT
public:
    using TTextLookup = std::function<QString(int textId)>;

    explicit TCore_SystemMessage(TSystemMessage::TPanelFactory panelFactory = {}, TTextLookup textLookup = {});
    ~TCore_SystemMessage() override;

    // Starts the thread that runs a pass every passIntervalMs on the window thread.
    void Start(int passIntervalMs = 1000);

    int Add(quint8 kind, const QString& title, const QString& text);
    // The text of the id in the language current at posting time.
    int AddText(quint8 kind, const QString& title, int textId);
    int AddTimed(quint8 kind, const QString& title, const QString& text, qint64 durationMs);
    int AddTimedText(quint8 kind, const QString& title, int textId, qint64 durationMs);
    // Withdraws the notifications of this title and text that are not closed yet: the next pass
    // closes those shown and drops those not shown yet. The number withdrawn.
    int Withdraw(const QString& title, const QString& text);

    // One show-and-expire pass (window thread).
    void Process();

    int Count() const;
    // Titles and texts in queue order, for a look at what is queued; withdrawn ones are left out.
    std::vector<std::pair<QString, QString>> Snapshot() const;

private:
    int Append(std::unique_ptr<TSystemMessage> message);
    QString LookUp(int textId) const;
    void RunLoop();
    void RunPass();

    TSystemMessage::TPanelFactory FPanelFactory;
    TTextLookup FTextLookup;
    mutable QMutex FQueueMutex;
    std::vector<std::unique_ptr<TSystemMessage>> FQueue;
    bool FInProcess = false;

    QThread* FThread = nullptr; // owned; deleted in the destructor after it stopped
    int FPassIntervalMs = 1000;
    std::mutex FWaitMutex;
    std::condition_variable FWait;
    bool FTerminated = false;
    bool FPassDone = true;
};
