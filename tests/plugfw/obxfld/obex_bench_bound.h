// The 1 MB object of the OBEX transfer benchmarks and their bound over a
// simulated line: the line time as a ratio to the time set by the bytes,
// the packet size and one phone turn per packet:
//   packets P = ceil(body / (packet size - 6))  (3 bytes of packet head and
//               3 of Body header in each)
//   bound     = wire time of body + 9 x P bytes (the heads, the Body
//               headers and a 3-byte answer or request per packet)
//               + P x turn latency.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "link_model.h"

namespace qt_bench {

constexpr size_t kObexBody = 1024 * 1024;
constexpr uint32_t kObexTurnMs = 5;

inline std::string obexContent() {
    std::string s(kObexBody, '\0');
    for (size_t i = 0; i < kObexBody; ++i) s[i] = static_cast<char>(i * 13);
    return s;
}

inline double obexBoundMs(const qt_sim::LinkModel &link, int packet) {
    double packets = std::ceil(static_cast<double>(kObexBody) / (packet - 6));
    return link.wireMs(kObexBody + static_cast<uint64_t>(9 * packets)) + packets * kObexTurnMs;
}

inline void obexReport(benchmark::State &state, double lineMs, double boundMs) {
    state.counters["line_ms"] = lineMs;
    state.counters["bound_ms"] = boundMs;
    state.counters["ratio"] = lineMs / boundMs;
}

}  // namespace qt_bench
