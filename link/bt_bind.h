// Run-time binding of the Bluetooth adapter library (Bluvane) for links
// through the WIDCOMM stack. The state is process-wide: the library, once
// loaded, stays loaded; the message about a missing stack is shown once.
#pragma once

#include "hubkit/sock.h"

// The adapter's factory: service type (1 serial port) and service-name
// filter ("" the first service record); the adapter's Sock or null.
typedef Sock *(*WidBtNewFn)(int serviceType, const char *nameFilter);

// Binds the library: 0 with the factory in *fn, or HK_ERR_FAILED.
int BtBind_bind(WidBtNewFn *fn);

// For tests: forgets the loaded library (without freeing it) and the
// message-shown flag, as in a new process.
void BtBind_resetForTest();
