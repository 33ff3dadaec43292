// The OBEX link client: an OBEX client of the base library on the link's
// transport. The link test stays with the family's class.
#pragma once

#include "hubkit/obx_clt.h"
#include "linkclt/abs_clt.h"

class ObxLinkClt : public AbsClt {
public:
    ObxLinkClt(KivoConn *conn, int rxSize, int txSize);
    ~ObxLinkClt();

    ObxClt *obex() const { return obxClt; }

protected:
    // The OBEX client made anew on sock with the sizes given (the old one
    // is deleted); null sock or no memory: none.
    void remakeObex(Sock *sock, int rxSize, int txSize);
    // Deletes the OBEX client (before the transport under it goes).
    void dropObex();

private:
    ObxClt *obxClt;
};
