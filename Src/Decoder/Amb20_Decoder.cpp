#include "Amb20_Decoder.h"

#include "AmbRC_Protocol.h"
#include "Core_TextIds.h"
#include "Decoder.h"

#include <QElapsedTimer>

TAmb20_Decoder::TAmb20_Decoder(TDecoderHost& host) : TBase_ComDecoder(host) {
    ResetState();
}

TAmb20_Decoder::~TAmb20_Decoder() {
    ShutdownPort();
}

QString TAmb20_Decoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameAmb20);
}

void TAmb20_Decoder::SetModemLines(bool on) {
    if (on)
        RaiseLines();
    else
        LowerLines();
}

bool TAmb20_Decoder::InitDecoder() {
    if (!PortOpen())
        return false;
    const quint32 id = Config ? Config->DecoderID.load() : 0;
    if (!SendText(QString::fromLatin1(TAmbRC_Protocol::Command(id, TAmbRC_Protocol::kStartAmb20))))
        return false;
    SetModemLines(true);
    // The thread runs before the wait: a port lost while the device starts is opened again, and
    // the device started again, once it is back.
    if (!isRunning() && !Terminated())
        start();
    // The device takes its time to start; nothing answers the command.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < kStartWaitMs && !Terminated())
        Delay(10);
    return PortOpen();
}

void TAmb20_Decoder::OnTransportReopened() {
    const quint32 id = Config ? Config->DecoderID.load() : 0;
    SendText(QString::fromLatin1(TAmbRC_Protocol::Command(id, TAmbRC_Protocol::kStartAmb20)));
    SetModemLines(true);
}

bool TAmb20_Decoder::ResetDecoderTime() {
    if (!PortOpen())
        return false;
    // The pulse restarts the device's clock: a base taken from the old clock no longer fits, and
    // records still on their way carry old-clock times.
    BeginClockReset();
    SetModemLines(false);
    Delay(kPulseMs);
    SetModemLines(true);
    return true;
}

bool TAmb20_Decoder::Disconnect() {
    if (PortOpen()) {
        SendText(QString::fromLatin1(TAmbRC_Protocol::Command(DecoderID(), TAmbRC_Protocol::kGoodbye)));
        SetModemLines(false);
        Delay(1000);
    }
    const bool ok = ClosePort();
    SetConnected(false);
    return ok;
}

void TAmb20_Decoder::DoRxChar(const QByteArray& bytes) {
    std::vector<TDecoderPassing> passings;
    {
        QMutexLocker lock(&FLock);
        FRxBuffer.Append(bytes);
        FPending = &passings;
        TAmb20_Protocol::Parse(FRxBuffer, *this);
        FPending = nullptr;
    }
    for (const TDecoderPassing& passing : passings)
        HandOverPassing(passing);
}

void TAmb20_Decoder::OnRecord(const QByteArray& record) {
    MarkAlive();
    TAmb20_Passing p;
    if (!TAmb20_Protocol::ParsePassing(record, p)) {
        ++FDropped;
        return;
    }
    TDecoderPassing passing;
    passing.Source = 0;
    passing.TxNr = p.TxNr;
    passing.Time = RelativeTime(p.TimeMs);
    passing.Hits = p.Hits;
    if (FPending)
        FPending->push_back(passing);
}

void TAmb20_Decoder::OnTransportLost() {
    {
        QMutexLocker lock(&FLock);
        FRxBuffer.Clear();
    }
    if (Online()) {
        SetOnline(false);
        DoStatusChange();
    }
}
