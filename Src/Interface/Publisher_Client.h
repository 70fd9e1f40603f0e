#pragma once
// A Publisher peer: logs in with protocol version 50, 51, 130 or 131, checked against the
// Publisher lock list; a logged-in peer may ask for the report logo ("RequestLogo" with the
// "Size" of the logo it holds). Threads: the Publisher server thread.

#include "Base_Client.h"

class TPublisher_Client : public TBase_Client {
public:
    // Logos of this size and above are not sent.
    static constexpr qint64 kMaxLogoBytes = 15000;

    using TBase_Client::TBase_Client;
    bool IsSupportedVersion(qint16 version) const override {
        return version == 50 || version == 51 || version == 130 || version == 131;
    }
    // Queues the logo file for this peer; a missing or too large file raises a notification
    // instead (one per cause while it is still shown).
    void SendLogo();

protected:
    const TCore_LockList* LockList() const override;
    void HandleText(const TNet_TextMessage& message) override;
};
