// Binding of the Bluetooth adapter library.
#include "bt_bind.h"

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "link_os.h"

namespace {

// Written only inside KivoConn_conn, on the host's calling thread.
void *g_lib = nullptr;
WidBtNewFn g_widBtNew = nullptr;
bool g_boxShown = false;

}  // namespace

int BtBind_bind(WidBtNewFn *fn) {
    // g_lib is set only together with g_widBtNew, so a loaded library means a usable factory and
    // the installation check is not repeated.
    if (g_lib) {
        *fn = g_widBtNew;
        return 0;
    }
    const LinkOs *os = LinkOs_get();
    if (!os->widcommInstalled()) {
        Stdout_printf("WidBtDll(%d): detected WIDCOMM not installed\n", 24);
        // Later attempts without the stack still fail, but show no second box.
        if (!g_boxShown) {
            g_boxShown = true;
            os->messageBox("Bluetooth", "Please install Bluetooth dongle driver first!  ");
        }
        return HK_ERR_FAILED;
    }
    void *lib = os->loadLibrary("Bluvane.dll");
    if (!lib) return HK_ERR_FAILED;
    void *entry = os->getProc(lib, "WidBt_new");
    if (!entry) {
        // g_lib is still null here, so the next call starts again from the installation check
        // instead of handing out a missing factory.
        os->freeLibrary(lib);
        return HK_ERR_FAILED;
    }
    g_lib = lib;
    g_widBtNew = reinterpret_cast<WidBtNewFn>(entry);
    *fn = g_widBtNew;
    return 0;
}

void BtBind_resetForTest() {
    g_lib = nullptr;
    g_widBtNew = nullptr;
    g_boxShown = false;
}
