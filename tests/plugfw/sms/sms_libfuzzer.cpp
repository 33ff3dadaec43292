// libFuzzer entry for Sms_decode (clang builds only):
//   sms_libfuzzer -max_total_time=60 [corpus-dir]
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sms_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1000) return 0;
    std::string why = sms_test::checkDecode(data, static_cast<int>(size));
    if (!why.empty()) {
        std::fprintf(stderr, "unsound decoding: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
