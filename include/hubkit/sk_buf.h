/* SkBuf: a packet buffer with room in front of and behind its data, as the
 * OBEX client builds and receives packets in it.
 *
 *   head <= data <= tail <= end;  len == tail - data
 *   head room = data - head, tail room = end - tail
 *
 * The fields may be read directly; change them only through the functions
 * below (a caller that moves bytes inside the data shortens it with
 * SkBuf_trim). Every function refuses, without changing anything, a request
 * that does not fit. */
#ifndef HUBKIT_SK_BUF_H
#define HUBKIT_SK_BUF_H

#include <stdint.h>

#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct SkBuf {
    uint8_t *head;  /* start of the storage */
    uint8_t *data;  /* first byte of data */
    uint8_t *tail;  /* one past the last byte of data */
    uint8_t *end;   /* one past the storage */
    int len;        /* bytes of data */
} SkBuf;

/* A new empty buffer of size bytes, all of them tail room (data == head);
 * null when size is below 1 or memory runs out. */
HK_API SkBuf *SkBuf_new(int size);
HK_API void SkBuf_delete(SkBuf *sb);
/* Moves the data start of an empty buffer n bytes on, making head room:
 * 0, or HK_ERR_BAD_ARG when the buffer holds data or has less than n bytes of
 * tail room. */
HK_API int SkBuf_reserve(SkBuf *sb, int n);
/* Adds n bytes at the tail; answers where they begin (the caller fills
 * them), or null when the tail room is less than n. */
HK_API uint8_t *SkBuf_put(SkBuf *sb, int n);
/* Adds n bytes in front of the data; answers the new data start, or null
 * when the head room is less than n. */
HK_API uint8_t *SkBuf_push(SkBuf *sb, int n);
/* Takes n bytes off the front of the data; answers the new data start, or
 * null when the data is shorter than n. */
HK_API uint8_t *SkBuf_pull(SkBuf *sb, int n);
/* Shortens the data to len bytes: 0, or HK_ERR_BAD_ARG when len is negative
 * or longer than the data. */
HK_API int SkBuf_trim(SkBuf *sb, int len);
/* Empties the buffer: data and tail back at the head. */
HK_API void SkBuf_reset(SkBuf *sb);
HK_API int SkBuf_headroom(const SkBuf *sb);
HK_API int SkBuf_tailroom(const SkBuf *sb);

HK_END_DECLS

#endif
