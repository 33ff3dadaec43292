#include "os.h"

#include <cstdlib>
#include <ctime>
#include <cerrno>

namespace hk::os {

uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void sleepMs(uint32_t ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

const char *getSetting(const char *name) { return std::getenv(name); }

std::FILE *openAppend(const char *path) { return std::fopen(path, "a"); }

}  // namespace hk::os
