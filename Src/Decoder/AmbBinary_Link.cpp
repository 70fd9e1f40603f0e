/*
 * Feeds received bytes through the binary protocol parser and turns each parsed record into
 * decoder actions. Passings are collected while the buffer guard is held and handed over after it
 * is released, followed by recounts. Process works on a buffer the caller keeps and Receive on the
 * link's own buffer; both stamp the arrival time that OnRecord uses to relate device times. Count
 * sums handled and dropped records, limits log lines under a second guard, and notifies the
 * decoder once when drops outnumber handled records.
 */
#include "AmbBinary_Link.h"

#include "Base_Decoder.h"
#include "Core_TextIds.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

TAmbBinary_Link::TAmbBinary_Link(TBase_Decoder& decoder, TSender send) : FDecoder(decoder), FSend(std::move(send)) {}

bool TAmbBinary_Link::RequestTime() {
    return FSend(TAmbBinary_Protocol::TimeRequest());
}

void TAmbBinary_Link::Process(TByteBuffer& buffer) {
    std::vector<TDecoderPassing> passings;
    TAmbBinary_Protocol::TResult result;
    {
        QMutexLocker lock(&FLock);
        // The stamp is taken before parsing, so every record of this batch is related to the same
        // arrival time.
        FArrivalMs = TClock::Current().SteadyMs();
        FPending = &passings;
        result = TAmbBinary_Protocol::Parse(buffer, *this);
        FPending = nullptr;
    }
    Count(result);
    HandOver(passings);
}

void TAmbBinary_Link::Receive(const QByteArray& bytes) {
    std::vector<TDecoderPassing> passings;
    TAmbBinary_Protocol::TResult result;
    {
        QMutexLocker lock(&FLock);
        FArrivalMs = TClock::Current().SteadyMs();
        FRxBuffer.Append(bytes);
        FPending = &passings;
        result = TAmbBinary_Protocol::Parse(FRxBuffer, *this);
        FPending = nullptr;
    }
    Count(result);
    HandOver(passings);
}

void TAmbBinary_Link::Count(const TAmbBinary_Protocol::TResult& result) {
    // The atomic += yields the new total, so handled and dropped are running counts that include
    // this parse.
    const int handled = FHandled += result.Handled;
    const int dropped = FDropped += result.Dropped;
    if (result.Dropped <= 0)
        return;
    {
        // The first drop at once, then the totals at most once a period while drops go on; the
        // rest when the device stops (LogDrops).
        QMutexLocker lock(&FLogLock);
        const qint64 now = TClock::Current().SteadyMs();
        // FLoggedDropped 0 means nothing has been logged yet, so the first drop logs at once. With
        // drops at 0 s and 30 s there is one line, and a drop at 65 s gives the next.
        if (FLoggedDropped == 0 || now - FLastLogMs >= kLogPeriodMs) {
            FLastLogMs = now;
            FLoggedDropped = dropped;
            WriteDrops(dropped, handled);
        }
    }
    // exchange lets the notice go out once per link. With 8 handled and 12 dropped, the 20 records
    // reach kJudgeAfter and 12 > 8, so it fires; later calls find the flag already set.
    if (dropped + handled >= kJudgeAfter && dropped > handled && !FToldDirector.exchange(true))
        FDecoder.Notify(
            TDecoderHost::nkError, TBase_Decoder::kTitle,
            SafeFormat(FDecoder.Host().Text(TextId::kDecoderRecordsDropped),
                       {FDecoder.GetDecoderName(), QString::number(dropped), QString::number(dropped + handled)}),
            0);
}

void TAmbBinary_Link::LogDrops() {
    QMutexLocker lock(&FLogLock);
    const int dropped = FDropped;
    // Only drops that no log line has covered yet are written.
    if (dropped <= FLoggedDropped)
        return;
    FLastLogMs = TClock::Current().SteadyMs();
    FLoggedDropped = dropped;
    WriteDrops(dropped, FHandled);
}

void TAmbBinary_Link::WriteDrops(int dropped, int handled) {
    FDecoder.Host().LogError(QStringLiteral("%1: %2 of %3 records dropped (length or checksum wrong)")
                                 .arg(FDecoder.GetDecoderName())
                                 .arg(dropped)
                                 .arg(dropped + handled));
}

void TAmbBinary_Link::ClearBuffer() {
    QMutexLocker lock(&FLock);
    FRxBuffer.Clear();
}

void TAmbBinary_Link::HandOver(std::vector<TDecoderPassing>& passings) {
    for (const TDecoderPassing& passing : passings)
        FDecoder.HandOverPassing(passing);
    // A time record may have counted held passings.
    FDecoder.HandOverRecounts();
}

void TAmbBinary_Link::OnRecord(TDataRecord& r) {
    FDecoder.MarkAlive();
    switch (r.RecordType()) {
    case TDataRecord::kPassing: {
        TDecoderPassing passing;
        passing.Source = 3;
        passing.SeqNr = quint32(r.FieldByType(0x01).AsInt64());
        passing.TxNr = r.FieldByType(0x03).AsString(QStringLiteral("0"));
        passing.Time = FDecoder.RelativeTime(r.FieldByType(0x04).AsInt64() / 1000, FArrivalMs);
        passing.Hits = r.FieldByType(0x06).AsInteger();
        passing.Strength = r.FieldByType(0x05).AsInteger();
        passing.BatteryLoop = (r.FieldByType(0x08).AsInteger() & 1) ? 0 : 2;
        if (FPending)
            FPending->push_back(passing);
        break;
    }
    case TDataRecord::kStatus:
        FDecoder.AddStatusValue(quint16(r.FieldByType(0x01).AsInteger()));
        break;
    case TDataRecord::kTime:
        // The time record both sets the time base and records the device time against the arrival
        // time of its bytes.
        FDecoder.SetTimeBase(r.FieldByType(0x01).AsInt64() / 1000);
        FDecoder.NoteDeviceTime(r.FieldByType(0x01).AsInt64() / 1000, FArrivalMs);
        break;
    case TDataRecord::kError:
        FDecoder.Notify(TDecoderHost::nkError, TBase_Decoder::kTitle,
                        FDecoder.Host().Text(TextId::kDecoderReportedError), 0);
        break;
    default:
        break;
    }
}
