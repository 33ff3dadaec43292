// The family's IrMC device information on the OBEX link's socket: the link
// probe that the connection base asks while the phone link is in OBEX mode.
#pragma once

#include "kivo/kivo_conn.h"
#include "mc_info_3.h"

enum { VELO900_PROBE_RETRY_MS = 1000 };

class Velo900McInfo final : public McInfo3, public KivoConnProbe {
public:
    Velo900McInfo(ItfMng *mng, Sock *sock, int linkManaged) : McInfo3(mng, sock, linkManaged) {}
    ~Velo900McInfo() override = default;

    // An IrMC connect (a second one 1000 ms after a failed first) and the
    // disconnect after it: the disconnect's result, or the second connect's
    // failure. No link turn, no socket connect.
    int probe() override;
};
