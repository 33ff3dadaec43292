// Common object of the base library's transports (serial, IrDA, TinyTP):
// the Sock table first, then the settings, then the operating-system link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hubkit/sock.h"
#include "os/port_os.h"

struct DaxPort {
    Sock sock;       // word 0 of the table points back at this object
    int kind;        // DAX_KIND_*
    int rxTimeout;   // ms
    int traceRx;     // Sock option 1
    int option;      // IrDA: repeat device discovery (byte offset 84 in
                     // 32-bit builds)
    int port;        // serial port number / TinyTP device
    int baud;
    int rxBufSize;
    int txBufSize;
    int connected;
    char className[64];
    Sock *substitute;  // test seam: a simulator in place of the device
    hk::os::SerialPort *serial;
    hk::os::IrdaLink *irda;
};

static_assert(sizeof(void *) != 4 || offsetof(DaxPort, option) == 84,
              "the IrDA option word lies at byte offset 84");

// Makes a transport of the kind (null on a bad argument or without memory).
DaxPort *DaxPort_make(int kind, int port, int baud, int rxBufSize, int txBufSize);
void DaxPort_free(DaxPort *p);
int DaxPort_setRxTimeout(DaxPort *p, int ms);
