#pragma once
// Owns the decoder settings and the one running decoder: creates the class for the active
// settings' type and transport, starts, restarts, reconnects and stops it, reports failures by
// notifications and turns the decoder's status changes into the text of status panel 0.
// Starts, restarts, reconnects, stops and clock resets are requests: the window thread queues them
// and returns at once; the manager's control thread runs them one after the other, so the waits of
// a start never hold the window, and a request that arrives during another runs after it.
// Threads: the request operations on the window thread; the decoder's start-up, reconnects and
// stop on the control thread; DecoderStatusChanged from any thread (the text reaches OnStatusText
// on the window thread).

#include "Base_Decoder.h"
#include "DecoderList.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TCore_DecoderManager {
public:
    explicit TCore_DecoderManager(TDecoderHost& host);
    // Stops the decoder; a start still running is cut short (its waits end at once). Every passing
    // the decoder took reaches the host before it returns (window thread).
    ~TCore_DecoderManager();
    TCore_DecoderManager(const TCore_DecoderManager&) = delete;
    TCore_DecoderManager& operator=(const TCore_DecoderManager&) = delete;

    // The class of the table for (type, interface), or none for an empty cell.
    static std::unique_ptr<TBase_Decoder> CreateDecoder(quint8 type, quint8 interfaceType, TDecoderHost& host);

    // Requests; each returns at once and runs after those queued before it.
    void StartDecoder();
    void StopDecoder();
    void RestartDecoder();
    // A heat starts at steady time zeroMs (now when not given): its zero, and the decoder's reset.
    void ResetDecoderTime(std::optional<qint64> zeroMs = std::nullopt);
    // The decoder decides the times that wait for its later ones now (a heat ends). Window thread.
    void DecideWaitingTimes();
    void DecoderStatusChanged(TBase_Decoder* sender, bool online);

    // Waits, running window events meanwhile, until every queued request has run. False on timeout.
    bool WaitIdle(int timeoutMs = 30000);
    // A request is queued or running.
    bool Busy() const { return FPending > 0; }

    // The settings list belongs to the window thread; a request reads it when it runs.
    TDecoderList& DecoderList() { return FDecoderList; }
    // The running decoder; stable only while no request runs.
    TBase_Decoder* Decoder() const;
    quint8 CurrentType() const { return FCurrentType; }
    quint8 CurrentInterface() const { return FCurrentInterface; }

    // Receives the text of status panel 0, on the window thread.
    std::function<void(const QString& text)> OnStatusText;

private:
    enum class TRequest { Start, Stop, Restart, ResetTime };
    void Post(TRequest request);
    void Run(TRequest request); // control thread
    void DoStart();
    void DoStop();
    void DoRestart();
    void SetStatusText(const QString& text);
    void Fail(int textId);
    void FailText(const QString& text);

    TDecoderHost& FHost;
    TDecoderList FDecoderList;
    mutable QMutex FDecoderLock; // guards the pointer FDecoder against the window thread's reads
    std::unique_ptr<TBase_Decoder> FDecoder;
    std::atomic<quint8> FCurrentType{TDecoder::kNoDecoderType};
    std::atomic<quint8> FCurrentInterface{TDecoder::kNoInterface};
    std::atomic<int> FPending{0};
    std::atomic<bool> FClosing{false};
    mutable QMutex FNameLock;
    QString FDecoderName; // of FDecoder, for status texts from other threads
    QObject FContext;     // window thread: status texts are delivered through it
    QThread FControlThread;
    QObject* FControl = nullptr; // lives in FControlThread
};
