#include "link_model.h"

#include <algorithm>
#include <cstring>

#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"

namespace qt_sim {

namespace {

constexpr uint64_t kNsPerMs = 1000000;

}  // namespace

LinkModel::LinkModel(Sock *endpoint, LinkRate rate) : endpoint_(endpoint), rate_(rate) {
    if (rate_.baud <= 0) rate_.baud = 115200;
    if (rate_.bitsPerByte <= 0) rate_.bitsPerByte = 10;
    sock_.obj = this;
    sock_.destroy = &LinkModel::sDestroy;
    sock_.w3 = &LinkModel::sW3;
    sock_.connect = &LinkModel::sConnect;
    sock_.disconnect = &LinkModel::sDisconnect;
    sock_.send = &LinkModel::sSend;
    sock_.recv = &LinkModel::sRecv;
    sock_.getsockopt = &LinkModel::sGetOpt;
    sock_.setsockopt = &LinkModel::sSetOpt;
    DaxSock_registerTransport(&LinkModel::sDestroy, &LinkModel::sRxTimeoutFn);
    txFreeNs_ = lastTxDoneNs_ = rxFreeNs_ = nowNs();
}

LinkModel::~LinkModel() = default;

LinkModel *LinkModel::fromSock(Sock *s) {
    return (s && s->destroy == &LinkModel::sDestroy) ? static_cast<LinkModel *>(s->obj)
                                                      : nullptr;
}

void LinkModel::setTurnLatency(uint32_t ms) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    rate_.turnLatencyMs = ms;
}

LinkStats LinkModel::stats() const {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    return stats_;
}

void LinkModel::resetStats() {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    stats_ = LinkStats();
}

double LinkModel::wireMs(uint64_t bytes) const {
    return static_cast<double>(bytes) * rate_.bitsPerByte * 1000.0 / rate_.baud;
}

int LinkModel::rxTimeout() const {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    return rxTimeout_;
}

uint64_t LinkModel::byteNs(uint64_t bytes) const {
    return bytes * static_cast<uint64_t>(rate_.bitsPerByte) * 1000000000ull /
           static_cast<uint64_t>(rate_.baud);
}

uint64_t LinkModel::nowNs() const { return DaxVos_now() * kNsPerMs + fracNs_; }

void LinkModel::advanceTo(uint64_t ns) {
    if (ns <= nowNs()) return;
    uint64_t clockMs = DaxVos_now();
    uint64_t targetMs = ns / kNsPerMs;
    fracNs_ = ns % kNsPerMs;
    if (targetMs > clockMs) DaxVos_delay(static_cast<int>(targetMs - clockMs));
}

uint64_t LinkModel::arrival(const Run &r, uint64_t index) const {
    return r.startNs + byteNs(index + 1);
}

void LinkModel::schedule(const char *data, size_t n) {
    if (n == 0) return;
    uint64_t start = std::max(nowNs(), rxFreeNs_);
    if (turnPending_) {
        start = std::max(start, lastTxDoneNs_ + rate_.turnLatencyMs * kNsPerMs);
        turnPending_ = false;
        ++stats_.turns;
    }
    rx_.push_back(Run{start, std::string(data, n), 0});
    rxFreeNs_ = start + byteNs(n);
    stats_.bytesFromPhone += n;
}

bool LinkModel::pollEndpoint() {
    if (endpointDown_) return false;
    if (DaxSock_setRxTimeout(endpoint_, 0) < 0) return true;  // cannot poll
    char buf[4096];
    for (;;) {
        int r = endpoint_->recv(endpoint_, buf, sizeof buf, 0);
        if (r > 0) {
            schedule(buf, static_cast<size_t>(r));
            continue;
        }
        if (r == 0) {
            endpointDown_ = true;
            return false;
        }
        return true;
    }
}

int LinkModel::waitEndpoint(int ms) {
    DaxSock_setRxTimeout(endpoint_, ms);
    char buf[4096];
    int r = endpoint_->recv(endpoint_, buf, sizeof buf, 0);
    if (r > 0) {
        schedule(buf, static_cast<size_t>(r));
        pollEndpoint();
    } else if (r == 0) {
        endpointDown_ = true;
    }
    return r;
}

int LinkModel::send(const char *buf, int len) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    pollEndpoint();  // what the phone sent before this is no answer to it
    int r = endpoint_->send(endpoint_, buf, len, 0);
    if (r <= 0) return r;
    uint64_t done = std::max(nowNs(), txFreeNs_) + byteNs(static_cast<uint64_t>(r));
    txFreeNs_ = lastTxDoneNs_ = done;
    turnPending_ = true;
    ++stats_.sends;
    stats_.bytesToPhone += static_cast<uint64_t>(r);
    advanceTo(done);
    pollEndpoint();
    return r;
}

