#include "hubkit/hk_result.h"
#include "hubkit/octet_ring_queue.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct OctetRingQueue {
    unsigned char *data = nullptr;
    int size = 0;
    int head = 0;   // next byte to take out
    int count = 0;  // bytes waiting
};

OctetRingQueue *OctetRingQueue_new(int size) {
    if (size < 1) return nullptr;
    OctetRingQueue *q = new (std::nothrow) OctetRingQueue;
    if (!q) return nullptr;
    q->data = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(size)));
    if (!q->data) {
        delete q;
        return nullptr;
    }
    q->size = size;
    return q;
}

void OctetRingQueue_delete(OctetRingQueue *q) {
    if (!q) return;
    std::free(q->data);
    delete q;
}

int OctetRingQueue_put(OctetRingQueue *q, const void *bytes, int count) {
    if (!q || count < 0 || (count > 0 && !bytes)) return HK_ERR_BAD_ARG;
    int n = q->size - q->count;
    if (n > count) n = count;
    const unsigned char *src = static_cast<const unsigned char *>(bytes);
    int tail = (q->head + q->count) % q->size;
    int first = q->size - tail;  // room before the end of storage
    if (first > n) first = n;
    if (first > 0) std::memcpy(q->data + tail, src, static_cast<size_t>(first));
    if (n > first) std::memcpy(q->data, src + first, static_cast<size_t>(n - first));
    q->count += n;
    return n;
}

int OctetRingQueue_get(OctetRingQueue *q, void *buf, int max) {
    if (!q || max < 0 || (max > 0 && !buf)) return HK_ERR_BAD_ARG;
    int n = q->count < max ? q->count : max;
    unsigned char *dst = static_cast<unsigned char *>(buf);
    int first = q->size - q->head;
    if (first > n) first = n;
    if (first > 0) std::memcpy(dst, q->data + q->head, static_cast<size_t>(first));
    if (n > first) std::memcpy(dst + first, q->data, static_cast<size_t>(n - first));
    q->head = (q->head + n) % q->size;
    q->count -= n;
    if (q->count == 0) q->head = 0;
    return n;
}

int OctetRingQueue_count(const OctetRingQueue *q) { return q ? q->count : 0; }

int OctetRingQueue_room(const OctetRingQueue *q) { return q ? q->size - q->count : 0; }

void OctetRingQueue_clear(OctetRingQueue *q) {
    if (!q) return;
    q->head = 0;
    q->count = 0;
}
