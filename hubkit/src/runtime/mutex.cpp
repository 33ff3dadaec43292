#include "hubkit/dax_mutex.h"

#include <atomic>
#include <new>

#include "hubkit/hk_result.h"
#include "os/mutex_os.h"

// The owner and depth are kept here so that an unlock by a thread that does
// not hold the mutex is refused instead of corrupting the system object.
struct DaxMutex {
    hk::os::Mutex *os = nullptr;
    std::atomic<unsigned long> owner{0};
    int depth = 0;  // only touched by the owner
};

DaxMutex *DaxMutex_new(void) {
    hk::os::Mutex *os = hk::os::mutexNew();
    if (!os) return nullptr;
    DaxMutex *m = new (std::nothrow) DaxMutex;
    if (!m) {
        hk::os::mutexDelete(os);
        return nullptr;
    }
    m->os = os;
    return m;
}

void DaxMutex_delete(DaxMutex *m) {
    if (!m) return;
    hk::os::mutexDelete(m->os);
    delete m;
}

int DaxMutex_lock(DaxMutex *m, int ms) {
    if (!m) return HK_ERR_BAD_ARG;
    if (!hk::os::mutexLock(m->os, ms)) return HK_ERR_TIMEOUT;
    m->owner.store(hk::os::threadId());
    ++m->depth;
    return 0;
}

int DaxMutex_unlock(DaxMutex *m) {
    if (!m) return HK_ERR_BAD_ARG;
    if (m->owner.load() != hk::os::threadId() || m->depth == 0) return HK_ERR_WRONG_STATE;
    if (--m->depth == 0) m->owner.store(0);
    hk::os::mutexUnlock(m->os);
    return 0;
}
