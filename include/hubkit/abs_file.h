/* AbsFile: the file object of the base library, a table of operations that
 * take the object first. A memory buffer (MemBuf) and a memory file
 * (AbsFileMem) begin with this table, so their pointers are file pointers
 * too; the host hands in file objects of its own with the same layout.
 *
 * Twelve pointer-sized words:
 *   0 obj       the object itself
 *   1 release   frees the object (a MemBuf handed to the host is released
 *               by the host through this word)
 *   5 read      (buffer, maximum) bytes read, 0 at the end, negative failure
 *   6 write     (bytes, count) count written, negative failure (nothing
 *               written then)
 *   7 printf    (format, ...) characters written, negative failure
 *   8 seek      (offset, origin) 0 or negative; origin ABSFILE_SEEK_SET,
 *               _CUR or _END; (0, ABSFILE_SEEK_SET) goes back to the start
 *   9 position  current position from the start
 *  11 size      bytes in the file
 * Words 2, 3, 4 and 10 are null. */
#ifndef HUBKIT_ABS_FILE_H
#define HUBKIT_ABS_FILE_H

#include "hk_api.h"

HK_BEGIN_DECLS

#if defined(__GNUC__)
#  define HK_ABSFILE_PRINTF __attribute__((format(printf, 2, 3)))
#else
#  define HK_ABSFILE_PRINTF
#endif

typedef struct AbsFile AbsFile;

enum { ABSFILE_SEEK_SET = 0, ABSFILE_SEEK_CUR = 1, ABSFILE_SEEK_END = 2 };

struct AbsFile {
    void *obj;                                                          /* 0 */
    void (*release)(AbsFile *f);                                        /* 1 */
    void *w2, *w3, *w4;                                                 /* 2-4 */
    int (*read)(AbsFile *f, void *buf, int max);                        /* 5 */
    int (*write)(AbsFile *f, const void *buf, int count);               /* 6 */
    int (*printf)(AbsFile *f, const char *fmt, ...) HK_ABSFILE_PRINTF;  /* 7 */
    int (*seek)(AbsFile *f, long offset, int origin);                   /* 8 */
    long (*position)(AbsFile *f);                                       /* 9 */
    void *w10;                                                          /* 10 */
    long (*size)(AbsFile *f);                                           /* 11 */
};

/* Appends the whole content of the disk file at path to dst (through its
 * write word). Returns the bytes copied, HK_ERR_BAD_ARG for a null argument
 * or a null write word, HK_ERR_NOT_FOUND when the disk file cannot be opened,
 * HK_ERR_IO when it cannot be read or a write is short, or the write word's
 * failure. */
HK_API int AbsFile_fromFile(AbsFile *dst, const char *path);
/* Copies src from its current position to its end into dst at dst's
 * position. Returns the bytes copied, HK_ERR_BAD_ARG for a null argument or a
 * null read or write word, or the first failure of a read or write (HK_ERR_IO
 * for a short write). */
HK_API int AbsFile_copy(AbsFile *dst, AbsFile *src);
/* Writes the whole content of f to the trace (Stdout_printf) as text, NUL
 * bytes shown as '.', and a line end when the content does not end with
 * one. The position of f is left where it was. Does nothing while tracing
 * is off, for a null file, or one without read, seek or position words. */
HK_API void AbsFile_dbgOut(AbsFile *f);

HK_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(AbsFile) == 12 * sizeof(void *), "AbsFile is 12 words");
#endif

#endif
