#include <windows.h>

#include <new>

#include "mutex_os.h"

namespace hk::os {

// A kernel mutex: recursive for its owner and able to wait with a limit.
struct Mutex {
    HANDLE h;
};

Mutex *mutexNew() {
    HANDLE h = CreateMutexA(nullptr, FALSE, nullptr);
    if (!h) return nullptr;
    Mutex *m = new (std::nothrow) Mutex;
    if (!m) {
        CloseHandle(h);
        return nullptr;
    }
    m->h = h;
    return m;
}

void mutexDelete(Mutex *m) {
    if (!m) return;
    CloseHandle(m->h);
    delete m;
}

bool mutexLock(Mutex *m, int ms) {
    DWORD wait = ms < 0 ? INFINITE : static_cast<DWORD>(ms);
    DWORD rc = WaitForSingleObject(m->h, wait);
    // An abandoned mutex (its owner ended) is ours now as well.
    return rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED;
}

void mutexUnlock(Mutex *m) { ReleaseMutex(m->h); }

unsigned long threadId() { return static_cast<unsigned long>(GetCurrentThreadId()); }

}  // namespace hk::os
