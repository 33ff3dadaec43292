// Serial-port and IrDA-socket services of the base library's transports,
// one implementation file per operating system (serial_posix.cpp,
// serial_win32.cpp, irda_posix.cpp, irda_win32.cpp).
//
// Waits are bounded by a deadline on the DaxVos clock; a wait that ends
// without data gives HK_ERR_TIMEOUT at once (also when a virtual clock stands still).
#pragma once
#include <cstdint>

namespace hk::os {

struct SerialPort;
struct IrdaLink;

// ---- serial ----
// Opens the device at path with baud, 8N1, no flow control, raw; raises
// DTR and RTS where the device offers modem lines. 0, or HK_ERR_LINK_CLOSED when
// the device cannot be opened or configured.
int serialOpen(const char *path, int baud, int rxTimeoutMs, SerialPort **out);
void serialClose(SerialPort *p);
// New receive time-out of an open port (Windows: the port's read
// time-outs; POSIX: nothing to do, each read waits by its deadline).
void serialSetRxTimeout(SerialPort *p, int ms);
// Bytes read (1..max); 0 when the line went away; HK_ERR_TIMEOUT
// nothing before the deadline.
int serialRead(SerialPort *p, void *buf, int max, uint64_t deadline);
// Bytes written (len), or HK_ERR_TIMEOUT when the write fails.
int serialWrite(SerialPort *p, const void *buf, int len);
// The device path of COM port number port ("/dev/ttyS0" for 1;
// "\\\\.\\COM1"), written into out (size bytes).
void serialDefaultPath(int port, char *out, int size);

// ---- IrDA ----
// Discovers a device (device 0: the first found; up to rounds rounds of
// discovery, 1000 ms apart) and connects to the IAS class. 0, HK_ERR_NO_ANSWER when
// no device or the class did not answer, HK_ERR_LINK_CLOSED without an IrDA
// stack.
int irdaOpen(const char *iasClass, uint32_t device, int rounds, IrdaLink **out);
void irdaClose(IrdaLink *l);
int irdaRead(IrdaLink *l, void *buf, int max, uint64_t deadline);
int irdaWrite(IrdaLink *l, const void *buf, int len);

}  // namespace hk::os
