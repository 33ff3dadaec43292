// Exports of the Bluetooth adapter library Bluvane.
#pragma once

#include "hubkit/sock.h"

#if defined(_WIN32)
#  define BLUVANE_EXPORT __declspec(dllexport)
#else
#  define BLUVANE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// A new adapter for the service type (1 serial port, 2 OBEX file transfer,
// 3 IrMC sync, 4 OBEX object push) and the service-name filter (null or
// empty: the first service record); its Sock, or null when memory runs out
// or the service type is none of those.
BLUVANE_EXPORT Sock *WidBt_new(int serviceType, const char *nameFilter);
// Open and close the driver interface of the Bluetooth stack: sdk_init
// answers 0, or negative when there is no stack.
BLUVANE_EXPORT int sdk_init(void);
BLUVANE_EXPORT void sdk_close(void);
}
