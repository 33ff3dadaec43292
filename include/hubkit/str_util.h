/* Text helpers of the base library: comparison and search that ignore the
 * case of ASCII letters, bounded copies, case conversion in place.
 *
 * Only the ASCII letters A-Z/a-z are folded; other bytes compare as unsigned
 * values. A null text is treated as the empty text. */
#ifndef HUBKIT_STR_UTIL_H
#define HUBKIT_STR_UTIL_H

#include "hk_api.h"

HK_BEGIN_DECLS

/* Compares ignoring case: below 0, 0 or above 0, like strcmp. */
HK_API int StrUtil_stricmp(const char *a, const char *b);
/* As StrUtil_stricmp over at most n characters (n <= 0: equal). */
HK_API int StrUtil_strnicmp(const char *a, const char *b, int n);
/* First place of needle in text, ignoring case, or null. An empty needle is
 * found at the start of the text; a null text gives null. */
HK_API char *StrUtil_stristr(const char *text, const char *needle);
/* Bounded copy: copies at most size - 1 characters of src into dst and
 * always terminates dst; never writes more than size bytes. Returns the
 * number of characters copied (src longer than size - 1 is cut), or
 * HK_ERR_BAD_ARG when dst is null or size is below 1 (nothing written).
 * Source and destination must not overlap. */
HK_API int StrUtil_strxfrm(char *dst, const char *src, int size);
/* Bounded copy of a counted text: copies the first n bytes of src (at most
 * size - 1 of them) into dst and terminates dst; never writes more than size
 * bytes. Returns the number of bytes copied; 0 (nothing written) when dst is
 * null or size is below 1, and for n below 1 (dst then empty). Source and
 * destination must not overlap. */
HK_API int StrUtil_strnxfrm(char *dst, int size, const char *src, int n);
/* 1 when the text begins with prefix, ignoring case, else 0. len bounds the
 * text (it need not be terminated then); a negative len reads a terminated
 * text. An empty prefix begins every text. */
HK_API int StrUtil_startsWithNoCase(const char *text, int len, const char *prefix);
/* Lower-/upper-cases the ASCII letters of s in place; returns s. */
HK_API char *StrUtil_strlwr(char *s);
HK_API char *StrUtil_strupr(char *s);
/* 1 when every byte of s is 7-bit ASCII (below 0x80), else 0. */
HK_API int StrUtil_isAllAscii(const char *s);

HK_END_DECLS

#endif
