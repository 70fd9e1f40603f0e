#pragma once
// What the serial and USB AMBrc decoders share: the receive buffer and the handling of every
// record (identification, status with its CRC warning, passings with the CRC flag matrix and the
// notice of a record that cannot be parsed), the start sequence and the commands. Being online
// (a record was heard) and being identified (the device told its id) are kept apart: a status
// record before the identification no longer hides it. Every record is taken as it comes,
// whatever the link's state: a passing before the device told its id (a restarted device sends
// them before it answers the start) counts at once, timed by the moment its bytes came.
// Threads: Receive on the receiving thread; Start and the commands on the window, control or
// decoder thread. The buffer is guarded; passings are handed over outside the guard.

#include "AmbRC_Protocol.h"
#include "ByteBuffer.h"

#include <QMutex>
#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class TBase_Decoder;
struct TDecoderPassing;

class TAmbRC_Link : private TAmbRC_RecordHandler {
public:
    static constexpr int kIdentificationWaitMs = 4000;
    static constexpr int kNoticeMs = 8000;

    using TSender = std::function<bool(const QByteArray& command)>;
    using TWait = std::function<void(int ms)>;

    // showBadRecords: a passing record that cannot be parsed is shown in a notice (serial).
    TAmbRC_Link(TBase_Decoder& decoder, bool showBadRecords, TSender send);

    void Receive(const QByteArray& bytes);
    // The transport was lost or closed: the receive buffer is emptied.
    void ClearBuffer();
    // Forgets the id the device told before, sends the start command with the configured id and
    // waits up to 4 s for the device's identification; then sends the start again with the reported id, marks the
    // decoder online and sends ";0;33;". False without an identification.
    bool Start(const TWait& wait);
    bool SendResetTime();
    bool SendGoodbye();

    bool Identified() const;
    int ShortPassings() const { return FShortPassings; }

private:
    void OnRecord(char kind, const QByteArray& record) override;
    void OnPassing(const QByteArray& record);
    void OnStatus(const QByteArray& record);
    void ShowBadRecord(const QByteArray& record);
    void Warn(int textId);

    TBase_Decoder& FDecoder;
    const bool FShowBadRecords;
    TSender FSend;
    mutable QMutex FLock;
    TByteBuffer FRxBuffer;
    std::vector<TDecoderPassing>* FPending = nullptr; // while parsing, under FLock
    qint64 FArrivalMs = 0;                            // while parsing: when its bytes came
    std::atomic<int> FShortPassings{0};
    QMutex FNoticeLock;
    QString FBadRecordNotice; // the text of the last such notice shown
};
