/* Big-endian (network order) reading and writing of 16- and 32-bit values
 * at any byte address, as OBEX packets and IrMC records carry them. */
#ifndef HUBKIT_BYTE_ORDER_H
#define HUBKIT_BYTE_ORDER_H

#include <stdint.h>

#include "hk_api.h"

HK_BEGIN_DECLS

HK_API uint16_t uint16_get(const void *p);
HK_API void uint16_put(void *p, uint16_t value);
HK_API uint32_t uint32_get(const void *p);
HK_API void uint32_put(void *p, uint32_t value);

HK_END_DECLS

#endif
