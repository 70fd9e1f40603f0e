#pragma once
// A Board peer: logs in with protocol version 70, 71, checked against the Board lock list;
// its texts are read and ignored. Threads: the Board server thread.

#include "Base_Client.h"

class TBoard_Client : public TBase_Client {
public:
    using TBase_Client::TBase_Client;
    bool IsSupportedVersion(qint16 version) const override { return version == 70 || version == 71; }

protected:
    const TCore_LockList* LockList() const override;
};
