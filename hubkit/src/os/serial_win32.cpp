// Serial ports on Windows (Win32 COM).
#include <windows.h>

#include <cstdio>
#include <new>

#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "os/port_os.h"

namespace hk::os {

struct SerialPort {
    HANDLE h;
    DWORD timeoutSet;  // the read time-out constant now in force
};

namespace {

void applyReadTimeout(SerialPort *p, DWORD ms) {
    if (ms == 0) ms = 1;
    if (p->timeoutSet == ms) return;
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = ms;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = 0;
    if (SetCommTimeouts(p->h, &t)) p->timeoutSet = ms;
}

}  // namespace

int serialOpen(const char *path, int baud, int rxTimeoutMs, SerialPort **out) {
    *out = nullptr;
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return HK_ERR_LINK_CLOSED;
    SetupComm(h, 4096, 4096);  // a driver may refuse the sizes; the defaults do
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(h, &dcb)) {
        dcb.BaudRate = static_cast<DWORD>(baud);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        SetCommState(h, &dcb);  // a virtual port may refuse line settings
    }
    EscapeCommFunction(h, SETDTR);  // "not supported" on some ports: fine
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    SerialPort *p = new (std::nothrow) SerialPort{h, 0};
    if (!p) {
        CloseHandle(h);
        return HK_ERR_LINK_CLOSED;
    }
    applyReadTimeout(p, static_cast<DWORD>(rxTimeoutMs));
    *out = p;
    return 0;
}

void serialClose(SerialPort *p) {
    if (!p) return;
    CloseHandle(p->h);
    delete p;
}

void serialSetRxTimeout(SerialPort *p, int ms) {
    if (p) applyReadTimeout(p, static_cast<DWORD>(ms < 0 ? 0 : ms));
}

namespace {

// Bytes waiting in the driver's receive queue (0 when unknown).
DWORD queued(SerialPort *p) {
    DWORD errors = 0;
    COMSTAT st{};
    if (!ClearCommError(p->h, &errors, &st)) return 0;
    return st.cbInQue;
}

}  // namespace

// Reads what has arrived; with nothing there, waits for the first byte at
// most until the deadline (the port's read time-outs), then takes what
// came with it. Only counts that are there are asked for, so no driver
// waits for a full buffer.
int serialRead(SerialPort *p, void *buf, int max, uint64_t deadline) {
    char *b = static_cast<char *>(buf);
    DWORD want = queued(p);
    DWORD got = 0;
    if (want > 0) {
        if (want > static_cast<DWORD>(max)) want = static_cast<DWORD>(max);
        if (!ReadFile(p->h, b, want, &got, nullptr)) return 0;
        return got > 0 ? static_cast<int>(got) : HK_ERR_TIMEOUT;
    }
    applyReadTimeout(p, DaxVos_remaining(deadline));
    if (!ReadFile(p->h, b, 1, &got, nullptr)) return 0;
    if (got == 0) return HK_ERR_TIMEOUT;
    int n = 1;
    want = queued(p);
    if (want > 0 && max > 1) {
        if (want > static_cast<DWORD>(max - 1)) want = static_cast<DWORD>(max - 1);
        DWORD more = 0;
        if (ReadFile(p->h, b + 1, want, &more, nullptr)) n += static_cast<int>(more);
    }
    return n;
}

int serialWrite(SerialPort *p, const void *buf, int len) {
    const char *b = static_cast<const char *>(buf);
    int done = 0;
    while (done < len) {
        DWORD n = 0;
        if (!WriteFile(p->h, b + done, static_cast<DWORD>(len - done), &n, nullptr) || n == 0)
            return HK_ERR_TIMEOUT;
        done += static_cast<int>(n);
    }
    return done;
}

void serialDefaultPath(int port, char *out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "\\\\.\\COM%d", port);
}

}  // namespace hk::os
