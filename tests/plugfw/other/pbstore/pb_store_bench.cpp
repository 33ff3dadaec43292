// Listing a phonebook through the AT phonebook store over the simulator on
// a 115200-baud line (the link model, on the virtual clock), with a phone
// that answers at once or after 20 ms a turn. Reported per store size:
//   wire_ratio  the line's time for the whole listing over the bound set by
//               the bytes on the wire both ways and the phone's turns (the
//               store makes no pauses of its own); 1.0 is the bound;
//   peak_bytes  the most heap that the store, its terminal and the codec
//               held during the listing above what they held before it
//               (flat: it does not grow with the store's size); what the
//               simulator and the line allocate inside their Sock calls is
//               not counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "hubkit/at_te.h"
#include "hubkit/itf_mng.h"
#include "hubkit/mem_buf.h"
#include "link_model.h"
#include "other/oth_pb_3.h"
#include "pb_phone.h"
#include "phone_sim.h"
#include "virtual_clock.h"

// ---- heap accounting ---------------------------------------------------------

namespace {

std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

// Set while the simulator or the line runs (inside their Sock calls).
thread_local bool tUncounted = false;

struct alignas(std::max_align_t) Head {
    size_t size;
    bool counted;
};

void *take(size_t n) {
    Head *h = static_cast<Head *>(std::malloc(sizeof(Head) + n));
    if (!h) throw std::bad_alloc();
    h->size = n;
    h->counted = !tUncounted;
    if (!h->counted) return h + 1;
    const long long now = gLive += static_cast<long long>(n);
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return h + 1;
}

void give(void *p) {
    if (!p) return;
    Head *h = static_cast<Head *>(p) - 1;
    if (h->counted) gLive -= static_cast<long long>(h->size);
    std::free(h);
}

}  // namespace

void *operator new(size_t n) { return take(n); }
void *operator new[](size_t n) { return take(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept {
    try {
        return take(n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](size_t n, const std::nothrow_t &) noexcept {
    try {
        return take(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void *p) noexcept { give(p); }
void operator delete[](void *p) noexcept { give(p); }
void operator delete(void *p, size_t) noexcept { give(p); }
void operator delete[](void *p, size_t) noexcept { give(p); }

// ---- the benchmark -------------------------------------------------------------

namespace {

// The line's Sock with its send and receive run uncounted.
struct UncountedSock {
    explicit UncountedSock(Sock *line) : sock(*line) {
        sendFn = line->send;
        recvFn = line->recv;
        sock.send = [](Sock *s, const void *buf, int len, int flags) {
            tUncounted = true;
            const int r = sendFn(s, buf, len, flags);
            tUncounted = false;
            return r;
        };
        sock.recv = [](Sock *s, void *buf, int max, int flags) {
            tUncounted = true;
            const int r = recvFn(s, buf, max, flags);
            tUncounted = false;
            return r;
        };
    }
    Sock sock;
    static int (*sendFn)(Sock *, const void *, int, int);
    static int (*recvFn)(Sock *, void *, int, int);
};
int (*UncountedSock::sendFn)(Sock *, const void *, int, int) = nullptr;
int (*UncountedSock::recvFn)(Sock *, void *, int, int) = nullptr;

void BM_ListPhonebook(benchmark::State &state) {
    const int entries = static_cast<int>(state.range(0));
    const uint32_t turnMs = static_cast<uint32_t>(state.range(1));  // the phone's time per answer
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    sim.state().echo = false;
    sim.setLogging(false);
    qt_sim::PbPhone pb(sim);
    for (int i = 1; i <= entries; ++i)
        pb.storage("SM").entries[i] =
            qt_sim::pbRecord("+4917012" + std::to_string(10000 + i), "Contact " + std::to_string(i));
    qt_sim::LinkModel link(sim.sock(), qt_sim::LinkRate{115200, 10, turnMs});
    link.sock()->connect(link.sock(), 0, 0, 0);
    UncountedSock line(link.sock());
    AtTe *at = AtTe_new(&line.sock);
    ItfMng *mng = ItfMng_new(20);
    OthPb3 *store = new OthPb3(mng, at, 1);
    PimItfTable *t = store->toItfTable();
    MemBuf *out = MemBuf_new(1024, 0);
    int cap = 0, used = 0, fr = 0, a = 0, b = 0, c = 0;
    t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c);  // the link turn, outside the measure

    double ratio = 0;
    long long peak = 0;
    int listed = 0;
    for (auto _ : state) {
        link.resetStats();
        const uint64_t t0 = link.nowNs();
        const long long base = gLive.load();
        gPeak = base;
        listed = 0;
        int index = 0;
        for (int first = 1; t->listById(t, &index, MemBuf_file(out), first) == 1; first = 0) {
            ++listed;
            MemBuf_clear(out);
        }
        peak = gPeak.load() - base;
        const qt_sim::LinkStats st = link.stats();
        const double boundMs = link.wireMs(st.bytesToPhone + st.bytesFromPhone) +
                               static_cast<double>(st.turns) * link.rate().turnLatencyMs;
        ratio = static_cast<double>(link.nowNs() - t0) / 1e6 / boundMs;
    }
    if (listed != entries) state.SkipWithError("the listing did not give every entry");
    state.counters["entries"] = listed;
    state.counters["wire_ratio"] = ratio;
    state.counters["peak_bytes"] = static_cast<double>(peak);
    MemBuf_delete(out);
    delete store;
    ItfMng_delete(mng);
    AtTe_delete(at);
}

}  // namespace

BENCHMARK(BM_ListPhonebook)->Args({10, 0})->Args({250, 0})->Args({10, 20})->Args({250, 20})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
