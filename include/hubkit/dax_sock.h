/* Direct receive time-out of the base library's transports behind a Sock.
 *
 * The Sock option 0x1006 never goes below 3000 ms; a link client that needs
 * short waits (draining input) sets the transport's own time-out instead. */
#ifndef HUBKIT_DAX_SOCK_H
#define HUBKIT_DAX_SOCK_H

#include "hk_api.h"
#include "sock.h"

HK_BEGIN_DECLS

/* Sets the receive time-out (ms, 0..60000) of the serial, IrDA or TinyTP
 * transport behind sock and returns the previous one; HK_ERR_UNKNOWN_OPTION
 * when sock is not one of the base library's transports (nothing changed),
 * HK_ERR_BAD_ARG null. */
HK_API int DaxSock_setRxTimeout(Sock *sock, int ms);
/* The transport's receive time-out, or HK_ERR_UNKNOWN_OPTION /
 * HK_ERR_BAD_ARG as above. */
HK_API int DaxSock_getRxTimeout(Sock *sock);
/* One recv of sock that waits at most ms (0 or more) where the transport's
 * own receive time-out is longer and can be set directly; that time-out is
 * back afterwards. Another transport's recv waits its own time-out. The
 * result of recv (HK_ERR_TIMEOUT without a recv slot). */
HK_API int DaxSock_recvWithin(Sock *sock, void *buf, int max, int ms);

/* Lets another transport (a test simulator, an adapter) take part in
 * DaxSock_setRxTimeout: the function is called for a Sock whose destroy
 * slot is destroyFn. Up to 8 registrations; 0, or HK_ERR_NO_ROOM when
 * full. */
typedef int (*DaxSockRxTimeoutFn)(Sock *sock, int ms, int set);
HK_API int DaxSock_registerTransport(void (*destroyFn)(Sock *),
                                     DaxSockRxTimeoutFn fn);

/* Test seam: while a factory is installed, a serial, IrDA or TinyTP
 * transport made afterwards drives the Sock that the factory returns (a
 * phone simulator) instead of a device: its own Sock forwards connect,
 * disconnect, send, recv, the options and the direct receive time-out to
 * it, and its destroy calls the substitute's destroy. The factory gets the
 * kind (DAX_KIND_*), the port number (serial) or device (TinyTP) and the
 * baud; null means "use the device". Null uninstalls. */
enum { DAX_KIND_SERIAL = 1, DAX_KIND_IRDA = 2, DAX_KIND_TTP = 3 };
typedef Sock *(*DaxSockFactory)(void *ctx, int kind, int port, int baud);
HK_API void DaxSock_setFactory(DaxSockFactory fn, void *ctx);

HK_END_DECLS

#endif
