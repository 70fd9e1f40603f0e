#pragma once
// What the serial and USB AMBrc decoders share: the receive buffer and the handling of every
// record (identification, status with its CRC warning, passings with the CRC flag matrix and the
// notice of a record that cannot be parsed), the start sequence and the commands. Being online
// (a record was heard) and being identified (the device told its id) are kept apart: a status
// record before the identification no longer hides it. Passings that come before the device told
// its id (a restarted device sends them before it answers the start) are held, with the moment
// they came, and counted in order once it did; beyond kMaxHeld the oldest are dropped and logged.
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
    static constexpr int kMaxHeld = 256;

    using TSender = std::function<bool(const QByteArray& command)>;
    using TWait = std::function<void(int ms)>;

    // showBadRecords: a passing record that cannot be parsed is shown in a notice (serial).
    TAmbRC_Link(TBase_Decoder& decoder, bool showBadRecords, TSender send);

    void Receive(const QByteArray& bytes);
    // The transport was lost or closed: the receive buffer is emptied; passings held for the
    // identification stay (their device's times are known).
    void ClearBuffer();
    // Drops the held passings, logging them (a stop).
    void DropHeld();
    int Held() const;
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
    // arrivalMs: the steady time a held record came in.
    void OnPassing(const QByteArray& record, std::optional<qint64> arrivalMs = std::nullopt);
    // Counts the held passings once the device is identified; under FLock.
    void CountHeld();
    void LogDropped(int dropped, const QString& why);
    void OnStatus(const QByteArray& record);
    void ShowBadRecord(const QByteArray& record);
    void Warn(int textId);

    TBase_Decoder& FDecoder;
    const bool FShowBadRecords;
    TSender FSend;
    mutable QMutex FLock;
    TByteBuffer FRxBuffer;
    std::vector<TDecoderPassing>* FPending = nullptr; // while parsing, under FLock
    struct THeldRecord {
        QByteArray Record;
        qint64 ArrivalMs = 0;
    };
    std::deque<THeldRecord> FHeld; // under FLock
    int FHeldDropped = 0;          // under FLock: dropped for the cap since the last line
    std::atomic<int> FShortPassings{0};
    QMutex FNoticeLock;
    QString FBadRecordNotice; // the text of the last such notice shown
};
