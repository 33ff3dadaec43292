/* Link-fault test of the base library's result codes: NetUtil_isFaultErr,
 * declared beside the named codes in hk_result.h. */
#ifndef HUBKIT_NET_UTIL_H
#define HUBKIT_NET_UTIL_H

#include "hk_result.h"

#endif
