/* OctetRingQueue: a bounded first-in first-out queue of bytes.
 *
 * It never overwrites bytes that were not taken out: put stores only what
 * fits and answers that count. Not locked: its owner guards it. */
#ifndef HUBKIT_OCTET_RING_QUEUE_H
#define HUBKIT_OCTET_RING_QUEUE_H

#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct OctetRingQueue OctetRingQueue;

/* A queue for at most size bytes; null when size is below 1 or memory runs
 * out. */
HK_API OctetRingQueue *OctetRingQueue_new(int size);
HK_API void OctetRingQueue_delete(OctetRingQueue *q);
/* Stores up to count bytes; answers how many were stored (0 when full),
 * HK_ERR_BAD_ARG for a null queue, negative count or null bytes. */
HK_API int OctetRingQueue_put(OctetRingQueue *q, const void *bytes, int count);
/* Takes up to max bytes out, oldest first; answers how many (0 when empty),
 * HK_ERR_BAD_ARG for bad arguments. */
HK_API int OctetRingQueue_get(OctetRingQueue *q, void *buf, int max);
/* Bytes waiting to be taken out. */
HK_API int OctetRingQueue_count(const OctetRingQueue *q);
/* Bytes that a put can still store. */
HK_API int OctetRingQueue_room(const OctetRingQueue *q);
/* Drops every waiting byte. */
HK_API void OctetRingQueue_clear(OctetRingQueue *q);

HK_END_DECLS

#endif
