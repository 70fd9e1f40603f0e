#pragma once
// Owns the decoder settings and the one running decoder: creates the class for the active
// settings' type and transport, starts, restarts, reconnects and stops it, reports failures by
// notifications and turns the decoder's status changes into the text of status panel 0.
// Threads: every operation on the window thread; DecoderStatusChanged from any thread (the text
// reaches OnStatusText on the window thread).

#include "Base_Decoder.h"
#include "DecoderList.h"

#include <QMutex>
#include <QObject>
#include <functional>
#include <memory>

class TCore_DecoderManager {
public:
    explicit TCore_DecoderManager(TDecoderHost& host);
    ~TCore_DecoderManager();
    TCore_DecoderManager(const TCore_DecoderManager&) = delete;
    TCore_DecoderManager& operator=(const TCore_DecoderManager&) = delete;

    // The class of the table for (type, interface), or none for an empty cell.
    static std::unique_ptr<TBase_Decoder> CreateDecoder(quint8 type, quint8 interfaceType, TDecoderHost& host);

    void StartDecoder();
    void StopDecoder();
    void RestartDecoder();
    void ResetDecoderTime();
    void DecoderStatusChanged(TBase_Decoder* sender, bool online);

    TDecoderList& DecoderList() { return FDecoderList; }
    TBase_Decoder* Decoder() const { return FDecoder.get(); }
    quint8 CurrentType() const { return FCurrentType; }
    quint8 CurrentInterface() const { return FCurrentInterface; }
    bool Starting() const { return FStarting; }

    // Receives the text of status panel 0, on the window thread.
    std::function<void(const QString& text)> OnStatusText;

private:
    void SetStatusText(const QString& text);
    void Fail(int textId);
    void FailText(const QString& text);

    TDecoderHost& FHost;
    std::unique_ptr<TBase_Decoder> FDecoder;
    TDecoderList FDecoderList;
    quint8 FCurrentType = TDecoder::kNoDecoderType;
    quint8 FCurrentInterface = TDecoder::kNoInterface;
    bool FStarting = false;
    bool FRestartPending = false;
    bool FStopPending = false;
    mutable QMutex FNameLock;
    QString FDecoderName; // of FDecoder, for status texts from other threads
    QObject FContext;     // window thread: status texts are delivered through it
};
