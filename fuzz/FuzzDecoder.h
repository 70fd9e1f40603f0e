#pragma once
// A decoder for the fuzz targets that is its own host: it gives the links of the device classes a
// decoder to work on and keeps what they hand over (passings, status values through the base, the
// notices). Nothing runs on another thread: passings arrive inside the link's receive call.

#include "Base_Decoder.h"
#include "Decoder.h"
#include "Decoder_Host.h"
#include "FuzzSupport.h"
#include "Platform_FakeClock.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <vector>

class TFuzzDecoder : public TDecoderHost, public TBase_Decoder {
public:
    TFuzzDecoder();

    std::vector<TDecoderPassing> Passings;
    QStringList Notices;
    TDecoder Settings;

    quint8 HeatState() const override { return 5; }
    QString Text(int id) const override { return QStringLiteral("T%1 %s").arg(id); }
    void Notify(int kind, const QString& title, const QString& text, int durationMs) override;
    bool NoticeOpen(const QString& title, const QString& text) const override;
    void Withdraw(const QString&, const QString&) override {}
    TDecoderCommLog* CreateCommLog(const QString&) override { return nullptr; }
    // A held passing that the device's next times count comes again as a recount: the targets
    // see every passing once, as it arrived.
    void ProcessPassing(const TDecoderPassing& passing) override {
        if (!passing.Recount)
            Passings.push_back(passing);
    }

    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
};

// What one serial decoder of class TReceiver (its receive path made public) hands over for the
// stream's pieces, the steady time each piece arrived and the decoder's time base then. One
// decoder serves the process, as its port thread is dear to start: each stream begins as after a
// lost port and a new start, the clock moves on past every tag's dead time, and each piece comes
// a few milliseconds after the one before.
struct TReceived {
    std::vector<TDecoderPassing> Passings;
    QList<qint64> Arrivals;
    qint64 TimeBase = 0;
};
template <class TReceiver> TReceived ReceivedPassings(const QList<QByteArray>& pieces) {
    FuzzSupport::Application();
    static TFakeClock clock;
    TClockScope scope{clock};
    clock.Advance(10000);
    static TFuzzDecoder host;
    static TReceiver* decoder = new TReceiver(host);
    host.Passings.clear();
    decoder->OnTransportLost();
    // Started afresh as the manager starts it: the time base is the moment of the start (and the
    // times stay small, however long the clock has run).
    decoder->ResetState();
    decoder->ResetDecoderTime();
    TReceived received;
    for (const QByteArray& piece : pieces) {
        clock.Advance(1 + piece.size() % 7);
        received.Arrivals.append(clock.SteadyMs());
        decoder->DoRxChar(piece);
    }
    received.Passings = host.Passings;
    received.TimeBase = decoder->TimeBase();
    return received;
}

// The steps of a device's clock between the timed records of a clean stream: records close
// together come in bursts, read as they come; now and then the device is quiet for up to a minute
// first, and no read runs across that quiet spell (Breaks, for FuzzSupport::Pieces).
struct TDeviceSteps {
    QList<qsizetype> Breaks;
    // The milliseconds until the record that starts at stream position at.
    qint64 Next(FuzzSupport::TDraw& draw, qsizetype at) {
        if (draw.Below(8) != 0)
            return draw.Below(100);
        Breaks.append(at);
        return 1000 + draw.Below(60000);
    }
};

// Feeds the pieces on a clock of their own that follows the device's: before each piece it moves
// on to the moment the device sent the last passing that the piece completes (moments: steady
// milliseconds from the first passing's, rising; ends: the stream position behind each passing),
// so a passing arrives with its piece and never before the device sent it.
template <class Feed>
void FeedOnDeviceClock(const QList<QByteArray>& pieces, const QList<qsizetype>& ends, const QList<qint64>& moments,
                       Feed feed) {
    TFakeClock clock;
    TClockScope scope{clock};
    qsizetype at = 0;
    qsizetype next = 0;
    for (const QByteArray& piece : pieces) {
        at += piece.size();
        for (; next < ends.size() && ends[next] <= at; ++next)
            if (moments[next] > clock.SteadyMs())
                clock.Advance(moments[next] - clock.SteadyMs());
        feed(piece);
    }
}
