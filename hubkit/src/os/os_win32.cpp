#include "os.h"

#include <windows.h>
#include <cstdlib>

namespace hk::os {

uint64_t monotonicMs() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return uint64_t(now.QuadPart) * 1000u / uint64_t(freq.QuadPart);
}

void sleepMs(uint32_t ms) { Sleep(ms); }

const char *getSetting(const char *name) { return std::getenv(name); }

std::FILE *openAppend(const char *path) { return std::fopen(path, "a"); }

}  // namespace hk::os
