#include "hubkit/stdout.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "hubkit/hk_thread.h"
#include <string>

#include "os/os.h"

namespace {

struct TraceState {
    hk::Mutex lock;
    StdoutSink sink = nullptr;
    void *ctx = nullptr;
    std::FILE *file = nullptr;  // from HUBKIT_TRACE
    bool configured = false;
};

TraceState &state() {
    static TraceState s;
    return s;
}

// 0: not yet read, 1: off, 2: on. Read without the lock on the fast path.
std::atomic<int> g_on{0};

void configureLocked(TraceState &s) {
    if (s.configured) return;
    s.configured = true;
    const char *where = hk::os::getSetting("HUBKIT_TRACE");
    if (!where || !*where) return;
    if (std::strcmp(where, "stderr") == 0)
        s.file = stderr;
    else
        s.file = hk::os::openAppend(where);
}

bool traceOn() {
    int on = g_on.load(std::memory_order_relaxed);
    if (on == 0) {
        TraceState &s = state();
        std::lock_guard<hk::Mutex> g(s.lock);
        configureLocked(s);
        on = (s.sink || s.file) ? 2 : 1;
        g_on.store(on);
    }
    return on == 2;
}

void emit(const char *text, size_t len) {
    TraceState &s = state();
    std::lock_guard<hk::Mutex> g(s.lock);
    if (s.sink) {
        s.sink(s.ctx, text, len);
    } else if (s.file) {
        std::fwrite(text, 1, len, s.file);
        std::fflush(s.file);
    }
}

}  // namespace

void Stdout_printf(const char *fmt, ...) {
    if (!traceOn() || !fmt) return;
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return;
    }
    if (size_t(n) < sizeof small) {
        emit(small, size_t(n));
    } else {
        std::string big(size_t(n) + 1, '\0');
        std::vsnprintf(&big[0], big.size(), fmt, ap2);
        emit(big.data(), size_t(n));
    }
    va_end(ap2);
}

void Stdout_dump(const void *data, int len) {
    if (!traceOn() || !data || len <= 0) return;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size_t(len) * 3 + size_t(len) / 16 + 2);
    for (int i = 0; i < len; ++i) {
        out += hex[p[i] >> 4];
        out += hex[p[i] & 15];
        out += ((i % 16) == 15 || i == len - 1) ? '\n' : ' ';
    }
    emit(out.data(), out.size());
}

void Stdout_setSink(StdoutSink sink, void *ctx) {
    TraceState &s = state();
    std::lock_guard<hk::Mutex> g(s.lock);
    configureLocked(s);
    s.sink = sink;
    s.ctx = ctx;
    g_on.store((s.sink || s.file) ? 2 : 1);
}

int Stdout_isOn(void) { return traceOn() ? 1 : 0; }
