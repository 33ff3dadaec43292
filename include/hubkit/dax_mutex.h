/* DaxMutex: a recursive mutex. The thread that holds it may lock it again;
 * it is released when that thread has unlocked it as often as it locked it.
 *
 * DaxMutex_lock (mutex, ms): ms -1 (or any negative) waits without limit,
 * 0 only tries, above 0 waits at most that long for another thread to let
 * it go (a wait on another thread, measured by the operating system).
 * Answers 0 when locked, HK_ERR_TIMEOUT when the wait ran out, HK_ERR_BAD_ARG
 * for a null mutex. DaxMutex_unlock answers 0, or HK_ERR_WRONG_STATE when the
 * calling thread does not hold the mutex (nothing changes then),
 * HK_ERR_BAD_ARG for a null mutex. Deleting a mutex that is held is a
 * caller's fault. */
#ifndef HUBKIT_DAX_MUTEX_H
#define HUBKIT_DAX_MUTEX_H

#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct DaxMutex DaxMutex;

/* A new unlocked mutex, or null when the system has none to give. */
HK_API DaxMutex *DaxMutex_new(void);
HK_API void DaxMutex_delete(DaxMutex *m);
HK_API int DaxMutex_lock(DaxMutex *m, int ms);
HK_API int DaxMutex_unlock(DaxMutex *m);

HK_END_DECLS

#endif
