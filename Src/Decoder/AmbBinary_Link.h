#pragma once
// What the AMB binary-record decoders (AMBrc3, AMBrc4; TCP and serial) share: cutting the
// records from the receive stream and handling them: passings to the race logic, status and time
// records as signs of life (the time record also gives the time base), the device's error record
// as a notice. Every record that parsed marks the decoder alive.
// Threads: the receiving thread (decoder thread on TCP, port thread on serial); passings are
// handed over after parsing, outside any guard.

#include "AmbBinary_Protocol.h"
#include "ByteBuffer.h"

#include <QMutex>
#include <vector>

class TBase_Decoder;
struct TDecoderPassing;

class TAmbBinary_Link : private TAmbBinary_RecordHandler {
public:
    explicit TAmbBinary_Link(TBase_Decoder& decoder);

    // Parses a buffer the transport keeps (TCP).
    void Process(TByteBuffer& buffer);
    // Appends to the link's own buffer and parses it (serial).
    void Receive(const QByteArray& bytes);
    void ClearBuffer();
    int Dropped() const { return FDropped; }

private:
    void OnRecord(TDataRecord& record) override;
    void HandOver(std::vector<TDecoderPassing>& passings);

    TBase_Decoder& FDecoder;
    QMutex FLock;
    TByteBuffer FRxBuffer;
    std::vector<TDecoderPassing>* FPending = nullptr; // while parsing
    std::atomic<int> FDropped{0};
};
