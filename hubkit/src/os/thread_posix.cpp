#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <new>

#include "thread_os.h"

namespace hk::os {

struct Thread {
    pthread_t t;
    void (*fn)(void *);
    void *ctx;
};

struct Lock {
    pthread_mutex_t m;
};

struct Cond {
    pthread_cond_t c;
};

namespace {

void *threadMain(void *arg) {
    Thread *t = static_cast<Thread *>(arg);
    t->fn(t->ctx);
    return nullptr;
}

}  // namespace

Thread *threadStart(void (*fn)(void *), void *ctx) {
    Thread *t = new (std::nothrow) Thread;
    if (!t) return nullptr;
    t->fn = fn;
    t->ctx = ctx;
    if (pthread_create(&t->t, nullptr, threadMain, t) != 0) {
        delete t;
        return nullptr;
    }
    return t;
}

void threadJoin(Thread *t) {
    pthread_join(t->t, nullptr);
    delete t;
}

Lock *lockNew() {
    Lock *l = new (std::nothrow) Lock;
    if (!l) return nullptr;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&l->m, &a);
    pthread_mutexattr_destroy(&a);
    if (rc != 0) {
        delete l;
        return nullptr;
    }
    return l;
}

void lockDelete(Lock *l) {
    pthread_mutex_destroy(&l->m);
    delete l;
}

void lockAcquire(Lock *l) { pthread_mutex_lock(&l->m); }
void lockRelease(Lock *l) { pthread_mutex_unlock(&l->m); }

Cond *condNew() {
    Cond *c = new (std::nothrow) Cond;
    if (!c) return nullptr;
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&c->c, &a);
    pthread_condattr_destroy(&a);
    if (rc != 0) {
        delete c;
        return nullptr;
    }
    return c;
}

void condDelete(Cond *c) {
    pthread_cond_destroy(&c->c);
    delete c;
}

bool condWait(Cond *c, Lock *l, int ms) {
    if (ms < 0) return pthread_cond_wait(&c->c, &l->m) == 0;
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    return pthread_cond_timedwait(&c->c, &l->m, &until) == 0;
}

void condSignal(Cond *c) { pthread_cond_signal(&c->c); }
void condBroadcast(Cond *c) { pthread_cond_broadcast(&c->c); }

}  // namespace hk::os
