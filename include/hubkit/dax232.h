/* Serial-port transport (COM ports; on POSIX systems a tty or pty).
 *
 * The transport is one object with its Sock table (Dax232_toSock). The
 * Sock's destroy closes the port and frees the object; Dax232_delete does
 * the same. Receive: a recv returns what has arrived, waiting at most the
 * receive time-out (default 3000 ms) for the first byte; HK_ERR_TIMEOUT on
 * time-out, 0 when the port is not open or the line went away. Send:
 * HK_ERR_TIMEOUT when the write fails, 0 when not connected. Modem lines (DTR
 * raised on connect, modem status) are used where the device offers them; a
 * device that answers "not supported" (a pty) is accepted. */
#ifndef HUBKIT_DAX232_H
#define HUBKIT_DAX232_H

#include "hk_api.h"
#include "sock.h"

HK_BEGIN_DECLS

typedef struct Dax232 Dax232;

/* Makes the transport for COM port number port (1 = COM1) at baud, with
 * receive and send buffer sizes (at least 64 each). Nothing is opened
 * before the Sock's connect. Null on a bad argument or without memory. */
HK_API Dax232 *Dax232_new(int port, int baud, int rxBufSize, int txBufSize);
HK_API void Dax232_delete(Dax232 *port);
/* The transport's Sock table (owned by the transport). */
HK_API Sock *Dax232_toSock(Dax232 *port);

/* Sets the receive time-out in ms directly (0..60000, no lower bound of
 * 3000 unlike the Sock option); applied to an open port at once. Returns
 * the previous value, or HK_ERR_BAD_ARG. */
HK_API int Dax232_setRxTimeout(Dax232 *port, int ms);
HK_API int Dax232_getRxTimeout(Dax232 *port);

/* Device path used for COM port number port, for every transport made
 * afterwards: on POSIX systems "/dev/ttyS<port-1>" by default, overridden
 * by the setting HUBKIT_COM<port> or by this call; on Windows the port's
 * "\\.\COM<port>" (a path given here is used instead). A null path removes
 * the override. 0, or HK_ERR_BAD_ARG for a port outside 1..255 or a path of
 * 255+ characters. */
HK_API int Dax232_mapPort(int port, const char *path);

HK_END_DECLS

#endif
