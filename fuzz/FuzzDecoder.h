#pragma once
// A decoder for the fuzz targets that is its own host: it gives the links of the device classes a
// decoder to work on and keeps what they hand over (passings, status values through the base, the
// notices). Nothing runs on another thread: passings arrive inside the link's receive call.

#include "Base_Decoder.h"
#include "Decoder.h"
#include "Decoder_Host.h"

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
    void ProcessPassing(const TDecoderPassing& passing) override { Passings.push_back(passing); }

    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
};
