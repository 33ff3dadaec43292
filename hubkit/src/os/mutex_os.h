// Recursive mutex of the operating system, one implementation file per
// system (mutex_posix.cpp, mutex_win32.cpp).
#pragma once

namespace hk::os {

struct Mutex;

// A new recursive mutex, or nullptr.
Mutex *mutexNew();
void mutexDelete(Mutex *m);
// ms < 0: no limit; 0: try once; > 0: at most ms. true when locked.
bool mutexLock(Mutex *m, int ms);
void mutexUnlock(Mutex *m);
// Nonzero identity of the calling thread.
unsigned long threadId();

}  // namespace hk::os
