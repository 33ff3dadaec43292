/* Link-fault test of the base library's result codes. */
#ifndef HUBKIT_NET_UTIL_H
#define HUBKIT_NET_UTIL_H

#include "hk_api.h"

HK_BEGIN_DECLS

/* Nonzero when code is a link fault that callers pass on at once: -12
 * time-out or failed write, -71 link closed, -202 link closed (inner
 * reader), -7 not connected. Zero for success and for refusals by the phone
 * or bad input (-9, -92, -94, -81, -1 ...). */
HK_API int NetUtil_isFaultErr(int code);

HK_END_DECLS

#endif
