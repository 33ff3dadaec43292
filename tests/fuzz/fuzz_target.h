// One fuzz target: a function over one input of bytes that aborts with a
// message when the code under test breaks its contract.
//
// Compiled twice: into a libFuzzer program of its own (tools/fuzz, clang,
// QT_FUZZ_LIBFUZZER defined), and into the replay suite of the native build,
// which runs every target over its seed corpus and its regression inputs in
// tests/fuzz/corpus/<target>/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hubkit/at_te.h"

namespace qt_fuzz {

// A terminal on a link that carries nothing, for the answer parsers of the
// services that hold one.
inline AtTe *offlineTerminal() {
    static Sock none{};
    static AtTe *at = AtTe_new(&none);
    return at;
}

using TargetFn = int (*)(const uint8_t *data, size_t size);

// Registers a target for the replay suite; returns 0.
int registerTarget(const char *name, TargetFn fn);

// Ends the run with what broke and the input's length.
[[noreturn]] inline void fail(const char *target, const std::string &what, size_t size) {
    std::fprintf(stderr, "fuzz target %s: %s (input of %zu bytes)\n", target, what.c_str(), size);
    std::abort();
}

}  // namespace qt_fuzz

#ifdef QT_FUZZ_LIBFUZZER
#define QT_FUZZ_ENTRY(name)                                                             \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {          \
        return qtFuzz_##name(data, size);                                               \
    }
#else
#define QT_FUZZ_ENTRY(name)                                                             \
    static const int qtFuzzReg_##name = qt_fuzz::registerTarget(#name, &qtFuzz_##name);
#endif

// QT_FUZZ_TARGET(name) { body over data, size; return 0; }
#define QT_FUZZ_TARGET(name)                                                            \
    static int qtFuzz_##name(const uint8_t *data, size_t size);                         \
    QT_FUZZ_ENTRY(name)                                                                 \
    static int qtFuzz_##name(const uint8_t *data, size_t size)

// Inside a target: aborts with the condition's text unless it holds.
#define QT_FUZZ_CHECK(target, cond, what)                                               \
    do {                                                                                \
        if (!(cond)) qt_fuzz::fail(target, std::string(#cond) + ": " + (what), size);   \
    } while (0)
