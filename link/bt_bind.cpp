// Binding of the Bluetooth adapter library.
#include "bt_bind.h"

#include "hubkit/stdout.h"
#include "link_os.h"

namespace {

const char kStackKey1[] =
    "System\\CurrentControlSet\\Services\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";
const char kStackKey2[] =
    "System\\CurrentControlSet\\Control\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";

// Written only inside KivoConn_conn, on the host's calling thread.
void *g_lib = nullptr;
WidBtNewFn g_widBtNew = nullptr;
bool g_boxShown = false;

}  // namespace

int BtBind_bind(WidBtNewFn *fn) {
    if (g_lib) {
        *fn = g_widBtNew;
        return 0;
    }
    const LinkOs *os = LinkOs_get();
    const bool installed = os->hklmKeyExists(kStackKey1) || os->hklmKeyExists(kStackKey2);
    if (!installed) {
        Stdout_printf("WidBtDll(%d): detected WIDCOMM not installed\n", __LINE__);
        if (!g_boxShown) {
            g_boxShown = true;
            os->messageBox("Bluetooth", "Please install Bluetooth dongle driver first!  ");
        }
        return -51;
    }
    void *lib = os->loadLibrary("Bluvane.dll");
    if (!lib) return -51;
    void *entry = os->getProc(lib, "WidBt_new");
    if (!entry) {
        os->freeLibrary(lib);
        return -51;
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
