// Threads, locks and conditions on the calls that Windows 98 and every later
// system has: _beginthreadex, critical sections and auto-reset events.
// (Condition variables of the system itself begin with Vista.)
#include <windows.h>
#include <process.h>

#include <new>

#include "thread_os.h"

namespace hk::os {

struct Thread {
    HANDLE h;
    void (*fn)(void *);
    void *ctx;
};

struct Lock {
    CRITICAL_SECTION cs;
};

namespace {

// One waiting thread: its own event, set by the thread that wakes it.
struct Waiter {
    HANDLE ev;
    bool woken;
    Waiter *next;
};

unsigned __stdcall threadMain(void *arg) {
    Thread *t = static_cast<Thread *>(arg);
    t->fn(t->ctx);
    return 0;
}

}  // namespace

// The waiters in the order they began to wait, guarded by their own section.
struct Cond {
    CRITICAL_SECTION guard;
    Waiter *head;
    Waiter *tail;
};

Thread *threadStart(void (*fn)(void *), void *ctx) {
    Thread *t = new (std::nothrow) Thread;
    if (!t) return nullptr;
    t->fn = fn;
    t->ctx = ctx;
    uintptr_t h = _beginthreadex(nullptr, 0, threadMain, t, 0, nullptr);
    if (h == 0) {
        delete t;
        return nullptr;
    }
    t->h = reinterpret_cast<HANDLE>(h);
    return t;
}

void threadJoin(Thread *t) {
    WaitForSingleObject(t->h, INFINITE);
    CloseHandle(t->h);
    delete t;
}

Lock *lockNew() {
    Lock *l = new (std::nothrow) Lock;
    if (!l) return nullptr;
    InitializeCriticalSection(&l->cs);
    return l;
}

void lockDelete(Lock *l) {
    DeleteCriticalSection(&l->cs);
    delete l;
}

void lockAcquire(Lock *l) { EnterCriticalSection(&l->cs); }
void lockRelease(Lock *l) { LeaveCriticalSection(&l->cs); }

Cond *condNew() {
    Cond *c = new (std::nothrow) Cond;
    if (!c) return nullptr;
    InitializeCriticalSection(&c->guard);
    c->head = c->tail = nullptr;
    return c;
}

void condDelete(Cond *c) {
    DeleteCriticalSection(&c->guard);
    delete c;
}

bool condWait(Cond *c, Lock *l, int ms) {
    Waiter w;
    w.ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    w.woken = false;
    w.next = nullptr;
    if (!w.ev) {
        // No event to wait on: give the other threads a turn and let the
        // caller check its condition again.
        LeaveCriticalSection(&l->cs);
        Sleep(1);
        EnterCriticalSection(&l->cs);
        return false;
    }
    EnterCriticalSection(&c->guard);
    if (c->tail)
        c->tail->next = &w;
    else
        c->head = &w;
    c->tail = &w;
    LeaveCriticalSection(&c->guard);

    LeaveCriticalSection(&l->cs);
    WaitForSingleObject(w.ev, ms < 0 ? INFINITE : static_cast<DWORD>(ms));
    EnterCriticalSection(&l->cs);

    EnterCriticalSection(&c->guard);
    bool woken = w.woken;
    if (!woken) {
        // Ran out: leave the queue before the event goes away.
        Waiter *prev = nullptr;
        for (Waiter *p = c->head; p; prev = p, p = p->next) {
            if (p != &w) continue;
            if (prev)
                prev->next = p->next;
            else
                c->head = p->next;
            if (c->tail == p) c->tail = prev;
            break;
        }
    }
    LeaveCriticalSection(&c->guard);
    CloseHandle(w.ev);
    return woken;
}

namespace {

// Under the guard: takes the first waiter off the queue and wakes it.
bool wakeFirst(Cond *c) {
    Waiter *w = c->head;
    if (!w) return false;
    c->head = w->next;
    if (!c->head) c->tail = nullptr;
    w->woken = true;
    SetEvent(w->ev);
    return true;
}

}  // namespace

void condSignal(Cond *c) {
    EnterCriticalSection(&c->guard);
    wakeFirst(c);
    LeaveCriticalSection(&c->guard);
}

void condBroadcast(Cond *c) {
    EnterCriticalSection(&c->guard);
    while (wakeFirst(c)) {
    }
    LeaveCriticalSection(&c->guard);
}

}  // namespace hk::os
