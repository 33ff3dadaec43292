/* CRC-32 of IEEE 802.3 (polynomial 0x04C11DB7, reflected, initial value and
 * final XOR 0xFFFFFFFF): the check value of "123456789" is 0xCBF43926.
 *
 * Crc32_update (crc, bytes, count) carries a running value: start with 0,
 * feed the bytes in one or more pieces, and the answer after the last piece
 * is the CRC. The table is built into the library, so Crc32_init (answers 0)
 * and Crc32_cleanup only bracket its use and may be called any number of
 * times, from any thread. */
#ifndef HUBKIT_CRC32_H
#define HUBKIT_CRC32_H

#include <stdint.h>

#include "hk_api.h"

HK_BEGIN_DECLS

HK_API int Crc32_init(void);
HK_API void Crc32_cleanup(void);
/* count below 1 or null bytes: crc unchanged. */
HK_API uint32_t Crc32_update(uint32_t crc, const void *bytes, int count);

HK_END_DECLS

#endif
