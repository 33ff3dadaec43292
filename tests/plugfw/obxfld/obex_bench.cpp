// 1 MB PUT and GET through the OBEX folder service over a simulated
// 115200-baud line (the simulator's link model on the virtual clock). Each
// run reports the line time as a ratio to the bound set by the bytes, the
// packet size and one phone turn per packet:
//   packets P = ceil(body / (packet size - 6))  (3 bytes of packet head and
//               3 of Body header in each)
//   bound     = wire time of body + 9 x P bytes (the heads, the Body
//               headers and a 3-byte answer or request per packet)
//               + P x turn latency.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "host_file.h"
#include "hubkit/itf_mng.h"
#include "hubkit/mem_buf.h"
#include "kivo/itf_table.h"
#include "link_model.h"
#include "obex_phone.h"
#include "obx_fld_te_3.h"
#include "phone_sim.h"
#include "virtual_clock.h"

namespace {

constexpr size_t kBody = 1024 * 1024;
constexpr uint32_t kTurnMs = 5;

std::string content() {
    std::string s(kBody, '\0');
    for (size_t i = 0; i < kBody; ++i) s[i] = static_cast<char>(i * 13);
    return s;
}

struct Session {
    explicit Session(int packet)
        : phone(sim), link(sim.sock(), qt_sim::LinkRate{115200, 10, kTurnMs}), mng(ItfMng_new(4)) {
        phone.maxPacket = packet;
        svc = new ObxFldTe3(mng, link.sock(), 0, packet, packet, 1, nullptr, 0);
        t = svc->toItfTable();
        MemBuf *mb = nullptr;
        t->dir(t, "/", &mb);  // connects; not measured
        MemBuf_delete(mb);
    }
    ~Session() {
        delete svc;
        ItfMng_delete(mng);
    }
    double boundMs(int packet) const {
        double packets = std::ceil(static_cast<double>(kBody) / (packet - 6));
        return link.wireMs(kBody + static_cast<uint64_t>(9 * packets)) + packets * kTurnMs;
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::ObexPhone phone;
    qt_sim::LinkModel link;
    ItfMng *mng;
    ObxFldTe3 *svc = nullptr;
    FldItfTable *t = nullptr;
};

void report(benchmark::State &state, double lineMs, double boundMs) {
    state.counters["line_ms"] = lineMs;
    state.counters["bound_ms"] = boundMs;
    state.counters["ratio"] = lineMs / boundMs;
}

void BM_Put1MB(benchmark::State &state) {
    const int packet = static_cast<int>(state.range(0));
    const std::string data = content();
    for (auto _ : state) {
        Session s(packet);
        qt_test::HostFile src(data);
        uint64_t t0 = s.link.nowNs();
        int rc = s.t->putFile(s.t, "/f.bin", src.file(), nullptr);
        double ms = static_cast<double>(s.link.nowNs() - t0) / 1e6;
        if (rc != 0 || s.phone.fileContent("/f.bin") != data) state.SkipWithError("PUT failed");
        report(state, ms, s.boundMs(packet));
    }
}

void BM_Get1MB(benchmark::State &state) {
    const int packet = static_cast<int>(state.range(0));
    const std::string data = content();
    for (auto _ : state) {
        Session s(packet);
        s.phone.addFile("/f.bin", data);
        qt_test::HostFile sink;
        uint64_t t0 = s.link.nowNs();
        int rc = s.t->getFile(s.t, "/f.bin", sink.file(), nullptr);
        double ms = static_cast<double>(s.link.nowNs() - t0) / 1e6;
        if (rc != 0 || sink.text() != data) state.SkipWithError("GET failed");
        report(state, ms, s.boundMs(packet));
    }
}

}  // namespace

BENCHMARK(BM_Put1MB)->Arg(255)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Get1MB)->Arg(255)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
