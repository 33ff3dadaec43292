// Threads, locks and conditions of the operating system, one implementation
// file per system (thread_posix.cpp, thread_win32.cpp).
#pragma once

namespace hk::os {

struct Thread;
struct Lock;
struct Cond;

// A new thread running fn(ctx), or nullptr.
Thread *threadStart(void (*fn)(void *), void *ctx);
// Waits for the thread's end and frees it.
void threadJoin(Thread *t);

// A new free lock that its holder may take again, or nullptr.
Lock *lockNew();
void lockDelete(Lock *l);
void lockAcquire(Lock *l);
void lockRelease(Lock *l);

Cond *condNew();
void condDelete(Cond *c);
// The caller holds l once. ms < 0: no limit. true when woken.
bool condWait(Cond *c, Lock *l, int ms);
void condSignal(Cond *c);
void condBroadcast(Cond *c);

}  // namespace hk::os
