/* MemBuf: a growable memory buffer that is also a file object (AbsFile).
 *
 * A MemBuf pointer is an AbsFile pointer (MemBuf_file); its table works as
 * described in abs_file.h. Writing at the position overwrites and extends the
 * content; the buffer grows when a write needs room: by the step given to
 * MemBuf_new, or, after MemBuf_ctrlDoubleExpand (buf, 1), by doubling its
 * room (at least as far as the write needs). The bytes are always followed
 * by a zero byte that does not count in the size, so a buffer holding text
 * can be read with the string functions through MemBuf_buf.
 *
 * Seeking outside 0..size is refused (HK_ERR_BAD_ARG). A write that would
 * take the buffer beyond MEMBUF_MAX_SIZE bytes, or for which memory runs out,
 * writes nothing and answers HK_ERR_NO_ROOM. Release: word 1 or
 * MemBuf_delete. */
#ifndef HUBKIT_MEM_BUF_H
#define HUBKIT_MEM_BUF_H

#include "abs_file.h"
#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct MemBuf MemBuf;

enum { MEMBUF_MAX_SIZE = 0x40000000 };

/* A new empty buffer with room for initialSize bytes, growing by step bytes
 * (a step below 1 grows by exactly what each write needs). Null when memory
 * runs out or initialSize is negative or above MEMBUF_MAX_SIZE. */
HK_API MemBuf *MemBuf_new(int initialSize, int step);
/* Frees the buffer (same as its release word). Null is ignored. */
HK_API void MemBuf_delete(MemBuf *buf);
/* Nonzero on: grow by doubling from now on; 0: back to the step. Returns 0,
 * or HK_ERR_BAD_ARG for a null buffer. */
HK_API int MemBuf_ctrlDoubleExpand(MemBuf *buf, int on);
/* The content bytes (followed by a zero byte); valid until the next write. */
HK_API char *MemBuf_buf(MemBuf *buf);
/* Bytes of content. */
HK_API int MemBuf_len(const MemBuf *buf);
/* Empties the buffer and goes back to the start; its room is kept. */
HK_API void MemBuf_clear(MemBuf *buf);

HK_END_DECLS

#ifdef __cplusplus
/* The buffer's file table (a MemBuf begins with it). */
inline AbsFile *MemBuf_file(MemBuf *buf) { return reinterpret_cast<AbsFile *>(buf); }
#else
#  define MemBuf_file(buf) ((AbsFile *)(buf))
#endif

#endif
