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
// stream's pieces. One decoder serves the process, as its port thread is dear to start: each stream
// begins as after a lost port, and the clock moves on past every tag's dead time.
template <class TReceiver> const std::vector<TDecoderPassing>& ReceivedPassings(const QList<QByteArray>& pieces) {
    FuzzSupport::Application();
    static TFakeClock clock;
    TClockScope scope{clock};
    clock.Advance(10000);
    static TFuzzDecoder host;
    static TReceiver* decoder = new TReceiver(host);
    host.Passings.clear();
    decoder->OnTransportLost();
    for (const QByteArray& piece : pieces)
        decoder->DoRxChar(piece);
    return host.Passings;
}
