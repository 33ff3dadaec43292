// Process-wide state of the adapter library: the table of live adapters and
// the device of the last successful connect, both under the library mutex.
#pragma once

#include "wid_stack.h"

class BluvaneAdapter;

enum { kBvAdapterSlots = 16, kBvNameSize = 256 };

// Library start-up and unload (run by the library's application object).
void BluvaneLib_init();
void BluvaneLib_exit();

// Enters the adapter at the first empty slot; false when all are taken.
bool BluvaneLib_enter(BluvaneAdapter *a);
void BluvaneLib_remove(BluvaneAdapter *a);

// The latest device into addr and name (kBvNameSize); HK_ERR_NOT_FOUND
// when none.
int BluvaneLib_readLatest(BtAddr *addr, char *name);
void BluvaneLib_storeLatest(const BtAddr &addr, const char *name);
// Forgets the latest device when it is this one (name ignoring case).
void BluvaneLib_forgetLatest(const BtAddr &addr, const char *name);
