#pragma once
// A Voice peer: logs in with protocol version 100, 101, checked against the Voice lock list;
// its texts are read and ignored. Threads: the Voice server thread.

#include "Base_Client.h"

class TVoice_Client : public TBase_Client {
public:
    using TBase_Client::TBase_Client;
    bool IsSupportedVersion(qint16 version) const override { return version == 100 || version == 101; }

protected:
    const TCore_LockList* LockList() const override;
};
