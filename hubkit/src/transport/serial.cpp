// Serial-port transport.
#include "hubkit/dax232.h"

#include "hubkit/dax_sock.h"
#include "hubkit/hk_result.h"
#include "transport/port.h"

struct Dax232 {
    DaxPort port;
};

extern "C" {

Dax232 *Dax232_new(int port, int baud, int rxBufSize, int txBufSize) {
    if (baud <= 0) return nullptr;
    return reinterpret_cast<Dax232 *>(DaxPort_make(DAX_KIND_SERIAL, port, baud, rxBufSize, txBufSize));
}
void Dax232_delete(Dax232 *p) { DaxPort_free(reinterpret_cast<DaxPort *>(p)); }
Sock *Dax232_toSock(Dax232 *p) {
    return p ? &p->port.sock : nullptr;
}
int Dax232_setRxTimeout(Dax232 *p, int ms) {
    return p ? DaxPort_setRxTimeout(&p->port, ms) : HK_ERR_BAD_ARG;
}
int Dax232_getRxTimeout(Dax232 *p) {
    return p ? DaxSock_getRxTimeout(&p->port.sock) : HK_ERR_BAD_ARG;
}

}  // extern "C"
