// The device chooser Pairpick as a test fake: "Pairpick_dlg" answers as the
// test set it up and keeps the device list it was shown.
#include <cstring>
#include <mutex>

#include "hubkit/hk_thread.h"
#include <string>

#include "pairpick_fake.h"

namespace {
hk::Mutex g_lock;
int g_answer = -1;
std::string g_address;
std::string g_list;
int g_calls = 0;
}  // namespace

extern "C" {

PAIRPICK_FAKE_API int Pairpick_dlg(void *parent, const char *deviceList, char *address, int size) {
    std::lock_guard<hk::Mutex> g(g_lock);
    ++g_calls;
    g_list = deviceList ? deviceList : "";
    if (g_answer >= 0 && address && size > 0) {
        std::strncpy(address, g_address.c_str(), static_cast<size_t>(size) - 1);
        address[size - 1] = '\0';
    }
    return g_answer;
}

PAIRPICK_FAKE_API void PairpickFake_answer(int result, const char *address) {
    std::lock_guard<hk::Mutex> g(g_lock);
    g_answer = result;
    g_address = address ? address : "";
}

PAIRPICK_FAKE_API int PairpickFake_calls(void) {
    std::lock_guard<hk::Mutex> g(g_lock);
    return g_calls;
}

PAIRPICK_FAKE_API int PairpickFake_lastList(char *out, int size) {
    std::lock_guard<hk::Mutex> g(g_lock);
    if (out && size > 0) {
        std::strncpy(out, g_list.c_str(), static_cast<size_t>(size) - 1);
        out[size - 1] = '\0';
    }
    return static_cast<int>(g_list.size());
}

PAIRPICK_FAKE_API void PairpickFake_reset(void) {
    std::lock_guard<hk::Mutex> g(g_lock);
    g_answer = -1;
    g_address.clear();
    g_list.clear();
    g_calls = 0;
}
}
