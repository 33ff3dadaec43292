// 1 MB PUT and GET through the OBEX folder service over a simulated
// 115200-baud line (the simulator's link model on the virtual clock), as a
// ratio to the bound of obex_bench_bound.h.
#include <benchmark/benchmark.h>

#include <string>

#include "host_file.h"
#include "hubkit/itf_mng.h"
#include "hubkit/mem_buf.h"
#include "kivo/itf_table.h"
#include "link_model.h"
#include "obex_bench_bound.h"
#include "obex_phone.h"
#include "obx_fld_te_3.h"
#include "phone_sim.h"
#include "virtual_clock.h"

namespace {

using qt_bench::obexBoundMs;
using qt_bench::obexContent;
using qt_bench::obexReport;

struct Session {
    explicit Session(int packet)
        : phone(sim), link(sim.sock(), qt_sim::LinkRate{115200, 10, qt_bench::kObexTurnMs}), mng(ItfMng_new(4)) {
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
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::ObexPhone phone;
    qt_sim::LinkModel link;
    ItfMng *mng;
    ObxFldTe3 *svc = nullptr;
    FldItfTable *t = nullptr;
};

void BM_Put1MB(benchmark::State &state) {
    const int packet = static_cast<int>(state.range(0));
    const std::string data = obexContent();
    for (auto _ : state) {
        Session s(packet);
        qt_test::HostFile src(data);
        uint64_t t0 = s.link.nowNs();
        int rc = s.t->putFile(s.t, "/f.bin", src.file(), nullptr);
        double ms = static_cast<double>(s.link.nowNs() - t0) / 1e6;
        if (rc != 0 || s.phone.fileContent("/f.bin") != data) state.SkipWithError("PUT failed");
        obexReport(state, ms, obexBoundMs(s.link, packet));
    }
}

void BM_Get1MB(benchmark::State &state) {
    const int packet = static_cast<int>(state.range(0));
    const std::string data = obexContent();
    for (auto _ : state) {
        Session s(packet);
        s.phone.addFile("/f.bin", data);
        qt_test::HostFile sink;
        uint64_t t0 = s.link.nowNs();
        int rc = s.t->getFile(s.t, "/f.bin", sink.file(), nullptr);
        double ms = static_cast<double>(s.link.nowNs() - t0) / 1e6;
        if (rc != 0 || sink.text() != data) state.SkipWithError("GET failed");
        obexReport(state, ms, obexBoundMs(s.link, packet));
    }
}

}  // namespace

BENCHMARK(BM_Put1MB)->Arg(255)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Get1MB)->Arg(255)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
