// Makers of the transports of the phone link. By default they are the base
// library's serial and IrDA transports; a test installs makers of its own
// (a simulated phone's Sock).
#pragma once

#include "hubkit/sock.h"

struct LinkTransports {
    // Serial transport for COM port number port at baud; null on failure.
    Sock *(*newSerial)(void *ctx, int port, int baud);
    // IrDA transport at baud (0 allowed), with the discovery retries off;
    // null on failure.
    Sock *(*newIrda)(void *ctx, int baud);
    void *ctx;
};

// The makers in use.
const LinkTransports *LinkTransports_get();
// Installs makers for the whole process (null: the base library's again).
void LinkTransports_set(const LinkTransports *t);
