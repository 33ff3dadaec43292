// Library-wide state, start-up and unload, and the exported entries.
#include "bluvane_lib.h"

#include <cstring>

#include "bluvane.h"
#include "bluvane_adapter.h"
#include "hubkit/dax_mutex.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

namespace {

DaxMutex *g_libMutex = nullptr;
BluvaneAdapter *g_adapters[kBvAdapterSlots];
struct {
    BtAddr address;
    char name[kBvNameSize];
} g_latest;

struct LibLock {
    LibLock() { DaxMutex_lock(g_libMutex, -1); }
    ~LibLock() { DaxMutex_unlock(g_libMutex); }
};

}  // namespace

void BluvaneLib_init() {
    g_libMutex = DaxMutex_new();
    std::memset(g_adapters, 0, sizeof g_adapters);
    std::memset(&g_latest, 0, sizeof g_latest);
    sdk_init();
}

void BluvaneLib_exit() {
    DaxMutex_lock(g_libMutex, -1);
    for (int i = 0; i < kBvAdapterSlots; ++i) {
        BluvaneAdapter *a = g_adapters[i];
        if (!a) continue;
        Stdout_printf("WidBt(%d): disc when DLL deatached (id=%d,n=\"%s\",s=%d,scn=%d)\n",
                      __LINE__, i, a->selectedName(), a->linkState(), a->channel());
        a->disconnect();
    }
    sdk_close();
    DaxMutex *m = g_libMutex;
    g_libMutex = nullptr;
    DaxMutex_unlock(m);
    DaxMutex_delete(m);
}

bool BluvaneLib_enter(BluvaneAdapter *a) {
    LibLock g;
    for (BluvaneAdapter *&slot : g_adapters) {
        if (!slot) {
            slot = a;
            return true;
        }
    }
    return false;
}

void BluvaneLib_remove(BluvaneAdapter *a) {
    LibLock g;
    for (BluvaneAdapter *&slot : g_adapters)
        if (slot == a) slot = nullptr;
}

int BluvaneLib_readLatest(BtAddr *addr, char *name) {
    LibLock g;
    if (BtAddr_isZero(g_latest.address)) return HK_ERR_NOT_FOUND;
    *addr = g_latest.address;
    StrUtil_strxfrm(name, g_latest.name, kBvNameSize);
    return 0;
}

void BluvaneLib_storeLatest(const BtAddr &addr, const char *name) {
    LibLock g;
    g_latest.address = addr;
    StrUtil_strxfrm(g_latest.name, name, kBvNameSize);
}

void BluvaneLib_forgetLatest(const BtAddr &addr, const char *name) {
    LibLock g;
    if (std::memcmp(g_latest.address.b, addr.b, 6) == 0 &&
        StrUtil_stricmp(g_latest.name, name) == 0) {
        std::memset(&g_latest, 0, sizeof g_latest);
    }
}

extern "C" {

Sock *WidBt_new(int serviceType, const char *nameFilter) {
    BluvaneAdapter *a = BluvaneAdapter::create(serviceType, nameFilter);
    return a ? a->sock() : nullptr;
}

int sdk_init(void) { return WidSdk_init(); }

void sdk_close(void) { WidSdk_close(); }
}
