// The AT terminal's channel to the link: blocks received from the Sock
// under a deadline, one byte at a time out of them (put-back bytes first),
// and whole sends. It knows nothing of lines or commands.
#pragma once

#include <cstdint>

#include "hubkit/sock.h"

namespace hk::at {

constexpr int kChanInSize = 1024;  // one receive block
constexpr int kChanBackSize = 16;  // bytes that can be put back

// Whether the deadline has come (at it, or after it).
bool deadlinePassed(uint64_t deadline);
// Strictly after the deadline: at the deadline itself what has arrived is
// still taken (a terminal time-out of 0 reads what is there).
bool pastDeadline(uint64_t deadline);

struct Channel {
    Sock *sock;
    unsigned char in[kChanInSize];
    int inPos, inLen;
    unsigned char back[kChanBackSize];
    int backCount;
    int linkClosed;  // sticky until clearFault

    // One byte of input: put-back bytes first, then the bytes of the last
    // block; then, once a deadline (nonzero) has passed, none. single: one
    // recv of the transport at most (waiting at most capMs where the
    // transport allows); otherwise recv until the deadline. A deadline of 0
    // leaves the transport's own receive time-out. The byte (0..255),
    // HK_ERR_TIMEOUT, AT_TE_LINK_CLOSED, or a negative transport code.
    int fetch(bool single, uint64_t deadline, int capMs = 0);
    // Copies up to max unread bytes of the last block (none while bytes are
    // put back) into out; the number copied.
    int takeBuffered(unsigned char *out, int max);
    // Puts c back in front of the input: 0, or HK_ERR_NO_ROOM when full.
    int putBack(int c);
    void dropPutBack() { backCount = 0; }
    // Drops every unread byte held (put-back bytes and the last block).
    void dropInput();
    void clearFault() { linkClosed = 0; }
    // Sends all len bytes: len, or HK_ERR_TIMEOUT when the
    // write failed, HK_ERR_LINK_CLOSED when the link closed.
    int send(const char *data, int len);

private:
    int recvBounded(uint64_t deadline, int capMs);
};

// The terminal's code for a closed link as its readers report it.
int mapFault(int r);

}  // namespace hk::at
