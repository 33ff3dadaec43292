// The AT terminal's channel: bounded receive, byte fetch, send.
#include "at/at_chan.h"

#include <cstring>

#include "hubkit/at_te.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"

namespace hk::at {

bool deadlinePassed(uint64_t deadline) { return DaxVos_now() >= deadline; }
bool pastDeadline(uint64_t deadline) { return DaxVos_now() > deadline; }

// One recv of the transport. With a deadline (nonzero), a transport whose
// own receive time-out can be shortened waits at most the time left (and at
// most capMs when given), so a wait ends within one transport step of its
// deadline; a transport without that setting, or with a shorter time-out,
// keeps its own.
int Channel::recvBounded(uint64_t deadline, int capMs) {
    Sock *s = sock;
    if (deadline == 0) return s->recv(s, in, kChanInSize, 0);
    int limit = static_cast<int>(DaxVos_remaining(deadline));
    if (capMs > 0 && capMs < limit) limit = capMs;
    return DaxSock_recvWithin(s, in, kChanInSize, limit);
}

int Channel::fetch(bool single, uint64_t deadline, int capMs) {
    if (backCount > 0) return back[--backCount];
    if (inPos < inLen) return in[inPos++];
    if (linkClosed) return AT_TE_LINK_CLOSED;
    Sock *s = sock;
    if (!s || !s->recv) return AT_TE_LINK_CLOSED;
    // A link that keeps sending (lines without a final result, bytes
    // without a line end) ends the wait at its deadline all the same.
    if (deadline != 0 && pastDeadline(deadline)) return HK_ERR_TIMEOUT;
    for (;;) {
        uint64_t before = DaxVos_now();
        int r = recvBounded(deadline, capMs);
        if (r > 0) {
            if (r > kChanInSize) r = kChanInSize;  // a transport may not exceed the ask
            inLen = r;
            inPos = 1;
            return in[0];
        }
        if (r == 0) {
            linkClosed = 1;
            return AT_TE_LINK_CLOSED;
        }
        if (r != HK_ERR_TIMEOUT) return r;
        if (single) return HK_ERR_TIMEOUT;
        if (deadlinePassed(deadline)) return HK_ERR_TIMEOUT;
        if (DaxVos_now() == before) {
            // A transport that times out without waiting: pause a little so
            // the deadline is reached on any clock.
            uint32_t left = DaxVos_remaining(deadline);
            DaxVos_delay(static_cast<int>(left < 10 ? left : 10));
        }
    }
}

int Channel::takeBuffered(unsigned char *out, int max) {
    if (backCount > 0 || inPos >= inLen || max < 1) return 0;
    int take = inLen - inPos;
    if (take > max) take = max;
    std::memcpy(out, in + inPos, static_cast<size_t>(take));
    inPos += take;
    return take;
}

int Channel::putBack(int c) {
    if (backCount >= kChanBackSize) return HK_ERR_NO_ROOM;
    back[backCount++] = static_cast<unsigned char>(c);
    return 0;
}

void Channel::dropInput() {
    backCount = 0;
    inPos = inLen = 0;
}

int Channel::send(const char *data, int len) {
    Sock *s = sock;
    if (!s || !s->send) return HK_ERR_LINK_CLOSED;
    int done = 0;
    while (done < len) {
        int r = s->send(s, data + done, len - done, 0);
        if (r == 0) return HK_ERR_LINK_CLOSED;
        if (r < 0) return r == HK_ERR_LINK_CLOSED ? HK_ERR_LINK_CLOSED : HK_ERR_TIMEOUT;
        if (r > len - done) r = len - done;
        done += r;
    }
    return done;
}

int mapFault(int r) { return r == AT_TE_LINK_CLOSED ? HK_ERR_LINK_CLOSED : r; }

}  // namespace hk::at
