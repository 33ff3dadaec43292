// IrDA sockets on Windows (Winsock AF_IRDA). Without an IrDA stack the
// socket cannot be made and connect fails with a link error.
#include <winsock2.h>
#include <af_irda.h>
#include <windows.h>

#include <cstring>
#include <new>

#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "os/port_os.h"

namespace hk::os {

struct IrdaLink {
    SOCKET s;
};

namespace {

bool startWinsock() {
    static bool ok = [] {
        WSADATA d;
        return WSAStartup(MAKEWORD(2, 2), &d) == 0;
    }();
    return ok;
}

// Fills id with the first device found (or checks that device is there).
bool discover(SOCKET s, uint32_t device, int rounds, unsigned char id[4]) {
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) Sleep(1000);
        char buf[sizeof(DEVICELIST) + 7 * sizeof(IRDA_DEVICE_INFO)];
        std::memset(buf, 0, sizeof buf);
        int len = sizeof buf;
        if (getsockopt(s, SOL_IRLMP, IRLMP_ENUMDEVICES, buf, &len) == SOCKET_ERROR) return false;
        DEVICELIST *list = reinterpret_cast<DEVICELIST *>(buf);
        ULONG n = list->numDevice;
        if (n > 8) n = 8;
        for (ULONG i = 0; i < n; ++i) {
            const unsigned char *dev = list->Device[i].irdaDeviceID;
            uint32_t addr = static_cast<uint32_t>(dev[0]) | static_cast<uint32_t>(dev[1]) << 8 |
                            static_cast<uint32_t>(dev[2]) << 16 |
                            static_cast<uint32_t>(dev[3]) << 24;
            if (device == 0 || addr == device) {
                std::memcpy(id, dev, 4);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int irdaOpen(const char *iasClass, uint32_t device, int rounds, IrdaLink **out) {
    *out = nullptr;
    if (!startWinsock()) return HK_ERR_LINK_CLOSED;
    SOCKET s = socket(AF_IRDA, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return HK_ERR_LINK_CLOSED;
    unsigned char id[4];
    if (!discover(s, device, rounds < 1 ? 1 : rounds, id)) {
        closesocket(s);
        return HK_ERR_NO_ANSWER;
    }
    SOCKADDR_IRDA addr{};
    addr.irdaAddressFamily = AF_IRDA;
    std::memcpy(addr.irdaDeviceID, id, 4);
    std::strncpy(addr.irdaServiceName, iasClass, sizeof addr.irdaServiceName - 1);
    if (connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == SOCKET_ERROR) {
        closesocket(s);
        return HK_ERR_NO_ANSWER;
    }
    IrdaLink *l = new (std::nothrow) IrdaLink{s};
    if (!l) {
        closesocket(s);
        return HK_ERR_LINK_CLOSED;
    }
    *out = l;
    return 0;
}

void irdaClose(IrdaLink *l) {
    if (!l) return;
    closesocket(l->s);
    delete l;
}

int irdaRead(IrdaLink *l, void *buf, int max, uint64_t deadline) {
    uint32_t left = DaxVos_remaining(deadline);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(l->s, &set);
    timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
    int r = select(0, &set, nullptr, nullptr, &tv);
    if (r == 0) return HK_ERR_TIMEOUT;
    if (r < 0) return 0;
    int n = recv(l->s, static_cast<char *>(buf), max, 0);
    return n > 0 ? n : 0;
}

int irdaWrite(IrdaLink *l, const void *buf, int len) {
    const char *b = static_cast<const char *>(buf);
    int done = 0;
    while (done < len) {
        int n = send(l->s, b + done, len - done, 0);
        if (n <= 0) return HK_ERR_TIMEOUT;
        done += n;
    }
    return done;
}

}  // namespace hk::os
