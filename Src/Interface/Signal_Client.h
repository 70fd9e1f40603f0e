#pragma once
// A Signal peer: logs in with protocol version 60, 61, checked against the Signal lock list;
// its texts are read and ignored. Threads: the Signal server thread.

#include "Base_Client.h"

class TSignal_Client : public TBase_Client {
public:
    using TBase_Client::TBase_Client;
    bool IsSupportedVersion(qint16 version) const override { return version == 60 || version == 61; }

protected:
    const TCore_LockList* LockList() const override;
};
