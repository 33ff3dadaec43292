// The family's AT link client: the AT link over the connection's port. Its
// link test sends "AT" without a drain first; its drain reads until the
// phone has been silent for 200 ms.
#pragma once

#include "linkclt/at_link_clt.h"

enum { VELO900_DRAIN_MS = 200, VELO900_DRAIN_LINE_PAUSE_MS = 10 };

class Velo900AtLink final : public AtLinkClt {
public:
    explicit Velo900AtLink(KivoConn *conn);
    ~Velo900AtLink() = default;

    int testLink(int timeoutMs, int tries) override;
    // Reads line after line (10 ms apart) until the phone is silent for
    // 200 ms; unsolicited result codes reach their handlers, the last
    // response stays. The flag is not used. The read's ending result.
    int drain(int flag = 1) override;
};
