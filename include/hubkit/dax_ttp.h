/* IrDA TinyTP transport to a named IAS class (for example "OBEX").
 * See dax_irda.h for the behaviour where the system has no IrDA sockets. */
#ifndef HUBKIT_DAX_TTP_H
#define HUBKIT_DAX_TTP_H

#include "hk_api.h"
#include "sock.h"

HK_BEGIN_DECLS

typedef struct DaxTtp DaxTtp;

/* device: 0 for the first device found (other values are taken as the
 * 32-bit IrDA device address). Buffer sizes at least 64. The IAS class is
 * "OBEX" until DaxTtp_setClassName. Null on a bad argument. */
HK_API DaxTtp *DaxTtp_new(int device, int rxBufSize, int txBufSize);
HK_API void DaxTtp_delete(DaxTtp *ttp);
HK_API Sock *DaxTtp_toSock(DaxTtp *ttp);
/* IAS class name for the next connect (1 to 60 characters): 0 or
 * HK_ERR_BAD_ARG. */
HK_API int DaxTtp_setClassName(DaxTtp *ttp, const char *name);
/* Receive time-out in ms directly (0..60000); returns the previous. */
HK_API int DaxTtp_setRxTimeout(DaxTtp *ttp, int ms);
HK_API int DaxTtp_getRxTimeout(DaxTtp *ttp);

HK_END_DECLS

#endif
