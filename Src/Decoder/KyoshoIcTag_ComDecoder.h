#pragma once
// The Kyosho IC-Tag decoder on a serial port: the start command makes the device send its alive
// byte and tag records; passing times on the PC's steady clock at the arrival of each record's
// bytes, with the dead time per tag; the stop command at the goodbye.
// Threads: see TBase_PcClockDecoder.

#include "Base_PcClockDecoder.h"
#include "KyoshoIcTag_Protocol.h"

#include <deque>

class TKyoshoIcTag_ComDecoder : public TBase_PcClockDecoder, private TKyoshoIcTag_RecordHandler {
public:
    static constexpr quint16 kSource = 5;

    explicit TKyoshoIcTag_ComDecoder(TDecoderHost& host);
    ~TKyoshoIcTag_ComDecoder() override;

    QString GetDecoderName() const override;

protected:
    void DoRxChar(const QByteArray& bytes) override;
    void Parse(TByteBuffer& buffer) override;
    void Greet() override;
    void SayGoodbye() override;

private:
    bool IsOnline() const override { return Online(); }
    void OnAlive() override { MarkAlive(); }
    void OnTag(quint32 tag) override;

    // When the bytes of the stream arrived, so that a record the parser holds back until the
    // bytes behind it confirm it is still timed by its own arrival. Port thread.
    struct TArrival {
        qint64 End; // stream position after the last byte of the piece
        qint64 Time;
    };
    qint64 ArrivalOfLastTaken() const;

    bool FInStep = false; // port thread; see TKyoshoIcTag_Protocol::Parse
    qint64 FReceived = 0;
    std::deque<TArrival> FArrivals; // pieces with bytes still in the buffer
    const TByteBuffer* FParsing = nullptr;
};
