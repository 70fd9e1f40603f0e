/*
 * Connects an AMBrc decoder to its text records. Receive parses the buffer under a guard, OnRecord
 * sorts records into identification, status and passing, and passings are handed over after the
 * guard is released. Start runs the start sequence while OnRecord, on the receiving thread, sets
 * the decoder id from the device's identification, and Start polls for that id. Warnings and
 * bad-record notices go to the decoder's host.
 */
#include "AmbRC_Link.h"

#include "Base_Decoder.h"
#include "Core_TextIds.h"
#include "Decoder.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

#include <QElapsedTimer>
#include <utility>

TAmbRC_Link::TAmbRC_Link(TBase_Decoder& decoder, bool showBadRecords, TSender send)
    : FDecoder(decoder), FShowBadRecords(showBadRecords), FSend(std::move(send)) {}

void TAmbRC_Link::Receive(const QByteArray& bytes) {
    std::vector<TDecoderPassing> passings;
    {
        QMutexLocker lock(&FLock);
        FArrivalMs = TClock::Current().SteadyMs();
        FRxBuffer.Append(bytes);
        FPending = &passings;
        TAmbRC_Protocol::Parse(FRxBuffer, *this);
        FPending = nullptr;
    }
    for (const TDecoderPassing& passing : passings)
        FDecoder.HandOverPassing(passing);
}

void TAmbRC_Link::ClearBuffer() {
    QMutexLocker lock(&FLock);
    FRxBuffer.Clear();
}

bool TAmbRC_Link::Identified() const {
    return FDecoder.DecoderID() != 0;
}

void TAmbRC_Link::OnRecord(char kind, const QByteArray& record) {
    // Every record of any kind marks the decoder alive at the arrival time of its bytes.
    FDecoder.MarkAlive(FArrivalMs);
    switch (kind) {
    case TAmbRC_Protocol::kIdentification: {
        const quint32 id = TAmbRC_Protocol::IdentificationId(record);
        // An id of 0 is ignored, because to Identified and Start 0 means not identified.
        if (id != 0)
            FDecoder.SetDecoderId(id);
        break;
    }
    case TAmbRC_Protocol::kStatus:
        OnStatus(record);
        break;
    case TAmbRC_Protocol::kPassing:
        OnPassing(record);
        break;
    default:
        break;
    }
}

void TAmbRC_Link::OnStatus(const QByteArray& record) {
    if (TAmbRC_Protocol::CheckCrc(record))
        FDecoder.AddStatusValue(TAmbRC_Protocol::StatusValue(record));
    else if (FDecoder.Config && FDecoder.Config->ShowSystemMessage)
        Warn(TextId::kDecoderStatusCrcError);
}

void TAmbRC_Link::OnPassing(const QByteArray& record) {
    // Records too short to be a passing are only counted, with no notice.
    if (record.size() < TAmbRC_Protocol::kMinPassingLength) {
        ++FShortPassings;
        return;
    }
    TAmbRC_Passing p;
    if (!TAmbRC_Protocol::ParsePassing(record, p)) {
        if (FShowBadRecords)
            ShowBadRecord(record);
        return;
    }
    const bool crcOk = TAmbRC_Protocol::CheckCrc(record);
    const TDecoder* config = FDecoder.Config;
    if (!crcOk && config && config->ShowSystemMessage)
        Warn(TextId::kDecoderPassingCrcError);
    // With a bad CRC the passing is dropped unless a config exists with IgnoreWrongCRC set;
    // without a config it is dropped.
    if (!crcOk && !(config && config->IgnoreWrongCRC))
        return;
    TDecoderPassing passing;
    passing.Source = 1;
    passing.SeqNr = p.SeqNr;
    passing.TxNr = p.TxNr;
    passing.Time = FDecoder.RelativeTime(p.TimeMs, FArrivalMs);
    passing.Hits = p.Hits;
    passing.Strength = p.Strength;
    passing.BatteryLoop = p.BatteryLoop;
    if (FPending)
        FPending->push_back(passing);
}

void TAmbRC_Link::Warn(int textId) {
    FDecoder.Notify(TDecoderHost::nkWarning, TBase_Decoder::kTitle, FDecoder.Host().Text(textId), kNoticeMs);
}

void TAmbRC_Link::ShowBadRecord(const QByteArray& record) {
    // The record as text, its control characters made visible as blanks.
    QByteArray shown = record;
    for (char& c : shown)
        if (quint8(c) < 0x20 || quint8(c) == 0x7F)
            c = ' ';
    const QString text =
        SafeFormat(FDecoder.Host().Text(TextId::kDecoderBadRecord), {QString::fromLatin1(shown.trimmed())});
    // One such notice at a time: a stream of broken records does not bury the screen.
    QMutexLocker lock(&FNoticeLock);
    // A new notice is shown only when the previous one is no longer open; the first one is always
    // shown.
    if (!FBadRecordNotice.isEmpty() && FDecoder.Host().NoticeOpen(TBase_Decoder::kTitle, FBadRecordNotice))
        return;
    FBadRecordNotice = text;
    FDecoder.Notify(TDecoderHost::nkError, TBase_Decoder::kTitle, text, 0);
}

bool TAmbRC_Link::Start(const TWait& wait) {
    const quint32 configured = FDecoder.Config ? FDecoder.Config->DecoderID.load() : 0;
    // Every start waits for the device's own answer: a replugged device has not started because
    // it was known before.
    FDecoder.ForgetDecoderId();
    if (!FSend(TAmbRC_Protocol::Command(configured, TAmbRC_Protocol::kStart)))
        return false;
    QElapsedTimer limit;
    limit.start();
    while (!Identified()) {
        // Gives up after kIdentificationWaitMs or when the thread is terminated, polling every 5
        // ms through the caller's wait.
        if (limit.elapsed() >= kIdentificationWaitMs || FDecoder.Terminated())
            return false;
        wait(5);
    }
    const quint32 id = FDecoder.DecoderID();
    // The second start goes to the id the device reported, which may differ from the configured
    // one. Its result is not checked; only the after-start command's result is returned.
    FSend(TAmbRC_Protocol::Command(id, TAmbRC_Protocol::kStart));
    FDecoder.MarkAlive();
    FDecoder.DoStatusChange();
    return FSend(TAmbRC_Protocol::Command(id, TAmbRC_Protocol::kAfterStart));
}

bool TAmbRC_Link::SendResetTime() {
    // Uses the current id, which is 0 after ForgetDecoderId until the device identifies itself.
    return FSend(TAmbRC_Protocol::Command(FDecoder.DecoderID(), TAmbRC_Protocol::kResetTime));
}

bool TAmbRC_Link::SendGoodbye() {
    return FSend(TAmbRC_Protocol::Command(FDecoder.DecoderID(), TAmbRC_Protocol::kGoodbye));
}
