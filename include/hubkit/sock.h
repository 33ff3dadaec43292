/* Sock: the socket-style function table of one phone link.
 *
 * Eighteen pointer-sized words. Word 0 is the owning transport object; the
 * operations take the table first. Words not listed are null:
 *   1 destroy      closes the link when connected and frees the transport
 *   3 (answers 0)
 *   4 connect      (three zero arguments) 0 or a negative code
 *   5 disconnect   (two zero arguments) 0
 *   9 send         (bytes, count, 0) bytes sent, 0 when not connected,
 *                  HK_ERR_TIMEOUT when the write fails
 *  11 recv         (buffer, maximum, 0) bytes read, 0 when the link is down,
 *                  HK_ERR_TIMEOUT on time-out
 *  14 getsockopt   (level, option, int *value, length)
 *  15 setsockopt   (level, option, int *value, length)
 * Options, level 0xFFFF only (others: HK_ERR_UNKNOWN_OPTION): 1 trace
 * received data, 0x1005 accepted and ignored, 0x1006 receive time-out in ms
 * (raised to at least 3000). */
#ifndef HUBKIT_SOCK_H
#define HUBKIT_SOCK_H

#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct Sock Sock;

enum {
    SOCK_SOL = 0xFFFF,
    SOCK_OPT_TRACE_RX = 1,
    SOCK_OPT_IGNORED = 0x1005,
    SOCK_OPT_RX_TIMEOUT = 0x1006,
    SOCK_MIN_RX_TIMEOUT = 3000
};

struct Sock {
    void *obj;                                                       /* 0 */
    void (*destroy)(Sock *s);                                        /* 1 */
    void *w2;                                                        /* 2 */
    int (*w3)(Sock *s);                                              /* 3 */
    int (*connect)(Sock *s, int a, int b, int c);                    /* 4 */
    int (*disconnect)(Sock *s, int a, int b);                        /* 5 */
    void *w6, *w7, *w8;                                              /* 6-8 */
    int (*send)(Sock *s, const void *buf, int len, int flags);      /* 9 */
    void *w10;                                                       /* 10 */
    int (*recv)(Sock *s, void *buf, int max, int flags);            /* 11 */
    void *w12, *w13;                                                 /* 12-13 */
    int (*getsockopt)(Sock *s, int level, int opt, int *value, int len); /* 14 */
    int (*setsockopt)(Sock *s, int level, int opt, int *value, int len); /* 15 */
    void *w16, *w17;                                                 /* 16-17 */
};

HK_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(Sock) == 18 * sizeof(void *), "Sock is 18 words");
#endif

#endif
