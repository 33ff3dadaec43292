/* IraUtil: bytes as hexadecimal text and back (two digits a byte, high
 * nibble first). */
#ifndef HUBKIT_IRA_UTIL_H
#define HUBKIT_IRA_UTIL_H

#include "hk_api.h"

HK_BEGIN_DECLS

/* Writes count bytes as upper-case hexadecimal text into text (size bytes
 * with its terminating zero). Answers the text length (2 * count), or
 * HK_ERR_BAD_ARG for bad arguments or when the text does not fit; text is
 * then empty when size is at least 1. */
HK_API int IraUtil_bufToIra(const void *bytes, int count, char *text, int size);
/* Reads the terminated hexadecimal text (digits of either case) into at most
 * max bytes; digits beyond that are checked but not stored. Answers the
 * bytes stored, HK_ERR_MALFORMED for a text with an odd number of digits or a
 * character that is not a hexadecimal digit (nothing is guaranteed about buf
 * then), HK_ERR_BAD_ARG for bad arguments. */
HK_API int IraUtil_iraToBuf(const char *text, void *buf, int max);

HK_END_DECLS

#endif
