/* AbsFileMem: a file object (AbsFile) over memory that the caller owns.
 *
 * AbsFileMem_new (buf, capacity) makes a writable file over capacity bytes at
 * buf: it starts empty at position 0; writes and printf fill the storage and
 * never go beyond capacity (a write that does not fit writes nothing and
 * answers HK_ERR_NO_ROOM). A buffer that the caller zeroed beforehand
 * therefore keeps a terminating zero after the text while the text is shorter
 * than capacity. With a null buf (capacity 0) the file is empty until it is
 * pointed at bytes with AbsFileMem_reset.
 *
 * AbsFileMem_reset (file, bytes, length) points the file at length bytes for
 * reading: size length, position 0; such a file refuses writes
 * (HK_ERR_WRONG_STATE) and never changes the bytes. Seeking outside 0..size
 * is refused (HK_ERR_BAD_ARG). The file never frees the memory it is over.
 * Release: word 1 or AbsFileMem_delete. */
#ifndef HUBKIT_ABS_FILE_MEM_H
#define HUBKIT_ABS_FILE_MEM_H

#include "abs_file.h"
#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct AbsFileMem AbsFileMem;

/* Null when memory runs out, capacity is negative, or buf is null with a
 * capacity above 0. */
HK_API AbsFileMem *AbsFileMem_new(void *buf, int capacity);
HK_API void AbsFileMem_delete(AbsFileMem *f);
/* 0, or HK_ERR_BAD_ARG for a null file, a negative length, or null bytes with
 * a length above 0 (the file is then left as it was). */
HK_API int AbsFileMem_reset(AbsFileMem *f, const void *bytes, int length);

HK_END_DECLS

#ifdef __cplusplus
/* The file's table (an AbsFileMem begins with it). */
inline AbsFile *AbsFileMem_file(AbsFileMem *f) { return reinterpret_cast<AbsFile *>(f); }
#else
#  define AbsFileMem_file(f) ((AbsFile *)(f))
#endif

#endif
