// Reading and splitting AT answer lines: 1 MB of +CPBR answer lines read
// through the terminal's line reader from a simulated phone, reported as
// CPU time per MB.
#include <benchmark/benchmark.h>

#include <string>

#include "hubkit/at_te.h"
#include "phone_sim.h"

namespace {

constexpr size_t kMb = 1u << 20;

std::string answerLines() {
    std::string s;
    int i = 1;
    while (s.size() < kMb) {
        s += "\r\n+CPBR: " + std::to_string(i) + ",\"+4917012345" + std::to_string(i % 100) +
             "\",145,\"Contact number " + std::to_string(i) + "\"\r\n";
        ++i;
    }
    s.resize(kMb);
    return s;
}

void BM_SplitOneMegabyte(benchmark::State &state) {
    const std::string data = answerLines();
    qt_sim::PhoneSim sim;
    sim.state().echo = false;
    sim.sock()->connect(sim.sock(), 0, 0, 0);
    sim.setRxTimeout(0);
    AtTe *at = AtTe_new(sim.sock());
    AtTe_setRxTimeout(at, 0);
    char line[512];
    for (auto _ : state) {
        sim.queueRaw(data);
        int lines = 0;
        while (AtTe_recvFrmLine(at, nullptr, line, sizeof line, nullptr, 0, nullptr) == AT_LINE_DATA)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMb));
    state.counters["cpu_seconds_per_MB"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    AtTe_delete(at);
}

}  // namespace

BENCHMARK(BM_SplitOneMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
