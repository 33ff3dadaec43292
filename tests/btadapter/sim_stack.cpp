#include "sim_stack.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "phone_sim.h"

namespace qt_sim {

namespace {

// How long a pause waits at most for the stack's threads in real time: a
// thread that pauses while it holds the adapter's mutex (the pause after
// a disconnect inside destroy) lets a handler that waits for it run later.
const auto kHandOverLimit = std::chrono::milliseconds(200);
// Unsolicited output of a far end is looked for this often in real time.
const auto kPeerPoll = std::chrono::milliseconds(5);
const uint32_t kPageTimeoutMs = 5000;

bool sameAddr(const BtAddr &a, const BtAddr &b) { return std::memcmp(a.b, b.b, 6) == 0; }

uint16_t uuid16Of(const BtUuid &u) { return static_cast<uint16_t>((u.b[2] << 8) | u.b[3]); }

}  // namespace

PhonePeer::PhonePeer(PhoneSim &phone) : phone_(phone) {
    phone_.sock()->connect(phone_.sock(), 0, 0, 0);
}

void PhonePeer::fromHost(const std::string &bytes) { phone_.feed(bytes.data(), bytes.size()); }

std::string PhonePeer::toHost(size_t max) { return phone_.takeOutput(max); }

BtAddr btAddr(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) {
    BtAddr r;
    r.b[0] = a;
    r.b[1] = b;
    r.b[2] = c;
    r.b[3] = d;
    r.b[4] = e;
    r.b[5] = f;
    return r;
}

SimBtStack::SimBtStack(qt_test::VirtualClock &clock) : clock_(clock) {
    threads_[Api] = hk::Thread([this] { run(Api); });
    threads_[Port] = hk::Thread([this] { run(Port); });
    clock_.setSleepHook([this] { afterSleep(); });
    WidStack_install(this);
}

SimBtStack::~SimBtStack() {
    WidStack_install(nullptr);
    clock_.setSleepHook(nullptr);
    {
        std::lock_guard<hk::Mutex> g(m_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (hk::Thread &t : threads_) t.join();
}

void SimBtStack::addDevice(const SimDevice &d) {
    std::lock_guard<hk::Mutex> g(m_);
    devices_.push_back(d);
}

void SimBtStack::clearDevices() {
    std::lock_guard<hk::Mutex> g(m_);
    devices_.clear();
}

// ---- the two threads ---------------------------------------------------------

void SimBtStack::schedule(Lane lane, uint32_t afterMs, WidStackSink *sink, int port, bool inquiry,
                          std::function<void(WidStackSink *)> call, bool connects) {
    lanes_[lane].push_back(
        Item{clock_.now() + afterMs, seq_++, sink, port, inquiry, connects, std::move(call)});
    cv_.notify_all();
}

bool SimBtStack::hasDueLocked(Lane lane) {
    const uint64_t now = clock_.now();
    for (const Item &it : lanes_[lane])
        if (it.due <= now) return true;
    return false;
}

bool SimBtStack::takeDue(Lane lane, Item *out) {
    const uint64_t now = clock_.now();
    auto &q = lanes_[lane];
    auto best = q.end();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (it->due > now) continue;
        if (best == q.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
            best = it;
    }
    if (best == q.end()) return false;
    *out = std::move(*best);
    q.erase(best);
    if (out->connects) {
        auto p = ports_.find(out->port);
        if (p != ports_.end()) p->second.connected = true;
    }
    return true;
}

void SimBtStack::pollPeersLocked() {
    const uint64_t now = clock_.now();
    for (auto &p : ports_) {
        if (!p.second.connected) continue;
        const SimDevice *d = deviceLocked(p.second.address);
        if (!d || !d->peer) continue;
        std::string bytes = d->peer->toHost(4096);
        if (bytes.empty()) continue;
        lanes_[Port].push_back(Item{now, seq_++, p.second.sink, p.first, false, false,
                                    [bytes](WidStackSink *s) {
                                        s->portData(bytes.data(), static_cast<int>(bytes.size()));
                                    }});
    }
}

void SimBtStack::run(Lane lane) {
    std::unique_lock<hk::Mutex> l(m_);
    // The far ends are asked once in every pass that a pause asked for, and
    // now and then besides (for what they send on their own).
    uint64_t polled = 0;
    bool pollNow = true;
    while (!stopping_) {
        const uint64_t requested = passRequested_[lane];
        if (lane == Port && (pollNow || polled != requested)) {
            polled = requested;
            pollNow = false;
            pollPeersLocked();
        }
        Item it;
        if (takeDue(lane, &it)) {
            busy_[lane] = it.sink;
            eventThreads_.insert(hk::thisThreadId());
            l.unlock();
            it.call(it.sink);
            l.lock();
            busy_[lane] = nullptr;
            cv_.notify_all();
            continue;
        }
        passDone_[lane] = requested;
        cv_.notify_all();
        const bool woken = cv_.wait_for(l, kPeerPoll, [&] {
            return stopping_ || passRequested_[lane] != requested || hasDueLocked(lane);
        });
        if (!woken) pollNow = true;
    }
}

void SimBtStack::afterSleep() {
    std::unique_lock<hk::Mutex> l(m_);
    if (stopping_) return;
    const uint64_t api = ++passRequested_[Api];
    const uint64_t port = ++passRequested_[Port];
    cv_.notify_all();
    cv_.wait_for(l, kHandOverLimit, [&] {
        return stopping_ || (passDone_[Api] >= api && passDone_[Port] >= port);
    });
}

const SimDevice *SimBtStack::deviceLocked(const BtAddr &addr) const {
    for (const SimDevice &d : devices_)
        if (sameAddr(d.address, addr)) return &d;
    return nullptr;
}

void SimBtStack::dropPortItemsLocked(int port) {
    auto &q = lanes_[Port];
    q.erase(std::remove_if(q.begin(), q.end(), [port](const Item &it) { return it.port == port; }),
            q.end());
}

// ---- WidStack ------------------------------------------------------------------

int SimBtStack::open() {
    std::lock_guard<hk::Mutex> g(m_);
    ++opens_;
    return absent ? -51 : 0;
}

void SimBtStack::close() {
    std::lock_guard<hk::Mutex> g(m_);
    ++closes_;
}

bool SimBtStack::connectServer() {
    std::lock_guard<hk::Mutex> g(m_);
    return !absent;
}

bool SimBtStack::deviceReady() {
    std::lock_guard<hk::Mutex> g(m_);
    if (absent) return false;
    if (notReadyAsks > 0) {
        --notReadyAsks;
        return false;
    }
    return true;
}

bool SimBtStack::startInquiry(WidStackSink *sink) {
    std::lock_guard<hk::Mutex> g(m_);
    if (absent || inquiryStartFails) return false;
    ++inquiries_;
    auto &q = lanes_[Api];
    q.erase(std::remove_if(q.begin(), q.end(),
                           [sink](const Item &it) { return it.inquiry && it.sink == sink; }),
            q.end());
    uint32_t at = 0;
    for (const SimDevice &d : devices_) {
        std::vector<std::pair<bool, std::string>> reports{{d.named, d.name}};
        for (const std::string &n : d.alsoReportedAs) reports.emplace_back(true, n);
        for (const auto &r : reports) {
            at += foundStepMs;
            const BtAddr addr = d.address;
            const bool named = r.first;
            const std::string name = r.second;
            schedule(Api, at, sink, 0, true, [addr, named, name](WidStackSink *s) {
                s->deviceFound(addr, named ? name.c_str() : nullptr);
            });
        }
    }
    if (!inquiryNeverEnds) schedule(Api, inquiryMs, sink, 0, true, [](WidStackSink *s) { s->inquiryDone(); });
    return true;
}

void SimBtStack::stopInquiry(WidStackSink *sink) {
    std::lock_guard<hk::Mutex> g(m_);
    ++inquiryStops_;
    auto &q = lanes_[Api];
    q.erase(std::remove_if(q.begin(), q.end(),
                           [sink](const Item &it) { return it.inquiry && it.sink == sink; }),
            q.end());
}

bool SimBtStack::startDiscovery(WidStackSink *sink, const BtAddr &addr, const BtUuid *cls) {
    std::lock_guard<hk::Mutex> g(m_);
    if (absent || discoveryStartFails) return false;
    ++discoveries_;
    lastDiscoveryClass_ = cls ? uuid16Of(*cls) : 0;
    if (!discoveryNeverEnds) {
        const uint16_t result = discoveryResult;
        schedule(Api, discoveryMs, sink, 0, false,
                 [addr, result](WidStackSink *s) { s->discoveryDone(addr, result); });
    }
    return true;
}

int SimBtStack::readRecords(const BtAddr &addr, const BtUuid *cls, WidRecordInfo *out, int max) {
    std::lock_guard<hk::Mutex> g(m_);
    const SimDevice *d = deviceLocked(addr);
    if (!d) return 0;
    int n = 0;
    for (const SimRecord &r : d->records) {
        if (n >= max) break;
        if (cls && uuid16Of(*cls) != r.uuid16) continue;
        std::memset(&out[n], 0, sizeof out[n]);
        std::strncpy(out[n].name, r.name.c_str(), sizeof out[n].name - 1);
        out[n].scn = r.scn;
        ++n;
    }
    return n;
}

bool SimBtStack::assignScn(const BtUuid &, uint8_t) {
    std::lock_guard<hk::Mutex> g(m_);
    return !absent && !assignScnFails;
}

bool SimBtStack::registerSecurity(const char *serviceName) {
    std::lock_guard<hk::Mutex> g(m_);
    securityNames_.push_back(serviceName ? serviceName : "");
    return !absent && !securityFails;
}

int SimBtStack::openPort(WidStackSink *sink, uint8_t scn, const BtAddr &addr, uint16_t mtu) {
    std::lock_guard<hk::Mutex> g(m_);
    ++portOpens_;
    lastScn_ = scn;
    lastMtu_ = mtu;
    lastPortAddress_ = addr;
    if (absent || openPortFails) return -51;
    const int port = nextPort_++;
    ports_[port] = OpenPort{sink, addr, false};
    const SimDevice *d = deviceLocked(addr);
    if (!d) {
        schedule(Port, kPageTimeoutMs, sink, port, false,
                 [](WidStackSink *s) { s->portEvent(WID_PORT_EV_CONNECT_ERR); });
        return port;
    }
    bool hasScn = false;
    for (const SimRecord &r : d->records) hasScn = hasScn || r.scn == scn;
    const SimDevice::Answer answer = hasScn ? d->answer : SimDevice::Refuse;
    if (answer == SimDevice::Accept) {
        if (!d->greeting.empty()) {
            const std::string bytes = d->greeting;
            schedule(Port, d->connectMs, sink, port, false, [bytes](WidStackSink *s) {
                s->portData(bytes.data(), static_cast<int>(bytes.size()));
            });
        }
        schedule(Port, d->connectMs, sink, port, false,
                 [](WidStackSink *s) { s->portEvent(WID_PORT_EV_CONNECTED); }, true);
    } else if (answer == SimDevice::Refuse) {
        schedule(Port, d->connectMs, sink, port, false,
                 [](WidStackSink *s) { s->portEvent(WID_PORT_EV_CONNECT_ERR); });
    }
    return port;
}

void SimBtStack::closePort(int port) {
    std::lock_guard<hk::Mutex> g(m_);
    if (ports_.erase(port)) ++portCloses_;
    dropPortItemsLocked(port);
}

int SimBtStack::write(int port, const void *bytes, int count, uint16_t *written) {
    if (written) *written = 0;
    SimPeer *peer = nullptr;
    {
        std::lock_guard<hk::Mutex> g(m_);
        auto p = ports_.find(port);
        if (absent || writeFails || p == ports_.end() || !p->second.connected || count < 0)
            return -1;
        written_.append(static_cast<const char *>(bytes), static_cast<size_t>(count));
        const SimDevice *d = deviceLocked(p->second.address);
        if (d) peer = d->peer;
    }
    if (peer) peer->fromHost(std::string(static_cast<const char *>(bytes), static_cast<size_t>(count)));
    cv_.notify_all();
    if (written) *written = static_cast<uint16_t>(count);
    return 0;
}

void SimBtStack::detach(WidStackSink *sink) {
    std::unique_lock<hk::Mutex> l(m_);
    for (auto &q : lanes_)
        q.erase(std::remove_if(q.begin(), q.end(), [sink](const Item &it) { return it.sink == sink; }),
                q.end());
    for (auto p = ports_.begin(); p != ports_.end();) {
        if (p->second.sink == sink) {
            ++portCloses_;
            p = ports_.erase(p);
        } else {
            ++p;
        }
    }
    cv_.wait(l, [&] { return busy_[Api] != sink && busy_[Port] != sink; });
}

void SimBtStack::portEventAfter(uint32_t ms, uint32_t bits) {
    std::lock_guard<hk::Mutex> g(m_);
    for (auto &p : ports_)
        schedule(Port, ms, p.second.sink, p.first, false, [bits](WidStackSink *s) { s->portEvent(bits); });
}

void SimBtStack::dataAfter(uint32_t ms, const std::string &bytes) {
    std::lock_guard<hk::Mutex> g(m_);
    for (auto &p : ports_) {
        schedule(Port, ms, p.second.sink, p.first, false, [bytes](WidStackSink *s) {
            s->portData(bytes.data(), static_cast<int>(bytes.size()));
        });
    }
}

// ---- observation ---------------------------------------------------------------

#define SIM_GETTER(type, name, field)            \
    type SimBtStack::name() const {              \
        std::lock_guard<hk::Mutex> g(m_);       \
        return field;                            \
    }
SIM_GETTER(int, opens, opens_)
SIM_GETTER(int, closes, closes_)
SIM_GETTER(int, inquiries, inquiries_)
SIM_GETTER(int, inquiryStops, inquiryStops_)
SIM_GETTER(int, discoveries, discoveries_)
SIM_GETTER(int, portOpens, portOpens_)
SIM_GETTER(int, portCloses, portCloses_)
SIM_GETTER(int, openPortCount, static_cast<int>(ports_.size()))
SIM_GETTER(uint8_t, lastScn, lastScn_)
SIM_GETTER(uint16_t, lastMtu, lastMtu_)
SIM_GETTER(BtAddr, lastPortAddress, lastPortAddress_)
SIM_GETTER(uint16_t, lastDiscoveryClass, lastDiscoveryClass_)
SIM_GETTER(std::vector<std::string>, securityNames, securityNames_)
SIM_GETTER(std::string, written, written_)
SIM_GETTER(std::set<unsigned long>, eventThreads, eventThreads_)
#undef SIM_GETTER

}  // namespace qt_sim
