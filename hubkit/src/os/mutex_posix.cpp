#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <new>

#include "mutex_os.h"

namespace hk::os {

struct Mutex {
    pthread_mutex_t m;
};

Mutex *mutexNew() {
    Mutex *m = new (std::nothrow) Mutex;
    if (!m) return nullptr;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&m->m, &a);
    pthread_mutexattr_destroy(&a);
    if (rc != 0) {
        delete m;
        return nullptr;
    }
    return m;
}

void mutexDelete(Mutex *m) {
    if (!m) return;
    pthread_mutex_destroy(&m->m);
    delete m;
}

bool mutexLock(Mutex *m, int ms) {
    if (ms < 0) return pthread_mutex_lock(&m->m) == 0;
    if (ms == 0) return pthread_mutex_trylock(&m->m) == 0;
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    int rc;
    do {
        rc = pthread_mutex_timedlock(&m->m, &until);
    } while (rc == EINTR);
    return rc == 0;
}

void mutexUnlock(Mutex *m) { pthread_mutex_unlock(&m->m); }

unsigned long threadId() {
    // Any unique nonzero value per live thread will do: the address of a
    // thread-local object.
    static thread_local char marker;
    return reinterpret_cast<unsigned long>(&marker);
}

}  // namespace hk::os
