// Link time of whole operations against the simulated phone behind a line
// of 115200 baud (10 bits a byte) with a phone turn of the given latency,
// on the virtual clock. Each benchmark reports the virtual link time, the
// bound (the bytes both ways at the line rate, the fixed pauses of the
// operation, one phone turn per request the phone answers) and their ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "hubkit/at_te.h"
#include "kivo/kivo_conn.h"
#include "link_model.h"
#include "pb_phone.h"
#include "phone_sim.h"
#include "sim_transports.h"
#include "sms_phone.h"
#include "te/pb_te_3.h"
#include "te/sms_te_3.h"
#include "virtual_clock.h"

namespace {

constexpr int kMessages = 250;
constexpr int kEntries = 250;
constexpr int kSends = 10;
// The pause of the connect before its first link check.
constexpr double kConnectPauseMs = 2000.0;

const char kDeliverLine[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
const char kSubmitTpdu[] = "0001000B911346610089F600000CC8F71D14969741F977FD07";

// A phone behind the line, with a terminal on the line.
struct Bench {
    explicit Bench(uint32_t latencyMs)
        : link(sim.sock(), qt_sim::LinkRate{115200, 10, latencyMs}) {
        sim.state().echo = true;
    }
    void openTerminal() {
        link.sock()->connect(link.sock(), 0, 0, 0);
        at = AtTe_new(link.sock());
    }
    ~Bench() { AtTe_delete(at); }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::LinkModel link;
    AtTe *at = nullptr;
};

// Adds the link time of one run and its bound to the totals.
struct Totals {
    double linkMs = 0, boundMs = 0, turns = 0, bytes = 0;
    void add(const Bench &b, uint64_t t0Ns, double fixedMs, size_t requests) {
        qt_sim::LinkStats st = b.link.stats();
        linkMs += static_cast<double>(b.link.nowNs() - t0Ns) / 1e6;
        boundMs += b.link.wireMs(st.bytesToPhone + st.bytesFromPhone) + fixedMs +
                   static_cast<double>(requests) * b.link.rate().turnLatencyMs;
        turns += static_cast<double>(requests);
        bytes += static_cast<double>(st.bytesToPhone + st.bytesFromPhone);
    }
    void report(benchmark::State &state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["link_ms"] = linkMs / n;
        state.counters["bound_ms"] = boundMs / n;
        state.counters["ratio"] = boundMs > 0 ? linkMs / boundMs : 0;
        state.counters["requests"] = turns / n;
        state.counters["bytes"] = bytes / n;
    }
};

// ---- connect and identify ----------------------------------------------

void BM_ConnectAndIdentify(benchmark::State &state) {
    Totals totals;
    for (auto _ : state) {
        Bench b(static_cast<uint32_t>(state.range(0)));
        qt_sim::SimTransports line(b.link.sock());  // the serial link is the line
        KivoConn *conn = KivoConn_new();
        char manu[80] = "", m1[256] = "", m2[256] = "";
        const uint64_t t0 = b.link.nowNs();
        int r = KivoConn_conn(conn, "Cable", "COM3", "115200", manu, sizeof manu, m1, sizeof m1,
                              m2, sizeof m2, nullptr);
        if (r != 0) state.SkipWithError("connect failed");
        totals.add(b, t0, kConnectPauseMs, b.sim.commands().size());
        KivoConn_disc(conn);
        KivoConn_delete(conn);
    }
    totals.report(state);
}

// ---- SMS listing -------------------------------------------------------

void fillMessages(qt_sim::SmsPhone &phone) {
    phone.setCapacity("SM", kMessages);
    for (int i = 1; i <= kMessages; ++i) {
        qt_sim::SmsMessage m;
        m.stat = 1;
        m.pdu = kDeliverLine;
        phone.put("SM", i, m);
    }
}

void listMessages(benchmark::State &state, bool indexScan) {
    Totals totals;
    for (auto _ : state) {
        Bench b(static_cast<uint32_t>(state.range(0)));
        qt_sim::SmsPhone phone(b.sim);
        fillMessages(phone);
        b.openTerminal();
        SmsTe3 te(b.at);
        const uint64_t t0 = b.link.nowNs();
        te.init();
        te.selectStorage(1, nullptr, nullptr);
        if (indexScan) SmsTe3_setUseList(&te, 0);
        unsigned char tpdu[200];
        int len = 0, index = 0, status = 0, count = 0;
        int r = te.listFirst(tpdu, sizeof tpdu, &len, &index, &status, 4);
        while (r == 1) {
            ++count;
            r = te.listNext(tpdu, sizeof tpdu, &len, &index, &status);
        }
        if (r != 0 || count != kMessages) state.SkipWithError("listing incomplete");
        totals.add(b, t0, 0, b.sim.commands().size());
    }
    totals.report(state);
}

void BM_ListSmsCmgl(benchmark::State &state) { listMessages(state, false); }
void BM_ListSmsIndexScan(benchmark::State &state) { listMessages(state, true); }

// ---- phonebook listing -------------------------------------------------

void BM_ListPhonebook(benchmark::State &state) {
    Totals totals;
    for (auto _ : state) {
        Bench b(static_cast<uint32_t>(state.range(0)));
        qt_sim::PbPhone pb(b.sim);
        for (int i = 1; i <= kEntries; ++i) {
            qt_sim::PbRecord rec;
            rec.number = "+4917012345" + std::to_string(100 + i);
            rec.type = 145;
            rec.name = "Contact " + std::to_string(i);
            pb.selected().entries[i] = rec;
        }
        b.openTerminal();
        PbTe3 te(b.at);
        const uint64_t t0 = b.link.nowNs();
        te.init();
        te.selectStorage(1);
        PbEntry entry;
        int index = 0, count = 0;
        int r = te.list(&index, &entry, 1);
        while (r == 1) {
            ++count;
            r = te.list(&index, &entry, 0);
        }
        if (r != 0 || count != kEntries) state.SkipWithError("listing incomplete");
        totals.add(b, t0, 0, b.sim.commands().size());
    }
    totals.report(state);
}

// ---- sending SMS -------------------------------------------------------

void BM_SendSms(benchmark::State &state) {
    unsigned char tpdu[64];
    int tpduLen = 0;
    for (size_t i = 0; i + 1 < sizeof kSubmitTpdu; i += 2)
        tpdu[tpduLen++] = static_cast<unsigned char>(std::stoi(std::string(kSubmitTpdu + i, 2), nullptr, 16));
    Totals totals;
    for (auto _ : state) {
        Bench b(static_cast<uint32_t>(state.range(0)));
        qt_sim::SmsPhone phone(b.sim);
        b.openTerminal();
        SmsTe3 te(b.at);
        te.init();
        b.sim.clearCommands();
        b.link.resetStats();
        const uint64_t t0 = b.link.nowNs();
        int sent = 0;
        for (int k = 0; k < kSends; ++k)
            if (te.send(tpdu, tpduLen, nullptr) > 0) ++sent;
        if (sent != kSends) state.SkipWithError("send failed");
        // Each send is two requests the phone answers: the command (with
        // the prompt) and the message data (with the result).
        totals.add(b, t0, 0, b.sim.commands().size() + phone.submissions.size());
    }
    totals.report(state);
}

}  // namespace

// The argument: the phone's latency per turn in ms.
BENCHMARK(BM_ConnectAndIdentify)->Arg(0)->Arg(20)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSmsCmgl)->Arg(0)->Arg(20)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSmsIndexScan)->Arg(0)->Arg(20)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPhonebook)->Arg(0)->Arg(20)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendSms)->Arg(0)->Arg(20)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
