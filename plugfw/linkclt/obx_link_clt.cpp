// The OBEX link client.
#include "linkclt/obx_link_clt.h"

ObxLinkClt::ObxLinkClt(KivoConn *c, int rxSize, int txSize)
    : AbsClt(c), obxClt(ObxClt_new(c ? c->sock : nullptr, rxSize, txSize)) {}

ObxLinkClt::~ObxLinkClt() { ObxClt_delete(obxClt); }

void ObxLinkClt::remakeObex(Sock *s, int rxSize, int txSize) {
    ObxClt_delete(obxClt);
    obxClt = ObxClt_new(s, rxSize, txSize);
}

void ObxLinkClt::dropObex() {
    ObxClt_delete(obxClt);
    obxClt = nullptr;
}
