// Link model: a serial line of a given rate between the host and a simulated
// phone endpoint, on the process clock (the virtual clock in tests and
// benchmarks).
//
// It sits in front of any endpoint that presents a Sock (the AT phone model
// of PhoneSim, an OBEX server, ...) and presents a Sock itself:
//   - a send takes the wire time of its bytes (bits per byte / baud) before
//     the endpoint sees them; the line to the phone carries one send after
//     the other;
//   - the endpoint's answer to a send starts at the earliest one phone turn
//     (the configured latency) after the last byte of that send reached it;
//   - each byte from the phone arrives one byte time after the one before;
//     a recv waits until the bytes it returns have arrived, returns the
//     bytes that follow each other on the wire without a pause (up to its
//     maximum) and ends with -12 at its receive time-out when none arrives.
// Time inside the model is kept in nanoseconds; the clock only moves by
// whole milliseconds, the model carries the part below one millisecond, so a
// long session is exact to within one millisecond.
//
// The endpoint must let the model set its receive time-out directly
// (DaxSock_registerTransport, as PhoneSim does) to be polled without waiting;
// without that the model only takes its output in blocking receives.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "hubkit/hk_thread.h"
#include <string>

#include "hubkit/sock.h"

namespace qt_sim {

struct LinkRate {
    int baud = 115200;
    int bitsPerByte = 10;  // start bit, 8 data bits, stop bit
    // The phone's own time per turn: from the last byte of a send until the
    // first byte of its answer may leave the phone.
    uint32_t turnLatencyMs = 0;
};

struct LinkStats {
    uint64_t bytesToPhone = 0;
    uint64_t bytesFromPhone = 0;
    uint64_t sends = 0;
    uint64_t turns = 0;  // answers that followed a send (one latency each)
};

class LinkModel {
public:
    explicit LinkModel(Sock *endpoint, LinkRate rate = LinkRate());
    ~LinkModel();
    LinkModel(const LinkModel &) = delete;
    LinkModel &operator=(const LinkModel &) = delete;

    // The Sock of the line: destroy, connect, disconnect and the options
    // other than the receive time-out go to the endpoint; the receive
    // time-out (the option 0x1006, raised to at least 3000 ms, or the direct
    // setting through DaxSock_setRxTimeout) belongs to the line.
    Sock *sock() { return &sock_; }
    static LinkModel *fromSock(Sock *s);
    Sock *endpoint() const { return endpoint_; }

    const LinkRate &rate() const { return rate_; }
    void setTurnLatency(uint32_t ms);

    LinkStats stats() const;
    void resetStats();
    // The wire time of this many bytes at the line rate, in milliseconds.
    double wireMs(uint64_t bytes) const;
    // The line's clock in nanoseconds (the process clock plus the part below
    // one millisecond that the model carries).
    uint64_t nowNs() const;

    int rxTimeout() const;

private:
    struct Run {
        uint64_t startNs;   // when the first byte starts on the wire
        std::string bytes;  // not yet delivered
        uint64_t sent = 0;  // bytes of the run delivered already
    };

    static void sDestroy(Sock *s);
    static int sW3(Sock *s);
    static int sConnect(Sock *s, int a, int b, int c);
    static int sDisconnect(Sock *s, int a, int b);
    static int sSend(Sock *s, const void *buf, int len, int flags);
    static int sRecv(Sock *s, void *buf, int max, int flags);
    static int sGetOpt(Sock *s, int level, int opt, int *value, int len);
    static int sSetOpt(Sock *s, int level, int opt, int *value, int len);
    static int sRxTimeoutFn(Sock *s, int ms, int set);

    int send(const char *buf, int len);
    int recv(char *buf, int max);
    uint64_t byteNs(uint64_t bytes) const;
    void advanceTo(uint64_t ns);
    // Takes what the endpoint has ready now; false when its link is down.
    bool pollEndpoint();
    // Waits up to ms on the endpoint for output: bytes taken, 0 link down,
    // -12 time-out.
    int waitEndpoint(int ms);
    void schedule(const char *data, size_t n);
    uint64_t arrival(const Run &r, uint64_t index) const;

    Sock sock_{};
    Sock *endpoint_;
    LinkRate rate_;
    mutable hk::RecursiveMutex lock_;
    uint64_t fracNs_ = 0;  // the model's time beyond the clock's millisecond
    uint64_t txFreeNs_ = 0;
    uint64_t lastTxDoneNs_ = 0;
    uint64_t rxFreeNs_ = 0;
    bool turnPending_ = false;
    bool endpointDown_ = false;
    std::deque<Run> rx_;
    LinkStats stats_;
    int rxTimeout_ = SOCK_MIN_RX_TIMEOUT;
};

}  // namespace qt_sim
