/* StrBuf: a growable text. Its text is always terminated; the length does
 * not count the terminating zero. Appends grow the room as needed (doubling);
 * an append for which memory runs out, or that would make the text longer
 * than STRBUF_MAX_LEN, changes nothing and answers HK_ERR_NO_ROOM. */
#ifndef HUBKIT_STR_BUF_H
#define HUBKIT_STR_BUF_H

#include <stdint.h>

#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct StrBuf StrBuf;

enum { STRBUF_MAX_LEN = 0x3FFFFFFF };

/* A new empty text with room for initialSize characters (below 1: a small
 * default); null when memory runs out. */
HK_API StrBuf *StrBuf_new(int initialSize);
HK_API void StrBuf_delete(StrBuf *sb);
/* Empties the text; its room is kept. */
HK_API void StrBuf_clear(StrBuf *sb);
/* Characters in the text (0 for null). */
HK_API int StrBuf_len(const StrBuf *sb);
/* The terminated text ("" for null); valid until the next change. */
HK_API const char *StrBuf_str(const StrBuf *sb);
/* Appends one character (c taken as a byte). New length or negative. */
HK_API int StrBuf_appendChar(StrBuf *sb, int c);
/* Appends a terminated text (null: nothing). New length or negative. */
HK_API int StrBuf_appendChars(StrBuf *sb, const char *text);
/* Appends count bytes (which may hold zeros). New length or negative. */
HK_API int StrBuf_appendBuf(StrBuf *sb, const void *bytes, int count);
/* Appends value as an unsigned decimal number. New length or negative. */
HK_API int StrBuf_appendUint32(StrBuf *sb, uint32_t value);

HK_END_DECLS

#endif
