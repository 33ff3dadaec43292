// The stack in use and the stack that is absent.
#include "wid_stack.h"

#include "hubkit/hk_result.h"

#include <atomic>

namespace {

class AbsentStack final : public WidStack {
public:
    int open() override { return HK_ERR_FAILED; }
    void close() override {}
    bool connectServer() override { return false; }
    bool deviceReady() override { return false; }
    bool startInquiry(WidStackSink *) override { return false; }
    void stopInquiry(WidStackSink *) override {}
    bool startDiscovery(WidStackSink *, const BtAddr &, const BtUuid *) override { return false; }
    int readRecords(const BtAddr &, const BtUuid *, WidRecordInfo *, int) override { return 0; }
    bool assignScn(const BtUuid &, uint8_t) override { return false; }
    bool registerSecurity(const char *) override { return false; }
    int openPort(WidStackSink *, uint8_t, const BtAddr &, uint16_t) override { return HK_ERR_FAILED; }
    void closePort(int) override {}
    int write(int, const void *, int, uint16_t *written) override {
        if (written) *written = 0;
        return HK_ERR_FAILED;
    }
    void detach(WidStackSink *) override {}
};

AbsentStack g_absent;
std::atomic<WidStack *> g_stack{&g_absent};

}  // namespace

WidStack *WidStack_get(void) { return g_stack.load(); }

void WidStack_install(WidStack *stack) { g_stack.store(stack ? stack : &g_absent); }
