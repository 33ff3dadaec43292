// libFuzzer entry for the vCard reader, the writer's round trip and the
// stream splitter (clang builds only):
//   vcard_libfuzzer -max_total_time=60 [corpus-dir]
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "vcard_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 20000) return 0;
    std::string why = vcard_test::checkDecode(data, size);
    if (why.empty()) why = vcard_test::checkRoundTrips(data, size);
    if (why.empty()) why = vcard_test::checkStream(data, size);
    if (!why.empty()) {
        std::fprintf(stderr, "unsound decoding: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
