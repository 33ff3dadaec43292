/* Threads, locks and waits of the base library, for every module of the
 * system and its tests. On Windows they sit on the calls that every
 * supported system has (_beginthreadex, critical sections, events), so no
 * threading runtime of the compiler is needed.
 *
 * DaxThread_start (fn, ctx): runs fn(ctx) on a new thread; null when the
 * system has no thread to give. DaxThread_join waits for the thread's end
 * and frees it; every started thread is joined exactly once.
 * DaxThread_selfId: a nonzero identity of the calling thread, unique among
 * the live threads.
 *
 * DaxLock: a lock for short sections. The thread that holds it may take it
 * again; it is free when that thread has released it as often as it took
 * it. Releasing a lock that the calling thread does not hold is a caller's
 * fault.
 *
 * DaxCond: a condition to wait for under a DaxLock, which the waiter holds
 * exactly once. DaxCond_wait releases the lock, waits until it is woken or
 * ms milliseconds of the system's time have passed (ms negative: no limit),
 * and takes the lock again before it returns: 0 when woken, HK_ERR_TIMEOUT
 * when the wait ran out, HK_ERR_BAD_ARG for a null argument. A wait may also
 * end without a wake-up; waiters check their own condition again.
 * DaxCond_signal wakes one waiter, DaxCond_broadcast all of them. */
#ifndef HUBKIT_DAX_THREAD_H
#define HUBKIT_DAX_THREAD_H

#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct DaxThread DaxThread;
typedef void (*DaxThreadFn)(void *ctx);

HK_API DaxThread *DaxThread_start(DaxThreadFn fn, void *ctx);
HK_API void DaxThread_join(DaxThread *t);
HK_API unsigned long DaxThread_selfId(void);

typedef struct DaxLock DaxLock;

/* A new free lock, or null when the system has none to give. */
HK_API DaxLock *DaxLock_new(void);
HK_API void DaxLock_delete(DaxLock *l);
HK_API void DaxLock_acquire(DaxLock *l);
HK_API void DaxLock_release(DaxLock *l);

typedef struct DaxCond DaxCond;

HK_API DaxCond *DaxCond_new(void);
HK_API void DaxCond_delete(DaxCond *c);
HK_API int DaxCond_wait(DaxCond *c, DaxLock *l, int ms);
HK_API void DaxCond_signal(DaxCond *c);
HK_API void DaxCond_broadcast(DaxCond *c);

HK_END_DECLS

#endif
