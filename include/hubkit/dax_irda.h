/* IrDA transports: IrCOMM-style AT link (DaxIrda) and TinyTP to an IAS
 * class (DaxTtp, for OBEX), over the system's IrDA sockets.
 *
 * Where the system has no IrDA sockets (Linux builds, a Windows without
 * an IrDA stack) the transports are still made, and connect fails with
 * HK_ERR_LINK_CLOSED (link closed) or HK_ERR_NO_ANSWER (no device answered);
 * nothing crashes. Sock behaviour is that of the serial transport
 * (dax232.h). */
#ifndef HUBKIT_DAX_IRDA_H
#define HUBKIT_DAX_IRDA_H

#include "hk_api.h"
#include "sock.h"

HK_BEGIN_DECLS

typedef struct DaxIrda DaxIrda;

/* IrDA link to the IAS class "IrDA:IrCOMM" of the first device found.
 * baud is kept for the record (IrDA sockets choose the speed themselves;
 * 0 is allowed). Null on a bad argument or without memory. */
HK_API DaxIrda *DaxIrda_new(int baud, int rxBufSize, int txBufSize);
HK_API void DaxIrda_delete(DaxIrda *irda);
HK_API Sock *DaxIrda_toSock(DaxIrda *irda);
/* Receive time-out in ms directly (0..60000); returns the previous. */
HK_API int DaxIrda_setRxTimeout(DaxIrda *irda, int ms);
HK_API int DaxIrda_getRxTimeout(DaxIrda *irda);
/* The option word of the transport object: when on (default 1), connect
 * repeats the device discovery (up to 3 rounds, 1000 ms apart) while no
 * device is in range; off makes one round. In 32-bit builds the word lies
 * at byte offset 84 of the object (DAX_IRDA_OPT_OFFSET). */
HK_API void DaxIrda_setRetryDiscovery(DaxIrda *irda, int on);
HK_API int DaxIrda_getRetryDiscovery(DaxIrda *irda);
#define DAX_IRDA_OPT_OFFSET 84

HK_END_DECLS

#endif