int LinkModel::recv(char *buf, int max) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    const uint64_t deadline = nowNs() + static_cast<uint64_t>(rxTimeout_) * kNsPerMs;
    pollEndpoint();
    while (rx_.empty()) {
        if (endpointDown_) return 0;
        uint64_t now = nowNs();
        if (now >= deadline) return -12;
        int ms = static_cast<int>((deadline - now + kNsPerMs - 1) / kNsPerMs);
        int r = waitEndpoint(ms);
        if (r < 0) {
            advanceTo(deadline);
            return -12;
        }
    }
    const uint64_t first = arrival(rx_.front(), rx_.front().sent);
    if (first > deadline) {
        advanceTo(deadline);
        return -12;
    }
    const uint64_t now = nowNs();
    const uint64_t oneByte = byteNs(1) + 1;
    uint64_t last = first;
    int n = 0;
    while (n < max && !rx_.empty()) {
        Run &r = rx_.front();
        uint64_t a = arrival(r, r.sent);
        // Bytes that have arrived, and those that follow them on the wire
        // without a pause, as far as the time-out reaches.
        if (n > 0 && a > now && (a > last + oneByte || a > deadline)) break;
        buf[n++] = r.bytes[static_cast<size_t>(r.sent)];
        last = std::max(last, a);
        if (++r.sent == r.bytes.size()) rx_.pop_front();
    }
    advanceTo(last);
    return n;
}

// ---- Sock slots --------------------------------------------------------

void LinkModel::sDestroy(Sock *s) {
    LinkModel *m = fromSock(s);
    if (!m) return;
    std::lock_guard<hk::RecursiveMutex> g(m->lock_);
    m->rx_.clear();
    if (m->endpoint_->destroy) m->endpoint_->destroy(m->endpoint_);
}

int LinkModel::sW3(Sock *) { return 0; }

int LinkModel::sConnect(Sock *s, int a, int b, int c) {
    LinkModel *m = fromSock(s);
    if (!m) return -81;
    std::lock_guard<hk::RecursiveMutex> g(m->lock_);
    int r = m->endpoint_->connect(m->endpoint_, a, b, c);
    if (r >= 0) {
        m->rx_.clear();
        m->endpointDown_ = false;
        m->turnPending_ = false;
        m->txFreeNs_ = m->lastTxDoneNs_ = m->rxFreeNs_ = m->nowNs();
    }
    return r;
}

int LinkModel::sDisconnect(Sock *s, int a, int b) {
    LinkModel *m = fromSock(s);
    if (!m) return -81;
    std::lock_guard<hk::RecursiveMutex> g(m->lock_);
    m->rx_.clear();
    return m->endpoint_->disconnect(m->endpoint_, a, b);
}

int LinkModel::sSend(Sock *s, const void *buf, int len, int) {
    LinkModel *m = fromSock(s);
    if (!m || !buf || len < 0) return -12;
    return m->send(static_cast<const char *>(buf), len);
}

int LinkModel::sRecv(Sock *s, void *buf, int max, int) {
    LinkModel *m = fromSock(s);
    if (!m || !buf || max <= 0) return -12;
    return m->recv(static_cast<char *>(buf), max);
}

int LinkModel::sGetOpt(Sock *s, int level, int opt, int *value, int len) {
    LinkModel *m = fromSock(s);
    if (!m || !value || len < 4) return -81;
    if (level == SOCK_SOL && opt == SOCK_OPT_RX_TIMEOUT) {
        *value = m->rxTimeout();
        return 0;
    }
    return m->endpoint_->getsockopt(m->endpoint_, level, opt, value, len);
}

int LinkModel::sSetOpt(Sock *s, int level, int opt, int *value, int len) {
    LinkModel *m = fromSock(s);
    if (!m || !value || len < 4) return -81;
    if (level == SOCK_SOL && opt == SOCK_OPT_RX_TIMEOUT) {
        std::lock_guard<hk::RecursiveMutex> g(m->lock_);
        m->rxTimeout_ = std::max<int>(*value, SOCK_MIN_RX_TIMEOUT);
        return 0;
    }
    return m->endpoint_->setsockopt(m->endpoint_, level, opt, value, len);
}

int LinkModel::sRxTimeoutFn(Sock *s, int ms, int set) {
    LinkModel *m = fromSock(s);
    if (!m) return -94;
    std::lock_guard<hk::RecursiveMutex> g(m->lock_);
    int prev = m->rxTimeout_;
    if (set) m->rxTimeout_ = ms < 0 ? 0 : ms;
    return prev;
}

}  // namespace qt_sim
