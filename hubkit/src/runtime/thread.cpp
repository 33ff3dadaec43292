#include "hubkit/dax_thread.h"

#include "hubkit/hk_result.h"
#include "os/mutex_os.h"
#include "os/thread_os.h"

// The public handles are the system objects themselves.
namespace {

hk::os::Thread *os(DaxThread *t) { return reinterpret_cast<hk::os::Thread *>(t); }
hk::os::Lock *os(DaxLock *l) { return reinterpret_cast<hk::os::Lock *>(l); }
hk::os::Cond *os(DaxCond *c) { return reinterpret_cast<hk::os::Cond *>(c); }

}  // namespace

DaxThread *DaxThread_start(DaxThreadFn fn, void *ctx) {
    if (!fn) return nullptr;
    return reinterpret_cast<DaxThread *>(hk::os::threadStart(fn, ctx));
}

void DaxThread_join(DaxThread *t) {
    if (t) hk::os::threadJoin(os(t));
}

unsigned long DaxThread_selfId(void) { return hk::os::threadId(); }

DaxLock *DaxLock_new(void) { return reinterpret_cast<DaxLock *>(hk::os::lockNew()); }

void DaxLock_delete(DaxLock *l) {
    if (l) hk::os::lockDelete(os(l));
}

void DaxLock_acquire(DaxLock *l) {
    if (l) hk::os::lockAcquire(os(l));
}

void DaxLock_release(DaxLock *l) {
    if (l) hk::os::lockRelease(os(l));
}

DaxCond *DaxCond_new(void) { return reinterpret_cast<DaxCond *>(hk::os::condNew()); }

void DaxCond_delete(DaxCond *c) {
    if (c) hk::os::condDelete(os(c));
}

int DaxCond_wait(DaxCond *c, DaxLock *l, int ms) {
    if (!c || !l) return HK_ERR_BAD_ARG;
    return hk::os::condWait(os(c), os(l), ms) ? 0 : HK_ERR_TIMEOUT;
}

void DaxCond_signal(DaxCond *c) {
    if (c) hk::os::condSignal(os(c));
}

void DaxCond_broadcast(DaxCond *c) {
    if (c) hk::os::condBroadcast(os(c));
}
