#include "bv_fixture.h"

#include <algorithm>

#include "bluvane_lib.h"
#include "pairpick_fake.h"

namespace bv_test {

void EchoPeer::fromHost(const std::string &bytes) {
    std::lock_guard<hk::Mutex> g(lock_);
    pending_ += bytes;
}

std::string EchoPeer::toHost(size_t max) {
    std::lock_guard<hk::Mutex> g(lock_);
    std::string out = pending_.substr(0, max);
    pending_.erase(0, out.size());
    return out;
}

BluvaneTest::BluvaneTest() {
    // A library start with the simulated stack installed, as when the
    // library is loaded into a process whose stack is present.
    BluvaneLib_exit();
    BluvaneLib_init();
    PairpickFake_reset();
    trace.clear();
}

BluvaneTest::~BluvaneTest() {
    for (Sock *s : socks) s->destroy(s);
}

qt_sim::SimDevice BluvaneTest::phone(const std::string &name, uint8_t last,
                                     std::vector<qt_sim::SimRecord> records) {
    qt_sim::SimDevice d;
    d.address = qt_sim::btAddr(0x00, 0x1A, 0x2B, 0x3C, 0x4D, last);
    d.name = name;
    d.records = records.empty() ? std::vector<qt_sim::SimRecord>{{"Serial Port", 3, 0x1101}} : records;
    return d;
}

Sock *BluvaneTest::newAdapter(int type, const char *filter) {
    Sock *s = WidBt_new(type, filter);
    if (s) socks.push_back(s);
    return s;
}

void BluvaneTest::destroy(Sock *s) {
    socks.erase(std::remove(socks.begin(), socks.end(), s), socks.end());
    s->destroy(s);
}

Sock *BluvaneTest::connectedAdapter() {
    stack.addDevice(phone("Phone", 0x01));
    Sock *s = newAdapter();
    if (!s || connect(s) != 0) return nullptr;
    clock.clearSleeps();
    trace.clear();
    return s;
}

int BluvaneTest::countOf(const std::string &text, const std::string &piece) {
    int n = 0;
    for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
    return n;
}

int BluvaneTest::pausesOf(uint32_t ms) const {
    const auto s = clock.sleeps();
    return static_cast<int>(std::count(s.begin(), s.end(), ms));
}

std::string BluvaneTest::chooserList() const {
    char buf[8192];
    PairpickFake_lastList(buf, sizeof buf);
    return buf;
}

}  // namespace bv_test
