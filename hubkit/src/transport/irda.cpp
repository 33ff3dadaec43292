// IrDA transport (IrCOMM-style AT link).
#include "hubkit/dax_irda.h"

#include "hubkit/dax_sock.h"
#include "hubkit/hk_result.h"
#include "transport/port.h"

struct DaxIrda {
    DaxPort port;
};

static_assert(sizeof(void *) != 4 || offsetof(DaxPort, option) == DAX_IRDA_OPT_OFFSET,
              "option word offset");

extern "C" {

DaxIrda *DaxIrda_new(int baud, int rxBufSize, int txBufSize) {
    return reinterpret_cast<DaxIrda *>(DaxPort_make(DAX_KIND_IRDA, 0, baud, rxBufSize, txBufSize));
}
void DaxIrda_delete(DaxIrda *p) { DaxPort_free(reinterpret_cast<DaxPort *>(p)); }
Sock *DaxIrda_toSock(DaxIrda *p) { return p ? &p->port.sock : nullptr; }
int DaxIrda_setRxTimeout(DaxIrda *p, int ms) {
    return p ? DaxPort_setRxTimeout(&p->port, ms) : HK_ERR_BAD_ARG;
}
int DaxIrda_getRxTimeout(DaxIrda *p) { return p ? DaxSock_getRxTimeout(&p->port.sock) : HK_ERR_BAD_ARG; }
void DaxIrda_setRetryDiscovery(DaxIrda *p, int on) {
    if (p) p->port.option = on ? 1 : 0;
}
int DaxIrda_getRetryDiscovery(DaxIrda *p) { return p ? p->port.option : 0; }

}  // extern "C"
