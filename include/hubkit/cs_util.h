/* Character-set conversions of the base library.
 *
 * UCS-2 text is a sequence of 16-bit units, each stored high byte first
 * (network byte order), whatever the processor's byte order. Characters
 * above U+FFFF travel as UTF-16 surrogate pairs, as phones send them inside
 * UCS-2 messages. */
#ifndef HUBKIT_CS_UTIL_H
#define HUBKIT_CS_UTIL_H

#include "hk_api.h"

HK_BEGIN_DECLS

/* Converts UTF-8 text into UCS-2.
 *   src, len: the UTF-8 bytes; len < 0: src is zero-terminated.
 *   dst, units: room for units 16-bit units (2 x units bytes).
 * Writes at most units - 1 units and always ends them with a 0x0000 unit
 * (when units >= 1). Conversion also stops at a 0 byte of src. A character
 * that does not fit whole (a surrogate pair needs two units) ends the
 * conversion. Bytes that are no valid UTF-8 (stray continuation bytes,
 * overlong forms, encoded surrogates, values above U+10FFFF, a sequence cut
 * short) become U+FFFD, one per offending byte or cut sequence.
 * Returns the number of units written, the terminating unit not counted. */
HK_API int CsUtil_utf8ToUcs2(const char *src, int len, unsigned char *dst, int units);

/* Converts UCS-2 into UTF-8.
 *   src, units: the UCS-2 text; units < 0: it ends at a 0x0000 unit.
 *   dst, size: room for size bytes.
 * Writes at most size - 1 bytes and always ends them with a 0 byte (when
 * size >= 1); a character is never cut. Conversion stops at a 0x0000 unit.
 * A surrogate pair becomes the 4-byte form of its character; a surrogate
 * without its partner becomes U+FFFD.
 * Returns the number of bytes written, the terminating 0 not counted. */
HK_API int CsUtil_ucs2ToUtf8(const unsigned char *src, int units, char *dst, int size);

/* Converts UTF-8 text into the ANSI code page of the PC: the system's ANSI
 * code page on Windows, Windows-1252 elsewhere.
 *   src: zero-terminated UTF-8 (null: the empty text).
 *   dst, size: room for size bytes with the terminating zero.
 * A character that the code page cannot hold becomes "?", so do bytes that
 * are no valid UTF-8. Writes at most size - 1 bytes and always terminates
 * (when size >= 1); a character is never cut.
 * Returns the number of bytes written, the terminating 0 not counted. */
HK_API int CsUtil_utf8ToLocal(const char *src, char *dst, int size);

/* Converts text of the ANSI code page (as above) into UTF-8.
 *   src: zero-terminated (null: the empty text); dst, size as above.
 * Windows-1252's five unassigned bytes become the control characters of
 * the same value, as Windows converts them. A character is never cut.
 * Returns the number of bytes written, the terminating 0 not counted. */
HK_API int CsUtil_localToUtf8(const char *src, char *dst, int size);

HK_END_DECLS

#endif
