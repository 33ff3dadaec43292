#include "trace_capture.h"

namespace qt_test {

TraceCapture::TraceCapture() { Stdout_setSink(&TraceCapture::sinkThunk, this); }
TraceCapture::~TraceCapture() { Stdout_setSink(nullptr, nullptr); }

std::string TraceCapture::text() const {
    std::lock_guard<hk::Mutex> g(lock_);
    return text_;
}

bool TraceCapture::contains(const std::string &piece) const {
    return text().find(piece) != std::string::npos;
}

void TraceCapture::clear() {
    std::lock_guard<hk::Mutex> g(lock_);
    text_.clear();
}

void TraceCapture::sinkThunk(void *ctx, const char *text, size_t len) {
    auto *self = static_cast<TraceCapture *>(ctx);
    std::lock_guard<hk::Mutex> g(self->lock_);
    self->text_.append(text, len);
}

}  // namespace qt_test
