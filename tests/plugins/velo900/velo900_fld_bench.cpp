// 1 MB PUT and GET through the Veloran Lumo phone folder over a simulated
// 115200-baud IrDA link to the family phone (the simulator's link model on
// the virtual clock), as a ratio to the bound set by the bytes, the packet
// sizes the folder's OBEX client uses (255-byte requests: its send size is
// raised to the minimum; answers up to its 2048-byte receive size) and one
// phone turn per packet, as obex_bench_bound.h gives it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host_file.h"
#include "hubkit/mem_buf.h"
#include "kivo/itf_table.h"
#include "kivo/kivo_conn.h"
#include "link_model.h"
#include "lumo_phone.h"
#include "obex_bench_bound.h"
#include "phone_link.h"
#include "sim_transports.h"
#include "velo900_fld.h"
#include "virtual_clock.h"

namespace {

using qt_bench::obexBoundMs;
using qt_bench::obexContent;
using qt_bench::obexReport;

constexpr int kPutPacket = 255;
constexpr int kGetPacket = VELO900_FLD_RX_SIZE;

struct Session {
    Session() : link(phone.obexLink().sock(), qt_sim::LinkRate{115200, 10, qt_bench::kObexTurnMs}) {
        phone.obexLink().setLogging(false);
        phone.obex().addFolder("/User Data");
        conn = KivoConn_new();
        char manu[80] = "", m1[256] = "", m2[256] = "";
        KivoConn_conn(conn, "Cable", "COM1", "115200", manu, sizeof manu, m1, sizeof m1, m2, sizeof m2, nullptr);
        phoneLink.reset(new PhoneLink(conn));
        fld.reset(new Velo900Fld(conn->itfMng, phoneLink.get()));
        t = fld->toItfTable();
        MemBuf *mb = nullptr;
        t->dir(t, "/", &mb);  // switches the link and connects; not measured
        MemBuf_delete(mb);
    }
    ~Session() {
        fld.reset();
        phoneLink.reset();
        KivoConn_disc(conn);
        KivoConn_delete(conn);
    }
    qt_test::VirtualClock clock;
    qt_sim::LumoPhone phone;
    qt_sim::LinkModel link;
    qt_sim::SimTransports seam{phone.at().sock(), nullptr, link.sock()};
    KivoConn *conn = nullptr;
    std::unique_ptr<PhoneLink> phoneLink;
    std::unique_ptr<Velo900Fld> fld;
    FldItfTable *t = nullptr;
};

void BM_FamilyPut1MB(benchmark::State &state) {
    const std::string data = obexContent();
    for (auto _ : state) {
        Session s;
        qt_test::HostFile src(data);
        uint64_t t0 = s.link.nowNs();
        int rc = s.t->putFile(s.t, "/f.bin", src.file(), nullptr);
        double ms = static_cast<double>(s.link.nowNs() - t0) / 1e6;
        if (rc != 0 || s.phone.obex().fileContent("/User Data/f.bin") != data) state.SkipWithError("PUT failed");
        obexReport(state, ms, obexBoundMs(s.link, kPutPacket));
    }
}

void BM_FamilyGet1MB(benchmark::State &state) {
    const std::string data = obexContent();
    for (auto _ : state) {
        Session s;
        s.phone.obex().addFile("/User Data/f.bin", data);
        qt_test::HostFile sink;
        uint64_t t0 = s.link.nowNs();
        int rc = s.t->getFile(s.t, "/f.bin", sink.file(), nullptr);
        double ms = static_cast<double>(s.link.nowNs() - t0) / 1e6;
        if (rc != 0 || sink.text() != data) state.SkipWithError("GET failed");
        obexReport(state, ms, obexBoundMs(s.link, kGetPacket));
    }
}

}  // namespace

BENCHMARK(BM_FamilyPut1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FamilyGet1MB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
