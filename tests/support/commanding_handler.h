// An unsolicited-line handler that sends a command of its own ("AT+CIND?")
// and records its result and how long it waited on the test clock.
#pragma once

#include <cstdint>

#include "hubkit/at_te.h"
#include "hubkit/dax_vos.h"

namespace qt_test {

struct CommandingHandler {
    AtTe *at = nullptr;
    int result = 1;
    uint64_t waited = 0;
    static int handler(void *ctx, const char *) {
        auto *h = static_cast<CommandingHandler *>(ctx);
        const uint64_t t0 = DaxVos_now();
        h->result = AtTe_setAny(h->at, "+CIND?", "+CME", nullptr);
        h->waited = DaxVos_now() - t0;
        return 0;
    }
};

}  // namespace qt_test
