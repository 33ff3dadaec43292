// The family's OBEX link client: an IrDA TinyTP transport of its own to the
// phone's IAS class "OBEX", with an OBEX client on it. Its link test is an
// OBEX CONNECT with the Folder-Browsing target, and a DISCONNECT after it.
#pragma once

#include <cstdint>

#include "hubkit/dax_ttp.h"
#include "linkclt/obx_link_clt.h"

enum { VELO900_OBX_RX_SIZE = 2048, VELO900_OBX_TX_SIZE = 1011, VELO900_TTP_BUF = 2048 };

class Velo900ObxLink final : public ObxLinkClt {
public:
    explicit Velo900ObxLink(KivoConn *conn);
    ~Velo900ObxLink();

    // The tries are not used.
    int testLink(int timeoutMs, int tries) override;

    // The sizes of the OBEX client, for the clients that services make on
    // this link's socket.
    int rxSize() const { return obxSize1; }
    int txSize() const { return obxSize2; }

private:
    uint16_t obxSize1 = VELO900_OBX_RX_SIZE;
    uint16_t obxSize2 = VELO900_OBX_TX_SIZE;
    DaxTtp *ttp;
};
