// Collects the base library's trace output while alive.
#pragma once
#include <mutex>

#include "hubkit/hk_thread.h"
#include <string>

#include "hubkit/stdout.h"

namespace qt_test {

class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    std::string text() const;
    bool contains(const std::string &piece) const;
    void clear();

private:
    static void sinkThunk(void *ctx, const char *text, size_t len);
    mutable hk::Mutex lock_;
    std::string text_;
};

}  // namespace qt_test
