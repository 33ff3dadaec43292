// IrDA TinyTP transport to a named IAS class.
#include "hubkit/dax_ttp.h"

#include <cstring>

#include "hubkit/dax_sock.h"
#include "hubkit/hk_result.h"
#include "transport/port.h"

struct DaxTtp {
    DaxPort port;
};

extern "C" {

DaxTtp *DaxTtp_new(int device, int rxBufSize, int txBufSize) {
    return reinterpret_cast<DaxTtp *>(DaxPort_make(DAX_KIND_TTP, device, 0, rxBufSize, txBufSize));
}
void DaxTtp_delete(DaxTtp *p) { DaxPort_free(reinterpret_cast<DaxPort *>(p)); }
Sock *DaxTtp_toSock(DaxTtp *p) { return p ? &p->port.sock : nullptr; }
int DaxTtp_setClassName(DaxTtp *p, const char *name) {
    if (!p || !name) return HK_ERR_BAD_ARG;
    size_t n = std::strlen(name);
    if (n < 1 || n > 60) return HK_ERR_BAD_ARG;
    std::memcpy(p->port.className, name, n + 1);
    return 0;
}
int DaxTtp_setRxTimeout(DaxTtp *p, int ms) { return p ? DaxPort_setRxTimeout(&p->port, ms) : HK_ERR_BAD_ARG; }
int DaxTtp_getRxTimeout(DaxTtp *p) { return p ? DaxSock_getRxTimeout(&p->port.sock) : HK_ERR_BAD_ARG; }

}  // extern "C"
